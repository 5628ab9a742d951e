#include "platform/graphics/GraphicsTypes.h"

#include <algorithm>
#include <cmath>

namespace pickchar {

namespace {

// Division rounding towards minus infinity; d > 0.
long long FloorDiv(long long n, long long d) { return n >= 0 ? n / d : -((-n + d - 1) / d); }
long long CeilDiv(long long n, long long d) { return -FloorDiv(-n, d); }

}  // namespace

// --- Geometry ---------------------------------------------------------------

void InflateRect(TRect& rect, int dx, int dy) {
    rect.Left = SatSub(rect.Left, dx);
    rect.Top = SatSub(rect.Top, dy);
    rect.Right = SatAdd(rect.Right, dx);
    rect.Bottom = SatAdd(rect.Bottom, dy);
}

void OffsetRect(TRect& rect, int dx, int dy) {
    rect.Left = SatAdd(rect.Left, dx);
    rect.Top = SatAdd(rect.Top, dy);
    rect.Right = SatAdd(rect.Right, dx);
    rect.Bottom = SatAdd(rect.Bottom, dy);
}

TRect IntersectRect(const TRect& a, const TRect& b) {
    const TRect r{std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right),
                  std::min(a.Bottom, b.Bottom)};
    return r.IsEmpty() ? TRect{} : r;
}

TRect UnionRect(const TRect& a, const TRect& b) {
    if (a.IsEmpty()) return b.IsEmpty() ? TRect{} : b;
    if (b.IsEmpty()) return a;
    return {std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right, b.Right),
            std::max(a.Bottom, b.Bottom)};
}

// --- Device scale -------------------------------------------------------------

TDeviceScale TDeviceScale::FromFactor(double factor) {
    if (!std::isfinite(factor)) return {};
    const double whole = std::round(factor);
    if (std::fabs(factor - whole) <= 1.0 / 16) factor = whole;
    const double units = std::clamp(std::round(factor * Unit), static_cast<double>(MinUnits),
                                    static_cast<double>(MaxUnits));
    return FromUnits(static_cast<int>(units));
}

// round(v * s) with halves up: floor((v * units + Unit / 2) / Unit). Every
// product fits in 64 bits (|v| < 2^31, units <= 2^13).
int TDeviceScale::Edge(int logical) const {
    return ClampToInt(FloorDiv(static_cast<long long>(logical) * FUnits + Unit / 2, Unit));
}

TRect TDeviceScale::Edges(const TRect& r) const {
    return {Edge(r.Left), Edge(r.Top), Edge(r.Right), Edge(r.Bottom)};
}

// The largest x with Edge(x) <= d: Edge(x) <= d holds exactly when
// x * units < d * Unit + Unit / 2.
int TDeviceScale::PixelAt(int device) const {
    return ClampToInt(CeilDiv(static_cast<long long>(device) * Unit + Unit / 2, FUnits) - 1);
}

// The smallest x with Edge(x) >= d: x * units + Unit / 2 >= d * Unit.
int TDeviceScale::EdgeUp(int device) const {
    return ClampToInt(CeilDiv(static_cast<long long>(device) * Unit - Unit / 2, FUnits));
}

TRect TDeviceScale::Covering(const TRect& d) const {
    return {PixelAt(d.Left), PixelAt(d.Top), EdgeUp(d.Right), EdgeUp(d.Bottom)};
}

// A line pixel at logical x covers its cell [Edge(x), Edge(x + 1)) and the
// LineWidth() device pixels centred on (x + 1/2) * s, whose first one is
// round((x + 1/2) * s - LineWidth() / 2). At a whole scale both are the
// cell; at a fractional one the centred run widens the thinner cells.
std::pair<int, int> TDeviceScale::LineSpan(int from, int to) const {
    const long long w = LineWidth();
    auto centred = [&](int x) {
        return FloorDiv((2LL * x + 1) * FUnits - w * Unit + Unit, 2LL * Unit);
    };
    const long long first = std::min<long long>(Edge(from), centred(from));
    const long long next = FloorDiv((static_cast<long long>(to) + 1) * FUnits + Unit / 2, Unit);
    const long long last = std::max<long long>(next, centred(to) + w);
    return {ClampToInt(first), ClampToInt(last)};
}

}  // namespace pickchar
