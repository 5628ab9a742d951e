#pragma once
// The plain values that the canvas, the surfaces and the text engine share:
// geometry, the colour value and the identifiers of a font. Below all of
// them, so that no file of the graphics layer needs another's header to
// name what it works with.

#include <cstdint>
#include <string_view>

#include "platform/Export.h"
#include "platform/Set.h"

namespace pickchar {

// --- Geometry ---------------------------------------------------------------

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
    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
    bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
    bool Contains(TPoint p) const { return p.X >= Left && p.X < Right && p.Y >= Top && p.Y < Bottom; }
    friend bool operator==(const TRect&, const TRect&) = default;
};

constexpr TRect Rect(int left, int top, int right, int bottom) { return TRect{left, top, right, bottom}; }
// left -= dx, right += dx, top -= dy, bottom += dy; negative values shrink.
PICKCHAR_API void InflateRect(TRect& rect, int dx, int dy);
PICKCHAR_API void OffsetRect(TRect& rect, int dx, int dy);
// The overlap of a and b, or an empty rectangle.
PICKCHAR_API TRect IntersectRect(const TRect& a, const TRect& b);
// The smallest rectangle holding both; an empty one counts as nothing.
PICKCHAR_API TRect UnionRect(const TRect& a, const TRect& b);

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
struct PICKCHAR_API TFontSpec {
    std::string_view Name;
    int Height = 0;  // negative: character height in pixels; positive: cell height
    TFontStyles Style;
    TFontCharset Charset = 0;
    TFontPitch Pitch = TFontPitch::fpDefault;
};

}  // namespace pickchar
