#include "platform/controls/CustomControl.h"

namespace pickchar {

const TClassInfo& TCustomControl::StaticClassInfo() {
    static const TClassInfo info =
        TClassInfo::Of<TCustomControl>("TCustomControl", &TWinControl::StaticClassInfo(), [](auto&) {});
    return info;
}
const TClassInfo& TCustomControl::ClassType() const { return StaticClassInfo(); }

TCustomControl::TCustomControl(TComponent* AOwner) : TWinControl(AOwner), FCanvas(std::make_unique<TCanvas>()) {}
TCustomControl::~TCustomControl() = default;

void TCustomControl::PaintControl(HDC dc) {
    const TCanvasDC attached(*FCanvas, dc);
    // The window's background is erased in its colour first, as for any
    // window, unless the control paints every pixel itself.
    if (!ControlStyle().Contains(TControlStyleItem::csOpaque)) {
        FCanvas->Brush()->SetColor(Color());
        FCanvas->Brush()->SetStyle(TBrushStyle::bsSolid);
        FCanvas->FillRect(ClientRect());
    }
    Paint();
}

void TCustomControl::Paint() {}

}  // namespace pickchar
