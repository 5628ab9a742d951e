#pragma once
// Geometry and colour rules of the pick box's painting, kept apart from the
// unit's public header: the painting code and its tests share them.

#include "platform/graphics/Graphics.h"

namespace pickchar {

// The rectangle a word-wrapped text is drawn in: `rect` inflated by half the
// difference between the measured block's right and bottom and those of
// `rect`, each half truncated toward zero. `measured` is what DT_CALCRECT
// made of the measuring rectangle, which starts at `rect`'s left and top.
TRect CenteredBlockRect(TRect rect, const TRect& measured);

// The brush of the focus outline. The stored colour is compared, not its
// RGB value: the eight dark named colours get their 24-bit complement, so
// the dots stay visible on them; every other value, system colours
// included, is returned as it is.
TColor FocusBrushColor(TColor color);

}  // namespace pickchar
