#include "platform/controls/ButtonControl.h"

namespace pickchar {

const TClassInfo& TButtonControl::StaticClassInfo() {
    static const TClassInfo info =
        TClassInfo::Of<TButtonControl>("TButtonControl", &TCustomControl::StaticClassInfo(), [](auto&) {});
    return info;
}
const TClassInfo& TButtonControl::ClassType() const { return StaticClassInfo(); }

TButtonControl::TButtonControl(TComponent* AOwner) : TCustomControl(AOwner) {}

void TButtonControl::SetPressed(bool value) {
    if (FPressed == value) return;
    FPressed = value;
    Invalidate();
}

// The events' handlers run first and may free the control (or its form),
// which then does nothing more.
void TButtonControl::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    const TControlRef<TButtonControl> self = this;
    TCustomControl::MouseDown(Button, Shift, X, Y);
    if (self == nullptr) return;
    if (Button == TMouseButton::mbLeft && CanFocus()) {
        SetFocus();
        SetPressed(true);
    }
}

// The press ends before OnMouseUp, which sees the control as it looks now.
void TButtonControl::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (Button == TMouseButton::mbLeft) SetPressed(false);
    TCustomControl::MouseUp(Button, Shift, X, Y);
}

void TButtonControl::KeyDown(TWord& Key, TShiftState Shift) {
    const TControlRef<TButtonControl> self = this;
    TCustomControl::KeyDown(Key, Shift);
    if (self != nullptr && Key == VK_SPACE) SetPressed(true);
}

// Space clicks on its release, and only when its press was seen here.
void TButtonControl::KeyUp(TWord& Key, TShiftState Shift) {
    const TControlRef<TButtonControl> self = this;
    TCustomControl::KeyUp(Key, Shift);
    if (self != nullptr && Key == VK_SPACE && FPressed) {
        SetPressed(false);
        Click();
    }
}

void TButtonControl::WndProc(TMessage& message) {
    switch (message.Msg) {
        case CM_DIALOGCHAR:
            if (IsAccel(TCMDialogChar(message).Char(), Caption()) && CanFocus()) {
                SetFocus();
                Click();
                message.Result = 1;
            }
            return;
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
            if (message.Msg == WM_KILLFOCUS) FPressed = false;
            Invalidate();
            TCustomControl::WndProc(message);
            return;
        default:
            TCustomControl::WndProc(message);
            return;
    }
}

}  // namespace pickchar
