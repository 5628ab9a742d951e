#include "platform/controls/Forms.h"

#include <errno.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <tuple>
#include <utility>

#include "platform/controls/ControlAccessible.h"
#include "platform/controls/Menus.h"
#include "platform/core/Reader.h"
#include "platform/controls/StdCtrls.h"
#include "platform/a11y/Accessibility.h"
#include "platform/graphics/Surface.h"

namespace pickchar {

TApplication* Application = nullptr;

namespace {

std::terminate_handler PreviousTerminate = nullptr;

// An exception that leaves main ends the program as a failure the user can
// read, with its whole message on standard error and status 1, instead of
// an abort and a core dump. The stack is not unwound on the way here, so
// nothing is destroyed: the process ends at once.
[[noreturn]] void ReportUncaughtException() {
    if (const std::exception_ptr current = std::current_exception()) {
        std::string message;
        try {
            std::rethrow_exception(current);
        } catch (const std::exception& e) {
            message = ExceptionMessage(e);
        } catch (...) {
            message = "an exception that is not a std::exception ended the program";
        }
        const std::string line = std::string(program_invocation_short_name) + ": " + message + "\n";
        std::fflush(stdout);
        std::fwrite(line.data(), 1, line.size(), stderr);
        std::fflush(stderr);
        std::_Exit(1);
    }
    if (PreviousTerminate != nullptr) PreviousTerminate();
    std::abort();
}

// The application object lives from static initialisation to the end of the
// program. The backend is created first, so it is destroyed after the
// application has freed every form and window.
struct TFormsUnit {
    TFormsUnit() {
        PreviousTerminate = std::set_terminate(ReportUncaughtException);
        Backend();
        // The layer's own classes, for form resources.
        RegisterClass(TForm::StaticClassInfo());
        RegisterClass(TLabel::StaticClassInfo());
        RegisterClass(TCheckBox::StaticClassInfo());
        RegisterClass(TPopupMenu::StaticClassInfo());
        Application = new TApplication(nullptr);
    }
    ~TFormsUnit() {
        delete Application;
        Application = nullptr;
    }
    TFormsUnit(const TFormsUnit&) = delete;
    TFormsUnit& operator=(const TFormsUnit&) = delete;
};
TFormsUnit FormsUnit;

const char* const SCannotFocus = "Cannot focus a disabled or invisible window";

// Merges overlapping or touching rectangles so repeated invalidation of the
// same control costs nothing and the list stays short.
bool Touches(const TRect& a, const TRect& b) {
    return a.Left <= b.Right && b.Left <= a.Right && a.Top <= b.Bottom && b.Top <= a.Bottom;
}

}  // namespace

// --- TCustomForm::TEventSink: native window events into the input queue ---

class TCustomForm::TEventSink : public TWindowEvents {
public:
    explicit TEventSink(TCustomForm& form) : FForm(form) {}

