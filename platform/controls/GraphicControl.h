#pragma once
// TGraphicControl: a control without a window that paints itself.

#include <memory>

#include "platform/controls/Control.h"
#include "platform/core/Export.h"

namespace pickchar {

// A control without a window of its own; it paints on its parent's surface.
class PICKCHAR_API TGraphicControl : public TControl {
public:
    explicit TGraphicControl(TComponent* AOwner);
    ~TGraphicControl() override;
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
