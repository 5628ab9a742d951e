#pragma once
// What the paint tests read from a surface: where the ink of a part lies,
// and how many of its pixels have a colour.

#include <algorithm>

#include "platform/graphics/Surface.h"

namespace pickchar::test {

// The bounding box of the pixels of `area` that differ from `background`;
// empty when there are none.
inline TRect InkBounds(const TSurface& s, const TRect& area, TColor background) {
    TRect ink{area.Right, area.Bottom, area.Left, area.Top};
    for (int y = area.Top; y < area.Bottom; ++y) {
        for (int x = area.Left; x < area.Right; ++x) {
            if (s.Pixel(x, y) == background) continue;
            ink.Left = std::min(ink.Left, x);
            ink.Top = std::min(ink.Top, y);
            ink.Right = std::max(ink.Right, x + 1);
            ink.Bottom = std::max(ink.Bottom, y + 1);
        }
    }
    return ink.IsEmpty() ? TRect{} : ink;
}

inline int CountColor(const TSurface& s, const TRect& area, TColor color) {
    int n = 0;
    for (int y = area.Top; y < area.Bottom; ++y) {
        for (int x = area.Left; x < area.Right; ++x) n += s.Pixel(x, y) == color ? 1 : 0;
    }
    return n;
}

}  // namespace pickchar::test
