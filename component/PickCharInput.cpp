// The pick box's keyboard, mouse and accelerator handling and its press
// state. Only these handlers, creation, Loaded and the paint correction
// write FPressState. Every step runs inside Click under pkStepping, which
// keeps the SelChar setter from announcing it, so a step fires exactly one
// OnClick: the one at the end of Click.
//
// Nothing here restores the press state when a step or an event handler
// raises: the state stays as it was at that point until the next press,
// release, step or change of Enabled sets it anew.

#include "component/PickChar.h"
#include "platform/controls/Forms.h"
#include "platform/controls/Sound.h"

namespace pickchar {

void TPickChar::Click() {
    // Asked for without testing CanFocus: a box that cannot take the focus
    // and is not the active control raises here, before anything else.
    SetFocus();
    if (Focused()) {
        if (FPressState == pkStepBack) {
            FPressState = pkStepping;
            SelectPrev();
        } else if (FPressState == pkStepForward ||
                   (FPressState == pkPressed && FModes.Contains(pcmClickChecked))) {
            FPressState = pkStepping;
            SelectNext();
        }
    }
    Changed();
    TCustomControl::Click();
}

void TPickChar::KeyDown(TWord& Key, TShiftState Shift) {
    TCustomControl::KeyDown(Key, Shift);
    if (Key == VK_SPACE && Enabled()) {
        FPressState = pkPressed;
        Invalidate();
    }
}

// Space steps on its release, whether or not its press was seen here, and
// the Shift state of the release decides the direction.
void TPickChar::KeyUp(TWord& Key, TShiftState Shift) {
    TCustomControl::KeyUp(Key, Shift);
    if (Key == VK_SPACE && Enabled()) {
        FPressState = Shift.Contains(ssShift) ? pkStepBack : pkStepForward;
        Click();
        FPressState = pkIdle;
    }
}

// A box that acts on Enter keeps it from the form's default button; one
// that only beeps at it lets the button have it. Esc is never the box's.
std::int64_t TPickChar::GetDlgCode() const {
    return FModes.Contains(pcmEnterChecked) || FModes.Contains(pcmEnterNext) ? DLGC_WANTRETURN : 0;
}

void TPickChar::KeyPress(TChar& Key) {
    TCustomControl::KeyPress(Key);
    if (Key == '\r' && FPressState != pkDisabled) {
        // The Modes setter never lets both Enter modes stand together.
        if (FModes.Contains(pcmEnterChecked)) {
            FPressState = pkStepForward;
            Click();
            FPressState = pkIdle;
        } else if (FModes.Contains(pcmEnterNext)) {
            // Posted, so the focus moves after this key and before its
            // release, which the next control then reports.
            TCustomForm* form = GetParentForm(this);
            if (form != nullptr && Application != nullptr) Application->PostMessage(form, WM_NEXTDLGCTL, 0, 0);
        } else {
            MessageBeep(0);
        }
        return;
    }
    // The typed character itself is assigned; the SelChar setter folds it
    // again in the same order.
    const bool foldCase = !FModes.Contains(pcmCaseSensitive);
    if (Listed(Key) || (foldCase && Listed(UpCase(Key))) || (foldCase && Listed(LoCase(Key)))) {
        SetSelChar(Key);
    } else if (Key != 0 && Key != ' ') {
        // #0 is a character a handler cancelled; Space belongs to KeyDown
        // and KeyUp.
        MessageBeep(0);
    }
}

void TPickChar::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    // OnMouseDown first, so its handler still sees the focus where it was.
    TCustomControl::MouseDown(Button, Shift, X, Y);
    if (Button == TMouseButton::mbLeft && CanFocus()) {
        SetFocus();
        FPressState = pkPressed;
        Invalidate();
    }
}

// After a click step the state is still pkStepping while OnMouseUp runs, so
// a selection made there is not announced again.
void TPickChar::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    TCustomControl::MouseUp(Button, Shift, X, Y);
    if (Button == TMouseButton::mbLeft && CanFocus()) {
        FPressState = pkIdle;
        Invalidate();
    }
}

void TPickChar::StepAsAccelerator() {
    FPressState = pkStepForward;
    Click();
    FPressState = pkIdle;
    Invalidate();
}

// The caption's accelerator steps forward, from whichever control has the
// focus; a character so taken reaches no key-press handler anywhere.
void TPickChar::CMDialogChar(TMessage& message) {
    const TCaption& caption = Caption();
    if (IsAccel(TCMDialogChar(message).Char(), caption) && CanFocus()) {
        StepAsAccelerator();
        message.Result = 1;
        return;
    }
    TCustomControl::WndProc(message);
}

void TPickChar::CMEnabledChanged(TMessage& message) {
    TCustomControl::WndProc(message);
    FPressState = Enabled() ? pkIdle : pkDisabled;
    Invalidate();
}

// The form sends this to all its controls on every move of the focus, so
// every pick box repaints and the focus outline follows.
void TPickChar::CMFocusChanged(TMessage& message) {
    TCustomControl::WndProc(message);
    Invalidate();
}

}  // namespace pickchar
