// TCustomForm's input: the events its window queued, keys with their dialog
// keys and characters, the input method, the mouse; a disabled form's
// input dropped. The form's other members are in Form.cpp, FormPaint.cpp
// and FormModal.cpp.

#include "platform/controls/Form.h"

#include "platform/a11y/Accessibility.h"
#include "platform/controls/Application.h"

namespace pickchar {

namespace {

// The shift state's items for the buttons held down, by TMouseButton.
constexpr TShiftStateItem ButtonHeld[] = {ssLeft, ssRight, ssMiddle};

// A screen reader hears every key first and keeps its commands. While it is
// asked, clients' calls are served, and an action of theirs may even free
// the form; then nothing of it may be touched.
bool KeyTakenFirst(const TNativeKey& native, const TCustomForm* form) {
    if (AccessibilityBridge() == nullptr) return false;
    if (AccessibilityTakesKey(native)) return true;
    for (int i = 0; i < Application->FormCount(); ++i) {
        if (Application->Forms(i) == form) return false;
    }
    return true;
}

}  // namespace

void TCustomForm::HandleInput(const TInputEvent& event) {
    using K = TInputEvent::TKind;
    // A disabled form (behind a modal one, say) takes no input and cannot
    // be closed; the focus goes on to the modal form.
    if (!Enabled()) {
        if (event.Kind == K::FocusIn) {
            if (TCustomForm* modal = Application->ModalForm(); modal != nullptr && modal != this) modal->SetFocus();
            return;
        }
        if (event.Kind != K::FocusOut && event.Kind != K::Resize && event.Kind != K::MouseLeave) return;
    }
    switch (event.Kind) {
        case K::Key:
            if (event.NativeKey != nullptr) HandleKey(*event.NativeKey);
            break;
        case K::MouseDown:
            Application->CancelHint();
            FButtons.Include(ButtonHeld[static_cast<std::size_t>(event.Button)]);
            DispatchMouse(TWMMouse::DownMessage(event.Button, event.DoubleClick), event.Shift + FButtons, event.Pos);
            break;
        case K::MouseUp:
            FButtons.Exclude(ButtonHeld[static_cast<std::size_t>(event.Button)]);
            DispatchMouse(TWMMouse::UpMessage(event.Button), event.Shift + FButtons, event.Pos);
            break;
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
        case K::Composition:
            DispatchComposition(event.Composition);
            break;
        case K::Resize:
            if (event.Pos.X != FWidth || event.Pos.Y != FHeight) {
                FWidth = event.Pos.X;
                FHeight = event.Pos.Y;
                InvalidateRect(ClientRect());
                Perform(WM_SIZE);
            }
            break;
    }
}

// The key is translated now, after everything queued before it has run, so
// the input method sees it only if the control focused now takes text.
void TCustomForm::HandleKey(const TNativeKey& native) {
    if (FWindow == nullptr || KeyTakenFirst(native, this)) return;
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
    TWinControl* target = FInputMethodControl != nullptr ? FInputMethodControl.Get() : FComposer.Get();
    if (target == nullptr || !target->TakesTextInput()) return;
    Application->CancelHint();
    // A commit ends what the control shows as composed: a server that
    // clears it afterwards changes nothing, and one that does not (ibus,
    // now and then) leaves no composition standing beside its text.
    if (target == FInputMethodControl) target->Perform(TWMImeComposition::Make({}));
    PostChars(target, text, {});
}

// What the input method composes shows in the control whose keys it takes
// now; a change that comes after that control lost the focus is left out,
// as the form ended its composition then.
void TCustomForm::DispatchComposition(const TComposition& composition) {
    if (FInputMethodControl == nullptr || !Visible()) return;
    FInputMethodControl->Perform(TWMImeComposition::Make(composition));
}

void TCustomForm::SetCompositionSpot(const TWinControl& control, const TRect& caret) {
    if (&control != FInputMethodControl || FWindow == nullptr) return;
    const TPoint origin = control.FormOrigin();
    TRect spot = caret;
    OffsetRect(spot, origin.X, origin.Y);
    FWindow->SetCompositionSpot(spot);
}

// One message per character, not per byte, so a character of several
// bytes is one accelerator.
void TCustomForm::PostChars(TWinControl* target, const std::string& chars, TShiftState shift) {
    const bool alt = shift.Contains(ssAlt);
    for (std::size_t at = 0; at < chars.size();) {
        Application->PostMessage(target, TWMChar::Make(alt ? WM_SYSCHAR : WM_CHAR, NextTypedChar(chars, at), shift));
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
                               ? FFocusedControl.Get()
                               : nullptr;
    if (control == FInputMethodControl || FWindow == nullptr) return;
    if (FInputMethodControl != nullptr) {
        const std::string rest = FWindow->EndComposition();
        FInputMethodControl->Perform(TWMImeComposition::Make({}));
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
            mask = DLGC_WANTALLKEYS | DLGC_WANTRETURN;
            break;
        case VK_ESCAPE:
        case VK_CANCEL:
            mask = DLGC_WANTALLKEYS;
            break;
        default:
            break;
    }
    if (mask != 0 && (target->Perform(WM_GETDLGCODE) & mask) == 0 &&
        Perform(TCMDialogKey::Make(CM_DIALOGKEY, key, shift)) != 0) {
        return;
    }
    PostChars(target, chars, shift);
    target->Perform(TWMKey::Make(shift.Contains(ssAlt) ? WM_SYSKEYDOWN : WM_KEYDOWN, key, shift));
}

void TCustomForm::DispatchKeyUp(TWord key, TShiftState shift) {
    TWinControl* target = FActive ? FocusedControl() : this;
    target->Perform(TWMKey::Make(shift.Contains(ssAlt) ? WM_SYSKEYUP : WM_KEYUP, key, shift));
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
    const bool captured = capture != nullptr && GetParentForm(capture) == this;
    if (captured) {
        target = capture;
        const TPoint o = capture->FormOrigin();
        local = TPoint{SatSub(p.X, o.X), SatSub(p.Y, o.Y)};
    } else {
        target = MouseTarget(p, local);
    }
    if (msg == WM_MOUSEMOVE) {
        // The control under the pointer, which is the target unless one
        // captured the mouse.
        TPoint hoverLocal;
        TControl* hover = captured ? MouseTarget(p, hoverLocal) : target;
        SetMouseControl(hover);
        Application->HintMouseMessage(hover, TPoint{SatAdd(Left(), p.X), SatAdd(Top(), p.Y)});
    }
    target->Perform(TWMMouse::Make(msg, shift, local));
}

void TCustomForm::CMDialogKey(TMessage& message) {
    const TCMDialogKey dialogKey(message);
    const TWord key = dialogKey.Key();
    const TShiftState shift = dialogKey.Shift();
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

}  // namespace pickchar
