// TCustomForm's members are split by concern: this file holds its class,
// life, focus, activation, showing and closing, its window and its
// messages, with TForm; FormPaint.cpp its painting, FormInput.cpp its
// keyboard, mouse and input method, FormModal.cpp its modal showing.

#include "platform/controls/Form.h"

#include <cstdio>

#include "platform/controls/Application.h"
#include "platform/controls/ControlAccessible.h"
#include "platform/controls/FormEventSink.h"
#include "platform/core/Reader.h"
#include "platform/a11y/Accessibility.h"

namespace pickchar {

namespace {
const char* const SCannotFocus = "Cannot focus a disabled or invisible window";
}  // namespace

const TClassInfo& TCustomForm::StaticClassInfo() {
    static const TClassInfo info = TClassInfo::Of<TCustomForm>(
        "TCustomForm", &TWinControl::StaticClassInfo(), [](TClassBuilder<TCustomForm>& b) {
            b.Protected()
                .Component("ActiveControl", &TCustomForm::ActiveControl, &TCustomForm::SetActiveControl)
                .Boolean("KeyPreview", &TCustomForm::KeyPreview, &TCustomForm::SetKeyPreview, false)
                .Integer("PixelsPerInch", &TCustomForm::PixelsPerInch, &TCustomForm::SetPixelsPerInch)
                .Integer("TextHeight", &TCustomForm::TextHeight, &TCustomForm::SetTextHeight)
                .Event("OnClose", &TCustomForm::OnClose, &TCustomForm::SetOnClose)
                .Event("OnCloseQuery", &TCustomForm::OnCloseQuery, &TCustomForm::SetOnCloseQuery)
                .Event("OnShow", &TCustomForm::OnShow, &TCustomForm::SetOnShow);
        });
    return info;
}
const TClassInfo& TCustomForm::ClassType() const { return StaticClassInfo(); }

TCustomForm::TCustomForm(TComponent* AOwner)
    : TWinControl(AOwner), FSink(std::make_unique<TEventSink>(*this)), FCanvas(std::make_unique<TCanvas>()) {
    FVisible = false;  // a form shows itself only when asked
    FParentColor = false;
    FParentFont = false;
    FColor = clBtnFace;
    FLeft = 0;
    FTop = 0;
    FWidth = 320;
    FHeight = 240;
    if (Application != nullptr) Application->FormCreated(this);
}

TCustomForm::~TCustomForm() {
    SetStateFlag(TComponentStateItem::csDestroying, true);
    ClearReferences();
    if (Application != nullptr) Application->FormDestroying(this);
    // The components go while the form is still whole, so their destructors
    // can reach it.
    DestroyComponents();
    UpdateHandles(false);
    FWindow.reset();
}

void TCustomForm::ReadFormResource() { ReadRegisteredResource(*this); }

void TCustomForm::Loaded() { TWinControl::Loaded(); }

bool TCustomForm::CanFocus() const { return Visible() && Enabled(); }

TWinControl* TCustomForm::FocusedControl() const {
    return FFocusedControl != nullptr ? FFocusedControl.Get() : const_cast<TCustomForm*>(this);
}

void TCustomForm::SetActiveControl(TWinControl* control) {
    if (FActiveControl == control) return;
    const bool loading = ComponentState().Contains(TComponentStateItem::csLoading);
    if (!(control == nullptr ||
          (control != this && GetParentForm(control) == this && (loading || control->CanFocus())))) {
        throw EInvalidOperation(SCannotFocus);
    }
    FActiveControl = control;
    if (!loading && FActive) SetWindowFocus();
}

void TCustomForm::FocusControl(TWinControl* control) {
    const bool wasActive = FActive;
    SetActiveControl(control);
    if (!wasActive) SetFocus();
}

void TCustomForm::SetFocus() {
    if (FActive) return;
    if (!(Visible() && Enabled())) throw EInvalidOperation(SCannotFocus);
    HandleNeeded();
    FWindow->RequestFocus();
}

void TCustomForm::SetWindowFocus() { SetFocusedControl(FActiveControl != nullptr ? FActiveControl.Get() : this); }

// The system focus moves to `control` (this form or one of its controls):
// the old control is told first and fires OnExit, the new one fires
// OnEnter, then every control hears of the change.
void TCustomForm::SetFocusedControl(TWinControl* control) {
    if (control == FFocusedControl) {
        // Only the window got the focus back.
        UpdateInputMethod();
        control->Perform(WM_SETFOCUS);
        control->Invalidate();
        if (FActive) control->AccessibleChanged(TAccessibleChange::acFocus);
        return;
    }
    TWinControl* old = FFocusedControl;
    FFocusedControl = control;
    UpdateInputMethod();
    if (old != nullptr) old->Perform(WM_KILLFOCUS);
    control->Perform(WM_SETFOCUS);
    if (old != nullptr && old != this) old->DoExit();
    if (control != this && FFocusedControl == control) control->DoEnter();
    Perform(CM_FOCUSCHANGED, 0, 0);
    // The old control is told first, so a screen reader hears the loss
    // before the new focus.
    if (old != nullptr && old != FFocusedControl) old->AccessibleChanged(TAccessibleChange::acStates);
    if (FFocusedControl == control && FActive) control->AccessibleChanged(TAccessibleChange::acFocus);
}

// `control`, and everything in it, can no longer hold the focus. Disabled
// or hidden, it gives the active control back to the form. Removing (taken
// off its parent, or destroyed), it leaves the form, which lets go of it at
// once and tells no one, as a control being destroyed can hear nothing
// more; what the input method was composing for it has nowhere to go.
// A form being destroyed lets go of nothing: its references to its
// controls go with them.
void TCustomForm::DefocusControl(TWinControl* control, bool removing) {
    if (!removing) {
        if (FActiveControl != nullptr && control->ContainsControl(FActiveControl)) SetActiveControl(nullptr);
        return;
    }
    if (ComponentState().Contains(TComponentStateItem::csDestroying)) return;
    if (control->ContainsControl(FActiveControl)) FActiveControl = nullptr;
    if (control->ContainsControl(FFocusedControl)) FFocusedControl = nullptr;
    if (control->ContainsControl(FComposer)) FComposer = nullptr;
    if (control->ContainsControl(FInputMethodControl)) {
        FInputMethodControl = nullptr;
        if (FWindow != nullptr) {
            FWindow->EndComposition();
            FWindow->SetInputMethodEnabled(false);
        }
    }
}

void TCustomForm::Activate() {
    if (FActive) return;
    FActive = true;
    if (FActiveControl == nullptr && !ComponentState().Contains(TComponentStateItem::csDesigning)) {
        FActiveControl = FindNextControl(nullptr, true, true, false);
    }
    // The window's activation goes before the focus inside it.
    AccessibleChanged(TAccessibleChange::acActivated);
    SetWindowFocus();
    Perform(CM_ACTIVATE);
}

void TCustomForm::Deactivate() {
    if (!FActive) return;
    if (TControl* capture = Application->CaptureControl(); capture != nullptr && GetParentForm(capture) == this) {
        capture->Perform(WM_CANCELMODE);
    }
    FActive = false;
    UpdateInputMethod();
    if (FFocusedControl != nullptr) {
        FFocusedControl->Perform(WM_KILLFOCUS);
        FFocusedControl->Invalidate();
        FFocusedControl->AccessibleChanged(TAccessibleChange::acStates);
    }
    AccessibleChanged(TAccessibleChange::acDeactivated);
    Perform(CM_DEACTIVATE);
}

// OnShow runs once the window has asked for the focus, so what its handler
// queues (a test's keys, say) comes after the activation.
void TCustomForm::Show() {
    const bool wasHidden = !FVisible || FWindow == nullptr || !FWindow->IsShown();
    FVisible = true;
    HandleNeeded();
    FWindow->Show();
    InvalidateRect(ClientRect());
    AccessibleShownChanged();
    FWindow->RequestFocus();
    if (wasHidden) DoShow();
}

void TCustomForm::DoShow() {
    if (FOnShow) FOnShow(this);
}

void TCustomForm::Hide() {
    if (FActive) Deactivate();
    FVisible = false;
    if (FWindow != nullptr) FWindow->Hide();
    AccessibleShownChanged();
}

// The application's list of shown forms changed, and what this form and
// its controls report as showing.
void TCustomForm::AccessibleShownChanged() {
    if (AccessibilityBridge() == nullptr || Application == nullptr) return;
    NotifyAccessible(Application->Accessible(), TAccessibleChange::acChildren);
    AccessibleTreeChanged(TAccessibleChange::acStates);
}

std::unique_ptr<TAccessible> TCustomForm::CreateAccessible() { return std::make_unique<TFormAccessible>(*this); }

void TCustomForm::Close() {
    if (FModal) {
        FModalResult = mrCancel;
        return;
    }
    // OnCloseQuery and OnClose may free the form, which is closed then.
    const TControlRef<TCustomForm> self = this;
    if (!CloseQuery() || self == nullptr) return;
    TCloseAction action = caHide;
    DoClose(action);
    if (action == caNone || self == nullptr) return;
    // The main form is freed with the application, after the loop.
    if (Application != nullptr && Application->MainForm() == this) {
        Hide();
        Application->Terminate();
        return;
    }
    if (action == caFree) {
        Release();
    } else {
        Hide();
    }
}

bool TCustomForm::CloseQuery() {
    bool canClose = true;
    if (FOnCloseQuery) FOnCloseQuery(this, canClose);
    return canClose;
}

void TCustomForm::DoClose(TCloseAction& action) {
    if (FOnClose) FOnClose(this, action);
}

void TCustomForm::Release() {
    if (Application != nullptr) Application->PostMessage(this, CM_RELEASE);
}

void TCustomForm::HandleNeeded() {
    if (FWindow != nullptr) return;
    TNativeWindowParams params;
    params.Title = Caption();
    params.Bounds = WindowBounds();
    FWindow = Backend().CreateNativeWindow(params, *FSink);
    UpdateHandles(true);
    InvalidateRect(ClientRect());
}

void TCustomForm::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
    TWinControl::SetBounds(ALeft, ATop, AWidth, AHeight);
    if (FWindow != nullptr) FWindow->SetBounds(WindowBounds());
}

