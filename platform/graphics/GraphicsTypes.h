#pragma once
// The plain values that the canvas, the surfaces and the text engine share:
// geometry, the colour value and the identifiers of a font. Below all of
// them, so that no file of the graphics layer needs another's header to
// name what it works with.

#include <climits>
#include <cstdint>
#include <string_view>
#include <utility>

#include "platform/core/Export.h"
#include "platform/core/Set.h"

namespace pickchar {

// --- Geometry ---------------------------------------------------------------

// Coordinates are ints, and each value a form resource gives is in range,
// but their sums need not be: a control at Left 2147483600 with Width 1000
// ends past the range. Sums and differences of coordinates therefore
// saturate at the ends of int. A saturated edge lies far beyond every
// surface (a side is at most 32767 pixels), so what it bounds is clipped
// away as the exact edge would be.
constexpr int ClampToInt(long long v) {
    return v < INT_MIN ? INT_MIN : v > INT_MAX ? INT_MAX : static_cast<int>(v);
}
constexpr int SatAdd(int a, int b) { return ClampToInt(static_cast<long long>(a) + b); }
constexpr int SatSub(int a, int b) { return ClampToInt(static_cast<long long>(a) - b); }

struct PICKCHAR_API TPoint {
    int X = 0;
    int Y = 0;
    friend bool operator==(TPoint, TPoint) = default;
};

struct PICKCHAR_API TSize {
    int cx = 0;
    int cy = 0;
    friend bool operator==(TSize, TSize) = default;
};

// (left, top, right, bottom); right and bottom are exclusive.
struct PICKCHAR_API TRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
    int Width() const { return SatSub(Right, Left); }
    int Height() const { return SatSub(Bottom, Top); }
    bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
    bool Contains(TPoint p) const { return p.X >= Left && p.X < Right && p.Y >= Top && p.Y < Bottom; }
    friend bool operator==(const TRect&, const TRect&) = default;
};

constexpr TRect Rect(int left, int top, int right, int bottom) { return TRect{left, top, right, bottom}; }
// The rectangle of the given size at (left, top), its far edges saturated.
constexpr TRect Bounds(int left, int top, int width, int height) {
    return TRect{left, top, SatAdd(left, width), SatAdd(top, height)};
}
// left -= dx, right += dx, top -= dy, bottom += dy; negative values shrink.
PICKCHAR_API void InflateRect(TRect& rect, int dx, int dy);
PICKCHAR_API void OffsetRect(TRect& rect, int dx, int dy);
// The overlap of a and b, or an empty rectangle.
PICKCHAR_API TRect IntersectRect(const TRect& a, const TRect& b);
// The smallest rectangle holding both; an empty one counts as nothing.
PICKCHAR_API TRect UnionRect(const TRect& a, const TRect& b);

// --- Device scale -------------------------------------------------------------

// How many device pixels a logical pixel (1/96 inch) covers. The component
// model lays out and paints in logical pixels; a window, its back buffer
// and its screenshot are in device pixels. The factor is held in 1/1024ths,
// so every conversion is exact integer arithmetic and the same everywhere.
//
// A logical edge v lies at device edge round(v * s): a rectangle converts
// both its edges, so neighbours tile at every scale ("round edges, not
// sizes"). A one-pixel line is LineWidth() device pixels thick, the same
// for every line: it covers its logical pixel's device cell and, where that
// cell is thinner than the line (at fractional scales), as much more as
// keeps the line centred on it.
class PICKCHAR_API TDeviceScale {
public:
    static constexpr int Unit = 1024;
    static constexpr int MinUnits = Unit;      // never drawn smaller than designed
    static constexpr int MaxUnits = 8 * Unit;  // a back buffer grows with the square

    constexpr TDeviceScale() = default;
    // The nearest 1/1024 to `factor`, snapped to a whole number within
    // 1/16 of one (a display of 100 dpi draws as one of 96, not with
    // seams), and clamped to 1..8.
    static TDeviceScale FromFactor(double factor);
    static constexpr TDeviceScale FromUnits(int units) {
        TDeviceScale s;
        s.FUnits = units < MinUnits ? MinUnits : units > MaxUnits ? MaxUnits : units;
        return s;
    }

