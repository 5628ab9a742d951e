/*
 * Attaches the DC given to PaintControl to the control's own canvas for the length of one Paint
 * call, so a descendant draws through Canvas() and need not handle the DC itself.
 */
#include "platform/controls/GraphicControl.h"

namespace pickchar {

const TClassInfo& TGraphicControl::StaticClassInfo() {
    static const TClassInfo info =
        TClassInfo::Of<TGraphicControl>("TGraphicControl", &TControl::StaticClassInfo(), [](auto&) {});
    return info;
}
const TClassInfo& TGraphicControl::ClassType() const { return StaticClassInfo(); }

TGraphicControl::TGraphicControl(TComponent* AOwner) : TControl(AOwner), FCanvas(std::make_unique<TCanvas>()) {}
TGraphicControl::~TGraphicControl() = default;

void TGraphicControl::PaintControl(HDC dc) {
    const TCanvasDC attached(*FCanvas, dc);
    Paint();
}

void TGraphicControl::Paint() {}

}  // namespace pickchar