TRect TCustomForm::WindowBounds() {
    const TDeviceScale scale = FWindow != nullptr ? FWindow->Scale() : Backend().Scale();
    const TRect bounds = LimitWindowBounds(Left(), Top(), Width(), Height(), scale);
    const bool limited = bounds.Width() < Width() || bounds.Height() < Height();
    if (limited && !FSizeLimitReported) {
        FSizeLimitReported = true;
        std::fprintf(stderr,
                     "The form '%s' is %d x %d pixels, more than a window can be (%d in each direction); "
                     "its window shows the top left %d x %d.\n",
                     Name().c_str(), Width(), Height(), scale.PixelAt(MaxWindowSide), bounds.Width(),
                     bounds.Height());
        std::fflush(stderr);
    }
    return bounds;
}

void TCustomForm::WndProc(TMessage& message) {
    switch (message.Msg) {
        case CM_DIALOGKEY:
            CMDialogKey(message);
            return;
        case WM_NEXTDLGCTL:
            SelectNext(FActiveControl, message.WParam == 0, true);
            return;
        case WM_CLOSE:
            Close();
            return;
        case CM_TEXTCHANGED:
            if (FWindow != nullptr) FWindow->SetTitle(Caption());
            return;
        case CM_COLORCHANGED:
        case CM_FONTCHANGED:
        case CM_SHOWHINTCHANGED:
            InvalidateRect(ClientRect());
            TWinControl::WndProc(message);
            return;
        default:
            TWinControl::WndProc(message);
            return;
    }
}

