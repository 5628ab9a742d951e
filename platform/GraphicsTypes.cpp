/*
 * Edge arithmetic on rectangles that clamps at the int limits, and gives every empty overlap or
 * union as the all-zero rectangle.
 */
#include "platform/GraphicsTypes.h"

#include <algorithm>
#include <climits>

namespace pickchar {

namespace {

// Callers widen to long long before adding, since the int sum could already overflow, which is
// undefined.
int Saturate(long long v) { return static_cast<int>(std::clamp<long long>(v, INT_MIN, INT_MAX)); }

}  // namespace

// --- Geometry ---------------------------------------------------------------

void InflateRect(TRect& rect, int dx, int dy) {
    rect.Left = Saturate(static_cast<long long>(rect.Left) - dx);
    rect.Top = Saturate(static_cast<long long>(rect.Top) - dy);
    rect.Right = Saturate(static_cast<long long>(rect.Right) + dx);
    rect.Bottom = Saturate(static_cast<long long>(rect.Bottom) + dy);
}

// Edges clamp separately, so width can shrink: Left INT_MAX-5, Right INT_MAX, dx 3 leaves width 2.
void OffsetRect(TRect& rect, int dx, int dy) {
    rect.Left = Saturate(static_cast<long long>(rect.Left) + dx);
    rect.Top = Saturate(static_cast<long long>(rect.Top) + dy);
    rect.Right = Saturate(static_cast<long long>(rect.Right) + dx);
    rect.Bottom = Saturate(static_cast<long long>(rect.Bottom) + dy);
}

TRect IntersectRect(const TRect& a, const TRect& b) {
    const TRect r{std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right),
                  std::min(a.Bottom, b.Bottom)};
    // Spans 0..10 and 20..30 give Left 20, Right 10; crossed edges become zeros.
    return r.IsEmpty() ? TRect{} : r;
}

TRect UnionRect(const TRect& a, const TRect& b) {
    // Otherwise an all-zero rectangle would stretch the union to the origin.
    if (a.IsEmpty()) return b.IsEmpty() ? TRect{} : b;
    if (b.IsEmpty()) return a;
    return {std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right, b.Right),
            std::max(a.Bottom, b.Bottom)};
}

}  // namespace pickchar
