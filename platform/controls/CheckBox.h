#pragma once
// TCheckBox: the standard check box.

#include "platform/core/Export.h"
#include "platform/controls/Alignment.h"
#include "platform/controls/ButtonControl.h"

namespace pickchar {

enum class TCheckBoxState : std::uint8_t { cbUnchecked, cbChecked, cbGrayed };

// A check box: a click, a Space press and release, or its caption's
// accelerator toggles it and fires OnClick.
class PICKCHAR_API TCheckBox : public TButtonControl {
public:
    explicit TCheckBox(TComponent* AOwner);
    static const TClassInfo& StaticClassInfo();
    const TClassInfo& ClassType() const override;

    TCheckBoxState State() const { return FState; }
    void SetState(TCheckBoxState value);
    bool Checked() const { return FState == TCheckBoxState::cbChecked; }
    void SetChecked(bool value);
    bool AllowGrayed() const { return FAllowGrayed; }
    void SetAllowGrayed(bool value) { FAllowGrayed = value; }
    TLeftRight Alignment() const { return FAlignment; }
    void SetAlignment(TLeftRight value);

protected:
    void Paint() override;
    void Click() override;
    // The next state of a toggle: unchecked, checked, then grayed when allowed.
    virtual void Toggle();
    std::unique_ptr<TAccessible> CreateAccessible() override;

private:
    friend class TCheckBoxAccessible;  // its action toggles
    TCheckBoxState FState = TCheckBoxState::cbUnchecked;
    bool FAllowGrayed = false;
    TLeftRight FAlignment = taRightJustify;
};

}  // namespace pickchar