// --- TForm ------------------------------------------------------------------

const TClassInfo& TForm::StaticClassInfo() {
    static const TClassInfo info =
        TClassInfo::Of<TForm>("TForm", &TCustomForm::StaticClassInfo(), [](TClassBuilder<TForm>& b) {
            b.Creatable()
                .Publish("ActiveControl")
                .Publish("Caption")
                .Publish("Color")
                .Default(static_cast<std::int64_t>(clBtnFace))
                .StoredWhen(&TForm::IsFormColorStored)
                .Publish("Enabled")
                .Publish("Font")
                .Publish("KeyPreview")
                .Publish("ShowHint")
                .Publish("PixelsPerInch")
                .Publish("TextHeight")
                .Publish("OnClick")
                .Publish("OnClose")
                .Publish("OnCloseQuery")
                .Publish("OnEnter")
                .Publish("OnExit")
                .Publish("OnKeyDown")
                .Publish("OnKeyPress")
                .Publish("OnKeyUp")
                .Publish("OnMouseDown")
                .Publish("OnMouseMove")
                .Publish("OnMouseUp")
                .Publish("OnResize")
                .Publish("OnShow");
        });
    return info;
}
const TClassInfo& TForm::ClassType() const { return StaticClassInfo(); }

TForm::TForm(TComponent* AOwner) : TCustomForm(AOwner) {}

}  // namespace pickchar
