#pragma once
// TLabel: the standard label.

#include "platform/core/Export.h"
#include "platform/controls/Alignment.h"
#include "platform/controls/GraphicControl.h"
#include "platform/controls/WinControl.h"

namespace pickchar {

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

}  // namespace pickchar
