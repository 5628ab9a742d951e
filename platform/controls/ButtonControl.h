#pragma once
// TButtonControl: the base of the controls that are pressed and then click,
// as a check box is. It owns the press: a left press takes the focus and
// holds the control pressed until the release, which clicks when it comes
// inside (TControl's click); Space holds it pressed from its press to its
// release, which clicks, but only a release whose press it saw; the
// caption's accelerator takes the focus and clicks; losing the focus ends
// a press. A descendant paints, pressed or not, and says in Click what a
// click does.

#include "platform/core/Export.h"
#include "platform/controls/CustomControl.h"

namespace pickchar {

class PICKCHAR_API TButtonControl : public TCustomControl {
public:
    explicit TButtonControl(TComponent* AOwner);
    static const TClassInfo& StaticClassInfo();
    const TClassInfo& ClassType() const override;

    void WndProc(TMessage& message) override;

protected:
    // Held down by the left button or by Space.
    bool Pressed() const { return FPressed; }
    // Shows the control pressed or not, as a press that wanders off the
    // control and back does; the release still decides the click.
    void SetPressed(bool value);
    void KeyDown(TWord& Key, TShiftState Shift) override;
    void KeyUp(TWord& Key, TShiftState Shift) override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;

private:
    bool FPressed = false;
};

}  // namespace pickchar