    void Key(std::shared_ptr<const TNativeKey> key) override {
        TInputEvent e = Make(TInputEvent::TKind::Key);
        e.NativeKey = std::move(key);
        Queue(std::move(e));
    }
    void MouseDown(TMouseButton button, TShiftState shift, TPoint p, bool doubleClick) override {
        TInputEvent e = Make(TInputEvent::TKind::MouseDown);
        e.Button = button;
        e.Shift = shift;
        e.Pos = p;
        e.DoubleClick = doubleClick;
        Queue(std::move(e));
    }
    void MouseUp(TMouseButton button, TShiftState shift, TPoint p) override {
        TInputEvent e = Make(TInputEvent::TKind::MouseUp);
        e.Button = button;
        e.Shift = shift;
        e.Pos = p;
        Queue(std::move(e));
    }
    void MouseMove(TShiftState shift, TPoint p) override {
        TInputEvent e = Make(TInputEvent::TKind::MouseMove);
        e.Shift = shift;
        e.Pos = p;
        Queue(std::move(e));
    }
    void MouseLeave() override { Queue(Make(TInputEvent::TKind::MouseLeave)); }
    void FocusIn() override { Queue(Make(TInputEvent::TKind::FocusIn)); }
    void FocusOut() override { Queue(Make(TInputEvent::TKind::FocusOut)); }
    void CloseRequested() override { Queue(Make(TInputEvent::TKind::Close)); }
    // Showing the back buffer again runs no user code, so it need not wait.
    // A part that is still to be painted is shown by that paint, and the
    // back buffer holds nothing worth showing there yet (a window that was
    // just mapped is exposed before its first paint).
    void Exposed(const TRect& rect) override {
        if (FForm.FWindow == nullptr) return;
        for (const TRect& invalid : FForm.FInvalid) {
            if (UnionRect(invalid, rect) == invalid) return;
        }
        FForm.FWindow->Present(rect);
    }
    // Marking runs no user code either; the paint follows when the queues
    // are empty.
    void ScaleChanged() override { FForm.InvalidateRect(FForm.ClientRect()); }
    void Resized(int width, int height) override {
        TInputEvent e = Make(TInputEvent::TKind::Resize);
        e.Pos = TPoint{width, height};
        Queue(std::move(e));
    }

private:
    TInputEvent Make(TInputEvent::TKind kind) {
        TInputEvent e;
        e.Form = &FForm;
        e.Kind = kind;
        return e;
    }
    static void Queue(TInputEvent e) {
        if (Application != nullptr) Application->QueueInput(std::move(e));
    }
    TCustomForm& FForm;
};

// --- TCustomForm --------------------------------------------------------------

const TClassInfo& TCustomForm::StaticClassInfo() {
    static const TClassInfo info = TClassInfo::Of<TCustomForm>(
        "TCustomForm", &TWinControl::StaticClassInfo(), [](TClassBuilder<TCustomForm>& b) {
            b.Protected()
                .Component("ActiveControl", &TCustomForm::ActiveControl, &TCustomForm::SetActiveControl)
                .Boolean("KeyPreview", &TCustomForm::KeyPreview, &TCustomForm::SetKeyPreview, false)
                .Integer("PixelsPerInch", &TCustomForm::PixelsPerInch, &TCustomForm::SetPixelsPerInch)
                .Integer("TextHeight", &TCustomForm::TextHeight, &TCustomForm::SetTextHeight)
                .Event("OnClose", &TCustomForm::OnClose, &TCustomForm::SetOnClose);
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
    return FFocusedControl != nullptr ? FFocusedControl : const_cast<TCustomForm*>(this);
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

void TCustomForm::SetWindowFocus() { SetFocusedControl(FActiveControl != nullptr ? FActiveControl : this); }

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

void TCustomForm::DefocusControl(TWinControl* control, bool removing) {
    if (removing && FFocusedControl != nullptr && control->ContainsControl(FFocusedControl)) {
        FFocusedControl = control->Parent();
        UpdateInputMethod();
    }
    if (FActiveControl != nullptr && control->ContainsControl(FActiveControl)) SetActiveControl(nullptr);
}

void TCustomForm::ControlDestroying(TControl* control) {
    if (ComponentState().Contains(TComponentStateItem::csDestroying)) {
        FActiveControl = nullptr;
        FFocusedControl = nullptr;
        FMouseControl = nullptr;
        FInputMethodControl = nullptr;
        FComposer = nullptr;
        return;
    }
    auto* w = dynamic_cast<TWinControl*>(control);
    auto contains = [&](const TControl* c) {
        return c != nullptr && (c == control || (w != nullptr && w->ContainsControl(c)));
    };
    if (contains(FActiveControl)) FActiveControl = nullptr;
    if (contains(FFocusedControl)) FFocusedControl = nullptr;
    if (contains(FMouseControl)) FMouseControl = nullptr;
    if (contains(FComposer)) FComposer = nullptr;
    if (contains(FInputMethodControl)) {
        // What it was composing has nowhere to go.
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

void TCustomForm::Show() {
    FVisible = true;
    HandleNeeded();
    FWindow->Show();
    InvalidateRect(ClientRect());
    AccessibleShownChanged();
    FWindow->RequestFocus();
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
    if (FOnClose) FOnClose(this);
    Hide();
    if (Application != nullptr && Application->MainForm() == this) Application->Terminate();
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

void TCustomForm::InvalidateRect(const TRect& rect) {
    if (FWindow == nullptr || ComponentState().Contains(TComponentStateItem::csDestroying)) return;
    TRect r = IntersectRect(rect, ClientRect());
    if (r.IsEmpty()) return;
    constexpr std::size_t MaxDamage = 4096;
    if (FDamage.size() >= MaxDamage) {
        FDamage.clear();
        FDamageAll = true;
    }
    if (!FDamageAll) FDamage.push_back(r);
    for (TRect& existing : FInvalid) {
        if (Touches(existing, r)) {
            existing = UnionRect(existing, r);
            return;
        }
    }
    FInvalid.push_back(r);
    // Many scattered requests: one rectangle around them all paints less
    // often than it loses.
    if (FInvalid.size() > 16) {
        TRect all = FInvalid.front();
        for (const TRect& x : FInvalid) all = UnionRect(all, x);
        FInvalid.assign(1, all);
    }
}

void TCustomForm::PaintInvalid() {
    if (FWindow == nullptr || FInvalid.empty()) return;
    std::vector<TRect> rects;
    rects.swap(FInvalid);
    std::vector<TRect> damage;
    damage.swap(FDamage);
    const bool damageAll = std::exchange(FDamageAll, false);
    for (const TRect& r : rects) {
        PaintRect(r, damage, damageAll);
        FWindow->Present(r);
    }
}

void TCustomForm::PaintRect(const TRect& rect, const std::vector<TRect>& damage, bool damageAll) {
    {
        TDeviceContext dc(&FWindow->BackBuffer(), TPoint{0, 0}, rect);
        const TCanvasDC attached(*FCanvas, &dc);
        FCanvas->Brush()->SetColor(Color());
        FCanvas->Brush()->SetStyle(TBrushStyle::bsSolid);
        for (const TRect& part : BackgroundParts(rect, damage, damageAll)) FCanvas->FillRect(part);
    }
    PaintChildren(*this, TPoint{0, 0}, rect);
}

namespace {

bool RectBefore(const TRect& a, const TRect& b) {
    return std::tie(a.Left, a.Top, a.Right, a.Bottom) < std::tie(b.Left, b.Top, b.Right, b.Bottom);
}

// `area` less the covers: cut in horizontal bands at the covers' top and
// bottom edges, within a band the runs between them. `covers` sorted by
// their left edges.
void AddUncovered(const TRect& area, const std::vector<TRect>& covers, std::vector<TRect>& parts) {
    std::vector<const TRect*> over;
    for (const TRect& c : covers) {
        if (!IntersectRect(c, area).IsEmpty()) over.push_back(&c);
    }
    std::vector<int> edges{area.Top, area.Bottom};
    for (const TRect* c : over) {
        edges.push_back(std::clamp(c->Top, area.Top, area.Bottom));
        edges.push_back(std::clamp(c->Bottom, area.Top, area.Bottom));
    }
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
    for (std::size_t i = 0; i + 1 < edges.size(); ++i) {
        const int top = edges[i];
        const int bottom = edges[i + 1];
        int x = area.Left;
        for (const TRect* c : over) {
            if (c->Top > top || c->Bottom < bottom) continue;  // not across this band
            if (c->Left > x && x < area.Right) parts.push_back(Rect(x, top, std::min(c->Left, area.Right), bottom));
            x = std::max(x, c->Right);
        }
        if (x < area.Right) parts.push_back(Rect(x, top, area.Right, bottom));
    }
}

}  // namespace

// Where the form's own colour must be painted in `rect`: what was
// invalidated and whatever the controls that are painted over it without
// covering it leave showing (they are painted again wherever they meet
// `rect`, so what lies under them must be fresh), less what opaque
// controls cover, which paint every pixel of their rectangles right after.
// Parts of `rect` under no control that nobody invalidated already show
// the background. A control that invalidated its own rectangle, opaque
// and still there, needs none: on a form whose controls repaint
// themselves, nothing between them is painted.
std::vector<TRect> TCustomForm::BackgroundParts(const TRect& rect, const std::vector<TRect>& damage,
                                                bool damageAll) const {
    std::vector<TRect> covers;
    std::vector<TRect> needs;
    for (int i = 0; i < ControlCount(); ++i) {
        const TControl* c = Controls(i);
        if (!c->Visible()) continue;
        const TRect r = IntersectRect(c->BoundsRect(), rect);
        if (r.IsEmpty()) continue;
        (c->ControlStyle().Contains(TControlStyleItem::csOpaque) ? covers : needs).push_back(r);
    }
    if (damageAll) {
        needs.assign(1, rect);
    } else {
        std::vector<TRect> whole;  // the opaque controls' rectangles, whole
        for (int i = 0; i < ControlCount(); ++i) {
            const TControl* c = Controls(i);
            if (c->Visible() && c->ControlStyle().Contains(TControlStyleItem::csOpaque)) whole.push_back(c->BoundsRect());
        }
        std::sort(whole.begin(), whole.end(), RectBefore);
        for (const TRect& d : damage) {
            const TRect r = IntersectRect(d, rect);
            if (r.IsEmpty() || std::binary_search(whole.begin(), whole.end(), d, RectBefore)) continue;
            needs.push_back(r);
        }
    }
    std::sort(covers.begin(), covers.end(), [](const TRect& a, const TRect& b) { return a.Left < b.Left; });
    std::vector<TRect> parts;
    for (const TRect& n : needs) AddUncovered(n, covers, parts);
    return parts;
}

void TCustomForm::PaintChildren(TWinControl& parent, TPoint origin, const TRect& clip) {
    for (int i = 0; i < parent.ControlCount(); ++i) {
        TControl* c = parent.Controls(i);
        if (!c->Visible()) continue;
        // Saturated; a control whose edges saturate lies off the surface,
        // so only exact origins reach the device context and the children.
        const TRect bounds = Bounds(SatAdd(origin.X, c->Left()), SatAdd(origin.Y, c->Top()), c->Width(), c->Height());
        const TRect visible = IntersectRect(bounds, clip);
        if (visible.IsEmpty()) continue;
        TDeviceContext dc(&FWindow->BackBuffer(), TPoint{bounds.Left, bounds.Top}, visible);
        Application->SafeDispatch([&] { c->PaintControl(&dc); });
        if (auto* w = dynamic_cast<TWinControl*>(c)) PaintChildren(*w, TPoint{bounds.Left, bounds.Top}, visible);
    }
}

TSurface& TCustomForm::Surface() {
    HandleNeeded();
    PaintInvalid();
    return FWindow->BackBuffer();
}

void TCustomForm::SaveScreenshot(const std::string& path) { Surface().SavePng(path); }

void TCustomForm::HandleInput(const TInputEvent& event) {
    using K = TInputEvent::TKind;
    switch (event.Kind) {
        case K::Key:
            if (event.NativeKey != nullptr) HandleKey(*event.NativeKey);
            break;
        case K::MouseDown: {
            Application->CancelHint();
            static constexpr std::uint32_t down[] = {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN};
            static constexpr std::uint32_t dbl[] = {WM_LBUTTONDBLCLK, WM_RBUTTONDBLCLK, WM_MBUTTONDBLCLK};
            static constexpr TShiftStateItem held[] = {ssLeft, ssRight, ssMiddle};
            const auto b = static_cast<std::size_t>(event.Button);
            FButtons.Include(held[b]);
            DispatchMouse(event.DoubleClick ? dbl[b] : down[b], event.Shift + FButtons, event.Pos);
            break;
        }
        case K::MouseUp: {
            static constexpr std::uint32_t up[] = {WM_LBUTTONUP, WM_RBUTTONUP, WM_MBUTTONUP};
            static constexpr TShiftStateItem held[] = {ssLeft, ssRight, ssMiddle};
            const auto b = static_cast<std::size_t>(event.Button);
            FButtons.Exclude(held[b]);
            DispatchMouse(up[b], event.Shift + FButtons, event.Pos);
            break;
        }
        case K::MouseMove:
            DispatchMouse(WM_MOUSEMOVE, event.Shift + FButtons, event.Pos);
            break;
        case K::MouseLeave:
            SetMouseControl(nullptr);
            Application->CancelHint();
            break;
        case K::FocusIn:
            Activate();
            break;
        case K::FocusOut:
            FButtons = TShiftState{};
            Deactivate();
            break;
        case K::Close:
            Close();
            break;
        case K::Resize:
            if (event.Pos.X != FWidth || event.Pos.Y != FHeight) {
                FWidth = event.Pos.X;
                FHeight = event.Pos.Y;
                InvalidateRect(ClientRect());
            }
            break;
    }
}

// The key is translated now, after everything queued before it has run, so
// the input method sees it only if the control focused now takes text.
void TCustomForm::HandleKey(const TNativeKey& native) {
    if (FWindow == nullptr) return;
    const TKeyTranslation key = FWindow->TranslateKey(native);
    switch (key.Kind) {
        case TKeyTranslation::TKind::Down:
            Application->CancelHint();
            DispatchKeyDown(key.Key, key.Shift, key.Chars);
            break;
        case TKeyTranslation::TKind::Up:
            DispatchKeyUp(key.Key, key.Shift);
            break;
        case TKeyTranslation::TKind::Commit:
            DispatchCommit(key.Chars);
            break;
        case TKeyTranslation::TKind::None:
            break;
    }
}

// Committed text goes to the control whose keys the input method takes now,
// else to the last control whose keys it took: a commit can follow a focus
// change for keys typed before it. A closed form takes none.
void TCustomForm::DispatchCommit(const std::string& text) {
    if (text.empty() || !Visible()) return;
    TWinControl* target = FInputMethodControl != nullptr ? FInputMethodControl : FComposer;
    if (target == nullptr || !target->TakesTextInput()) return;
    Application->CancelHint();
    PostChars(target, text, {});
}

// One message per character, not per byte, so a character of several
// bytes is one accelerator.
void TCustomForm::PostChars(TWinControl* target, const std::string& chars, TShiftState shift) {
    const bool alt = shift.Contains(ssAlt);
    for (std::size_t at = 0; at < chars.size();) {
        Application->PostMessage(target, alt ? WM_SYSCHAR : WM_CHAR, NextTypedChar(chars, at), ShiftToLParam(shift));
    }
}

// Keys go through the input method only for a focused control of the
// active form that takes text and does not switch the input method off.
// Whenever that control changes, the composition of the one before ends
// first and its text goes to it, so no key stays in a composition of a
// control that has lost the focus.
void TCustomForm::UpdateInputMethod() {
    TWinControl* control = FActive && FFocusedControl != nullptr && FFocusedControl->TakesTextInput() &&
                                   FFocusedControl->ImeMode() != TImeMode::imDisable
                               ? FFocusedControl
                               : nullptr;
    if (control == FInputMethodControl || FWindow == nullptr) return;
    if (FInputMethodControl != nullptr) {
        const std::string rest = FWindow->EndComposition();
        PostChars(FInputMethodControl, rest, {});
    }
    FInputMethodControl = control;
    if (control != nullptr) FComposer = control;
    FWindow->SetInputMethodEnabled(control != nullptr);
}

// A key first goes to the form as a dialog key (Tab, arrows, Enter, Esc)
// unless the focused control asks for it; a key so taken types nothing.
// Otherwise the characters it types are queued, as the window system
// translates a key before it dispatches it, and the key goes to the
// focused control.
void TCustomForm::DispatchKeyDown(TWord key, TShiftState shift, const std::string& chars) {
    TWinControl* target = FActive ? FocusedControl() : this;
    std::int64_t mask = 0;
    switch (key) {
        case VK_TAB:
            mask = DLGC_WANTTAB;
            break;
        case VK_LEFT:
        case VK_RIGHT:
        case VK_UP:
        case VK_DOWN:
            mask = DLGC_WANTARROWS;
            break;
        case VK_RETURN:
        case VK_EXECUTE:
        case VK_ESCAPE:
        case VK_CANCEL:
            mask = DLGC_WANTALLKEYS;
            break;
        default:
            break;
    }
    if (mask != 0 && (target->Perform(WM_GETDLGCODE) & mask) == 0 &&
        Perform(CM_DIALOGKEY, key, ShiftToLParam(shift)) != 0) {
        return;
    }
    PostChars(target, chars, shift);
    target->Perform(shift.Contains(ssAlt) ? WM_SYSKEYDOWN : WM_KEYDOWN, key, ShiftToLParam(shift));
}

void TCustomForm::DispatchKeyUp(TWord key, TShiftState shift) {
    TWinControl* target = FActive ? FocusedControl() : this;
    target->Perform(shift.Contains(ssAlt) ? WM_SYSKEYUP : WM_KEYUP, key, ShiftToLParam(shift));
}

TControl* TCustomForm::MouseTarget(TPoint p, TPoint& local) {
    TWinControl* container = this;
    local = p;
    while (true) {
        TControl* c = container->ControlAtPos(local, false);
        if (c == nullptr) return container;
        local = TPoint{SatSub(local.X, c->Left()), SatSub(local.Y, c->Top())};
        auto* w = dynamic_cast<TWinControl*>(c);
        if (w == nullptr) return c;
        container = w;
    }
}

void TCustomForm::SetMouseControl(TControl* control) {
    if (control == FMouseControl) return;
    TControl* old = FMouseControl;
    FMouseControl = control;
    if (old != nullptr) old->Perform(CM_MOUSELEAVE);
    if (control != nullptr) control->Perform(CM_MOUSEENTER);
}

// The captured control gets every mouse message; otherwise the control
// under the pointer does.
void TCustomForm::DispatchMouse(std::uint32_t msg, TShiftState shift, TPoint p) {
    TControl* target = nullptr;
    TPoint local;
    TControl* capture = Application->CaptureControl();
    if (capture != nullptr && GetParentForm(capture) == this) {
        target = capture;
        const TPoint o = capture->FormOrigin();
        local = TPoint{SatSub(p.X, o.X), SatSub(p.Y, o.Y)};
    } else {
        target = MouseTarget(p, local);
    }
    if (msg == WM_MOUSEMOVE) {
        TPoint hoverLocal;
        TControl* hover = MouseTarget(p, hoverLocal);
        SetMouseControl(hover);
        Application->HintMouseMessage(hover, TPoint{SatAdd(Left(), p.X), SatAdd(Top(), p.Y)});
    }
    target->Perform(msg, ShiftToLParam(shift), PointToLParam(local));
}

void TCustomForm::CMDialogKey(TMessage& message) {
    const auto key = static_cast<TWord>(message.WParam);
    const TShiftState shift = LParamToShift(message.LParam);
    if (!shift.Contains(ssAlt)) {
        if (key == VK_TAB && !shift.Contains(ssCtrl)) {
            SelectNext(FActiveControl, !shift.Contains(ssShift), true);
            message.Result = 1;
            return;
        }
        if (key == VK_LEFT || key == VK_RIGHT || key == VK_UP || key == VK_DOWN) {
            if (FActiveControl != nullptr && FActiveControl->Parent() != nullptr) {
                FActiveControl->Parent()->SelectNext(FActiveControl, key == VK_RIGHT || key == VK_DOWN, false);
            }
            message.Result = 1;
            return;
        }
    }
    TWinControl::WndProc(message);  // offered to the controls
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
                .Publish("OnEnter")
                .Publish("OnExit")
                .Publish("OnKeyDown")
                .Publish("OnKeyPress")
                .Publish("OnKeyUp")
                .Publish("OnMouseDown")
                .Publish("OnMouseMove")
                .Publish("OnMouseUp");
        });
    return info;
}
const TClassInfo& TForm::ClassType() const { return StaticClassInfo(); }

TForm::TForm(TComponent* AOwner) : TCustomForm(AOwner) {}

// --- THintWindow --------------------------------------------------------------

class THintWindow::TSink : public TWindowEvents {
public:
    explicit TSink(THintWindow& hint) : FHint(hint) {}
    void Key(std::shared_ptr<const TNativeKey>) override {}
    void MouseDown(TMouseButton, TShiftState, TPoint, bool) override {
        if (Application != nullptr) Application->CancelHint();
    }
    void MouseUp(TMouseButton, TShiftState, TPoint) override {}
    void MouseMove(TShiftState, TPoint) override {}
    void MouseLeave() override {}
    void FocusIn() override {}
    void FocusOut() override {}
    void CloseRequested() override {}
    void Exposed(const TRect& rect) override {
        if (FHint.FWindow != nullptr) FHint.FWindow->Present(rect);
    }
    void Resized(int, int) override {}
    // Drawn for the old scale; shown again at the next pause.
    void ScaleChanged() override {
        if (Application != nullptr) Application->CancelHint();
    }

private:
    THintWindow& FHint;
};

THintWindow::THintWindow(TComponent* AOwner) : TCustomControl(AOwner), FSink(std::make_unique<TSink>(*this)) {
    SetColor(clInfoBk);
    Font()->SetColor(clInfoText);
}

THintWindow::~THintWindow() = default;

void THintWindow::ActivateHint(TPoint screenPos, const std::string& text) {
    SetText(text);
    TRect r = Rect(0, 0, 300, 0);
    {
        const TCanvasDC screen(*Canvas());
        Canvas()->Font()->Assign(*Font());
        Canvas()->DrawText(text, r, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
    }
    const int w = SatAdd(r.Width(), 8);
    const int h = SatAdd(r.Height(), 4);
    SetBounds(screenPos.X, screenPos.Y, w, h);
    // A hint taller than a window can be shows what fits.
    const TRect bounds = LimitWindowBounds(screenPos.X, screenPos.Y, w, h, Backend().Scale());
    if (FWindow == nullptr) {
        TNativeWindowParams params;
        params.Popup = true;
        params.Bounds = bounds;
        FWindow = Backend().CreateNativeWindow(params, *FSink);
    } else {
        FWindow->SetBounds(bounds);
    }
    const TRect client = Rect(0, 0, bounds.Width(), bounds.Height());
    TDeviceContext target(&FWindow->BackBuffer(), TPoint{0, 0}, client);
    PaintControl(&target);
    FWindow->Show();
    FWindow->Present(client);
}

void THintWindow::ReleaseHandle() {
    if (FWindow != nullptr) FWindow->Hide();
}

bool THintWindow::IsShown() const { return FWindow != nullptr && FWindow->IsShown(); }

void THintWindow::Paint() {
    TCanvas& c = *Canvas();
    TRect r = ClientRect();
    c.Brush()->SetColor(Color());
    c.Brush()->SetStyle(TBrushStyle::bsSolid);
    c.FillRect(r);
    c.Pen()->SetColor(clBlack);
    c.Polyline({{0, 0}, {r.Right - 1, 0}, {r.Right - 1, r.Bottom - 1}, {0, r.Bottom - 1}, {0, 0}});
    c.Font()->Assign(*Font());
    c.Brush()->SetStyle(TBrushStyle::bsClear);
    TRect text = Rect(4, 2, r.Right - 4, r.Bottom - 2);
    c.DrawText(Text(), text, DT_WORDBREAK | DT_NOPREFIX);
}

// --- TApplication -------------------------------------------------------------

TApplication::TApplication(TComponent* AOwner) : TComponent(AOwner) {}

TApplication::~TApplication() {
    SetStateFlag(TComponentStateItem::csDestroying, true);
    FHintWindow = nullptr;
    DestroyComponents();
    FAccessible.reset();
}

TAccessible* TApplication::Accessible() {
    if (FAccessible == nullptr) FAccessible = std::make_unique<TApplicationAccessible>(*this);
    return FAccessible.get();
}

void TApplication::Initialize() { ChooseBackend(); }

void TApplication::FormCreated(TCustomForm* form) { FForms.push_back(form); }

void TApplication::FormDestroying(TCustomForm* form) {
    std::erase(FForms, form);
    std::erase_if(FInput, [form](const TInputEvent& e) { return e.Form == form; });
    if (FMainForm == form) FMainForm = nullptr;
}

void TApplication::ControlDestroying(TControl* control) {
    if (FCaptureControl == control) FCaptureControl = nullptr;
    if (FHintControl == control) CancelHint();
    std::erase_if(FPosted, [control](const TPosted& p) { return p.Target == control; });
}

void TApplication::PostMessage(TControl* target, std::uint32_t msg, std::int64_t wparam, std::int64_t lparam) {
    FPosted.push_back(TPosted{target, TMessage{msg, wparam, lparam, 0}});
}

void TApplication::QueueInput(TInputEvent event) { FInput.push_back(std::move(event)); }

void TApplication::SafeDispatch(const std::function<void()>& handler) {
    try {
        handler();
    } catch (const std::exception& e) {
        HandleException(e);
    }
}

void TApplication::HandleException(const std::exception& e) {
    if (FOnException) {
        FOnException(this, e);
        return;
    }
    // Written as bytes: a message may quote a text that holds a zero byte.
    const std::string message = ExceptionMessage(e);
    const std::string line = (FTitle.empty() ? std::string("Exception") : FTitle) + ": " + message + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
    Backend().ReportError(FTitle.empty() ? "Error" : FTitle, message);
}

// Posted messages come before the next input event, so a message posted by
// a key's handler runs before that key's release is taken.
bool TApplication::ProcessOne() {
    Backend().PollEvents();
    CheckHintTimer();
    if (!FPosted.empty()) {
        TPosted posted = FPosted.front();
        FPosted.pop_front();
        SafeDispatch([&] { posted.Target->WndProc(posted.Message); });
        return true;
    }
    if (!FInput.empty()) {
        TInputEvent event = std::move(FInput.front());
        FInput.pop_front();
        SafeDispatch([&] { event.Form->HandleInput(event); });
        return true;
    }
    return false;
}

void TApplication::PaintForms() {
    // A copy: painting runs user code, which may create or free forms.
    const std::vector<TCustomForm*> forms = FForms;
    for (TCustomForm* f : forms) {
        if (std::find(FForms.begin(), FForms.end(), f) != FForms.end() && f->NeedsPaint()) f->PaintInvalid();
    }
}

void TApplication::ProcessMessages() {
    while (true) {
        while (ProcessOne()) {
        }
        PaintForms();
        // Painting handlers may post or queue more.
        if (FPosted.empty() && FInput.empty()) break;
    }
}

std::optional<std::chrono::milliseconds> TApplication::NextTimeout() const {
    if (!FHintDue) return std::nullopt;
    const auto now = Backend().Now();
    return *FHintDue > now ? *FHintDue - now : std::chrono::milliseconds(0);
}

bool TApplication::HandlePending() {
    if (ProcessOne()) return false;
    PaintForms();
    return FPosted.empty() && FInput.empty() && !FTerminated;
}

bool TApplication::HandleMessage() {
    if (HandlePending()) WaitForInput();
    return !FTerminated;
}

void TApplication::Run() {
    if (FMainForm == nullptr) return;
    // Asked first, so the desktop's answer is on its way while the window
    // comes up; stopped however the loop ends.
    StartAccessibility();
    struct TStopAccessibility {
        TStopAccessibility() = default;
        TStopAccessibility(const TStopAccessibility&) = delete;
        TStopAccessibility& operator=(const TStopAccessibility&) = delete;
        ~TStopAccessibility() { StopAccessibility(); }
    } stop;
    FMainForm->Show();
    while (!FTerminated) {
        if (!HandlePending()) continue;
        // Nothing shown: nothing the user could do would reach the loop.
        if (std::none_of(FForms.begin(), FForms.end(), [](const TCustomForm* f) { return f->Visible(); })) return;
        WaitForInput();
    }
}

void TApplication::WaitForInput() {
    const std::optional<std::chrono::milliseconds> timeout = NextTimeout();
    if (!timeout && !Backend().HasInputSource()) {
        throw EInvalidOperation(
            "The message loop has nothing to wait for: the " + std::string(Backend().Name()) +
            " backend has no input source, so it would wait for ever. A program for the screen lets "
            "Application->Initialize() choose the window system; a test drives its forms with THeadlessDriver "
            "instead of running the loop.");
    }
    if (!Backend().WaitEvents(timeout)) {
        std::fprintf(stderr, "The connection to the window system was lost.\n");
        Terminate();
    }
}

void TApplication::CancelHint() {
    FHintControl = nullptr;
    FHintDue.reset();
    if (FHintWindow != nullptr) FHintWindow->ReleaseHandle();
}

void TApplication::HintMouseMessage(TControl* control, TPoint screenPos) {
    if (control == FHintControl) return;
    CancelHint();
    if (!FShowHint || control == nullptr || !control->ShowHint() || control->Hint().empty()) return;
    FHintControl = control;
    FHintPos = TPoint{screenPos.X, SatAdd(screenPos.Y, 20)};
    FHintDue = Backend().Now() + FHintPause;
}

void TApplication::CheckHintTimer() {
    if (!FHintDue || Backend().Now() < *FHintDue) return;
    FHintDue.reset();
    if (FHintControl == nullptr) return;
    // The short hint is the part before a '|'.
    std::string text = FHintControl->Hint();
    if (const auto bar = text.find('|'); bar != std::string::npos) text.resize(bar);
    if (text.empty()) return;
    if (FHintWindow == nullptr) FHintWindow = new THintWindow(this);
    FHintWindow->ActivateHint(FHintPos, text);
}

}  // namespace pickchar
