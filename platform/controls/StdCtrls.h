#pragma once
// The standard label and check box.

#include "platform/core/Export.h"
#include "platform/controls/Controls.h"

namespace pickchar {

enum class TAlignment : std::uint8_t { taLeftJustify, taRightJustify, taCenter };
using TLeftRight = TAlignment;  // taLeftJustify or taRightJustify
constexpr TAlignment taLeftJustify = TAlignment::taLeftJustify;
constexpr TAlignment taRightJustify = TAlignment::taRightJustify;
constexpr TAlignment taCenter = TAlignment::taCenter;

// A caption without a window. With AutoSize (the default) it sizes itself
// to its text after every change; CR LF breaks lines. Its accelerator
// focuses FocusControl.
class PICKCHAR_API TLabel : public TGraphicControl {
public:
    explicit TLabel(TComponent* AOwner);
    static const TClassInfo& StaticClassInfo();
    const TClassInfo& ClassType() const override;

    bool AutoSize() const { return FAutoSize; }
    void SetAutoSize(bool value);
    TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TAlignment value);
    bool Transparent() const { return FTransparent; }
    void SetTransparent(bool value);
    bool WordWrap() const { return FWordWrap; }
    void SetWordWrap(bool value);
    TWinControl* FocusControl() const { return FFocusControl; }
    void SetFocusControl(TWinControl* value) { FFocusControl = value; }

    void WndProc(TMessage& message) override;

protected:
    void Paint() override;
    void Loaded() override;
    void Notification(TComponent* component, TOperation operation) override;
    std::unique_ptr<TAccessible> CreateAccessible() override;

private:
    void AdjustBounds();
    bool FAutoSize = true;
    TAlignment FAlignment = taLeftJustify;
    bool FTransparent = false;
    bool FWordWrap = false;
    TWinControl* FFocusControl = nullptr;
};

enum class TCheckBoxState : std::uint8_t { cbUnchecked, cbChecked, cbGrayed };

// A check box: a click, a Space press and release, or its caption's
// accelerator toggles it and fires OnClick.
class PICKCHAR_API TCheckBox : public TCustomControl {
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

    void WndProc(TMessage& message) override;

protected:
    void Paint() override;
    void Click() override;
    void KeyDown(TWord& Key, TShiftState Shift) override;
    void KeyUp(TWord& Key, TShiftState Shift) override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    // The next state of a toggle: unchecked, checked, then grayed when allowed.
    virtual void Toggle();
    std::unique_ptr<TAccessible> CreateAccessible() override;

private:
    friend class TCheckBoxAccessible;  // its action toggles
    TCheckBoxState FState = TCheckBoxState::cbUnchecked;
    bool FAllowGrayed = false;
    TLeftRight FAlignment = taRightJustify;
    bool FPressed = false;
};

}  // namespace pickchar
