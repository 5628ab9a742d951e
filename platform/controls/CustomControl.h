#pragma once
// TCustomControl: a windowed control that paints itself.

#include <memory>

#include "platform/controls/WinControl.h"
#include "platform/core/Export.h"

namespace pickchar {

// A windowed control that draws itself on its own canvas in Paint.
class PICKCHAR_API TCustomControl : public TWinControl {
public:
    explicit TCustomControl(TComponent* AOwner);
    ~TCustomControl() override;
    static const TClassInfo& StaticClassInfo();
    const TClassInfo& ClassType() const override;

    TCanvas* Canvas() const { return FCanvas.get(); }
    void PaintControl(HDC dc) override;

protected:
    virtual void Paint();

private:
    std::unique_ptr<TCanvas> FCanvas;
};

}  // namespace pickchar