    int Units() const { return FUnits; }
    double Factor() const { return static_cast<double>(FUnits) / Unit; }
    bool IsOne() const { return FUnits == Unit; }
    bool IsWhole() const { return FUnits % Unit == 0; }

    // Logical to device: an edge, a rectangle by both its edges, a size
    // measured from the origin.
    int Edge(int logical) const;
    TRect Edges(const TRect& logical) const;
    TSize Size(TSize logical) const { return {Edge(logical.cx), Edge(logical.cy)}; }

    // Device to logical: the logical pixel whose device cell holds device
    // pixel `device`, and the smallest logical rectangle whose edges
    // enclose a device rectangle (damage rounds outward).
    int PixelAt(int device) const;
    TPoint PointAt(TPoint device) const { return {PixelAt(device.X), PixelAt(device.Y)}; }
    TRect Covering(const TRect& device) const;

    // One-pixel lines: their thickness, and the device pixels [first, last)
    // that a run of line pixels from logical `from` to `to` (inclusive)
    // covers across or along the line.
    int LineWidth() const { return (FUnits + Unit / 2) / Unit; }
    std::pair<int, int> LineSpan(int from, int to) const;

    friend constexpr bool operator==(TDeviceScale, TDeviceScale) = default;

private:
    int EdgeUp(int device) const;  // the smallest logical edge at or after `device`
    int FUnits = Unit;
};

// --- Colours ----------------------------------------------------------------

// 0x00BBGGRR for an RGB colour; with the top bit set, a system colour whose
// low byte is its index in the system palette.
using TColor = std::uint32_t;
// What Pixels reports for a point outside the surface or the clip.
constexpr TColor CLR_INVALID = 0xFFFFFFFF;

// --- Fonts ------------------------------------------------------------------

using TFontCharset = std::uint8_t;
constexpr TFontCharset ANSI_CHARSET = 0;
constexpr TFontCharset DEFAULT_CHARSET = 1;
constexpr TFontCharset SYMBOL_CHARSET = 2;
constexpr TFontCharset MAC_CHARSET = 77;
constexpr TFontCharset SHIFTJIS_CHARSET = 128;
constexpr TFontCharset HANGEUL_CHARSET = 129;
constexpr TFontCharset JOHAB_CHARSET = 130;
constexpr TFontCharset GB2312_CHARSET = 134;
constexpr TFontCharset CHINESEBIG5_CHARSET = 136;
constexpr TFontCharset GREEK_CHARSET = 161;
constexpr TFontCharset TURKISH_CHARSET = 162;
constexpr TFontCharset VIETNAMESE_CHARSET = 163;
constexpr TFontCharset HEBREW_CHARSET = 177;
constexpr TFontCharset ARABIC_CHARSET = 178;
constexpr TFontCharset BALTIC_CHARSET = 186;
constexpr TFontCharset RUSSIAN_CHARSET = 204;
constexpr TFontCharset THAI_CHARSET = 222;
constexpr TFontCharset EASTEUROPE_CHARSET = 238;
constexpr TFontCharset OEM_CHARSET = 255;
enum class TFontStyle : std::uint8_t { fsBold, fsItalic, fsUnderline, fsStrikeOut };
using TFontStyles = TSet<TFontStyle, std::uint8_t>;
enum class TFontPitch : std::uint8_t { fpDefault, fpVariable, fpFixed };

// What chooses a face: a font's attributes without its colour.
struct PICKCHAR_API TFaceRequest {
    std::string_view Name;
    int Height = 0;  // negative: character height in pixels; positive: cell height
    TFontStyles Style;
    TFontCharset Charset = 0;
    TFontPitch Pitch = TFontPitch::fpDefault;
};

}  // namespace pickchar
