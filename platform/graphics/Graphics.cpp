#include "platform/graphics/Graphics.h"

#include <algorithm>
#include <array>
#include <functional>
#include <vector>

#include "platform/graphics/BoundedCache.h"
#include "platform/graphics/Surface.h"
#include "platform/graphics/TextEngine.h"
#include "platform/graphics/EditLine.h"

namespace pickchar {

namespace {

// The exact spans, which centring needs: TRect::Width and Height saturate
// for rectangles that span more than the int range.
long long WidthOf(const TRect& r) { return static_cast<long long>(r.Right) - r.Left; }
long long HeightOf(const TRect& r) { return static_cast<long long>(r.Bottom) - r.Top; }

// a * b / c rounded half away from zero, saturated; c must not be 0.
int MulDiv(int a, int b, int c) {
    const long long p = static_cast<long long>(a) * b;
    const long long half = c / 2;
    return ClampToInt((p >= 0 ? p + half : p - half) / c);
}

}  // namespace

// --- Colours ----------------------------------------------------------------

namespace {

// The classic grey 3-D scheme, by system colour index, as 0xBBGGRR.
constexpr std::array<TColor, 25> SystemPalette = {
    0xC0C0C0,  //  0 clScrollBar
    0x808000,  //  1 clBackground (teal desktop)
    0x800000,  //  2 clActiveCaption (navy)
    0x808080,  //  3 clInactiveCaption
    0xC0C0C0,  //  4 clMenu
    0xFFFFFF,  //  5 clWindow
    0x000000,  //  6 clWindowFrame
    0x000000,  //  7 clMenuText
    0x000000,  //  8 clWindowText
    0xFFFFFF,  //  9 clCaptionText
    0xC0C0C0,  // 10 clActiveBorder
    0xC0C0C0,  // 11 clInactiveBorder
    0x808080,  // 12 clAppWorkSpace
    0x800000,  // 13 clHighlight (navy)
    0xFFFFFF,  // 14 clHighlightText
    0xC0C0C0,  // 15 clBtnFace
    0x808080,  // 16 clBtnShadow
    0x808080,  // 17 clGrayText
    0x000000,  // 18 clBtnText
    0xC0C0C0,  // 19 clInactiveCaptionText
    0xFFFFFF,  // 20 clBtnHighlight
    0x000000,  // 21 cl3DDkShadow
    0xC0C0C0,  // 22 cl3DLight
    0x000000,  // 23 clInfoText
    0xE1FFFF,  // 24 clInfoBk (pale yellow)
};

}  // namespace

TColor ColorToRGB(TColor color) {
    if ((color & clSystemColor) == 0) return color & 0x00FFFFFF;
    const std::size_t index = color & 0xFF;
    return index < SystemPalette.size() ? SystemPalette[index] : clBlack;
}

const TIdentMap& ColorIdents() {
    static const TIdentMap map = {
        {clBlack, "clBlack"},
        {clMaroon, "clMaroon"},
        {clGreen, "clGreen"},
        {clOlive, "clOlive"},
        {clNavy, "clNavy"},
        {clPurple, "clPurple"},
        {clTeal, "clTeal"},
        {clGray, "clGray"},
        {clSilver, "clSilver"},
        {clRed, "clRed"},
        {clLime, "clLime"},
        {clYellow, "clYellow"},
        {clBlue, "clBlue"},
        {clFuchsia, "clFuchsia"},
        {clAqua, "clAqua"},
        {clWhite, "clWhite"},
        {clScrollBar, "clScrollBar"},
        {clBackground, "clBackground"},
        {clActiveCaption, "clActiveCaption"},
        {clInactiveCaption, "clInactiveCaption"},
        {clMenu, "clMenu"},
        {clWindow, "clWindow"},
        {clWindowFrame, "clWindowFrame"},
        {clMenuText, "clMenuText"},
        {clWindowText, "clWindowText"},
        {clCaptionText, "clCaptionText"},
        {clActiveBorder, "clActiveBorder"},
        {clInactiveBorder, "clInactiveBorder"},
        {clAppWorkSpace, "clAppWorkSpace"},
        {clHighlight, "clHighlight"},
        {clHighlightText, "clHighlightText"},
        {clBtnFace, "clBtnFace"},
        {clBtnShadow, "clBtnShadow"},
        {clGrayText, "clGrayText"},
        {clBtnText, "clBtnText"},
        {clInactiveCaptionText, "clInactiveCaptionText"},
        {clBtnHighlight, "clBtnHighlight"},
        {cl3DDkShadow, "cl3DDkShadow"},
        {cl3DLight, "cl3DLight"},
        {clInfoText, "clInfoText"},
        {clInfoBk, "clInfoBk"},
        {clNone, "clNone"},
        {clDefault, "clDefault"},
    };
    return map;
}

const TIdentMap& CharsetIdents() {
    static const TIdentMap map = {
        {ANSI_CHARSET, "ANSI_CHARSET"},
        {DEFAULT_CHARSET, "DEFAULT_CHARSET"},
        {SYMBOL_CHARSET, "SYMBOL_CHARSET"},
        {MAC_CHARSET, "MAC_CHARSET"},
        {SHIFTJIS_CHARSET, "SHIFTJIS_CHARSET"},
        {HANGEUL_CHARSET, "HANGEUL_CHARSET"},
        {JOHAB_CHARSET, "JOHAB_CHARSET"},
        {GB2312_CHARSET, "GB2312_CHARSET"},
        {CHINESEBIG5_CHARSET, "CHINESEBIG5_CHARSET"},
        {GREEK_CHARSET, "GREEK_CHARSET"},
        {TURKISH_CHARSET, "TURKISH_CHARSET"},
        {VIETNAMESE_CHARSET, "VIETNAMESE_CHARSET"},
        {HEBREW_CHARSET, "HEBREW_CHARSET"},
        {ARABIC_CHARSET, "ARABIC_CHARSET"},
        {BALTIC_CHARSET, "BALTIC_CHARSET"},
        {RUSSIAN_CHARSET, "RUSSIAN_CHARSET"},
        {THAI_CHARSET, "THAI_CHARSET"},
        {EASTEUROPE_CHARSET, "EASTEUROPE_CHARSET"},
        {OEM_CHARSET, "OEM_CHARSET"},
    };
    return map;
}

// --- TGraphicsObject ----------------------------------------------------------

const TClassInfo& TGraphicsObject::StaticClassInfo() {
    static const TClassInfo info =
        TClassInfo::Of<TGraphicsObject>("TGraphicsObject", &TPersistent::StaticClassInfo(), [](auto&) {});
    return info;
}
const TClassInfo& TGraphicsObject::ClassType() const { return StaticClassInfo(); }

void TGraphicsObject::Changed() {
    if (FOnChange) FOnChange(this);
}

// --- TFont --------------------------------------------------------------------

TFont::TFont() = default;

const TClassInfo& TFont::StaticClassInfo() {
    static const TClassInfo info =
        TClassInfo::Of<TFont>("TFont", &TGraphicsObject::StaticClassInfo(), [](TClassBuilder<TFont>& b) {
            b.Integer("Charset", &TFont::Charset, &TFont::SetCharset, std::int64_t{DEFAULT_CHARSET}, &CharsetIdents());
            // Colour and style have no default, so a resource always states them.
            b.Integer("Color", &TFont::Color, &TFont::SetColor, std::nullopt, &ColorIdents());
            b.Integer("Height", &TFont::Height, &TFont::SetHeight);
            b.String("Name", &TFont::Name, &TFont::SetName);
            b.Enum("Pitch", &TFont::Pitch, &TFont::SetPitch, {"fpDefault", "fpVariable", "fpFixed"},
                   TFontPitch::fpDefault);
            // Height carries the size in a resource.
            b.Integer("Size", &TFont::Size, &TFont::SetSize).NotStored();
            b.Set("Style", &TFont::Style, &TFont::SetStyle, {"fsBold", "fsItalic", "fsUnderline", "fsStrikeOut"});
        });
    return info;
}
const TClassInfo& TFont::ClassType() const { return StaticClassInfo(); }

void TFont::SetName(const std::string& value) {
    if (value == FName) return;
    FName = value;
    Changed();
}

void TFont::SetHeight(int value) {
    if (value == FHeight) return;
    FHeight = value;
    Changed();
}

// Negated in 64 bits: the most negative int has no positive counterpart.
int TFont::Size() const { return ClampToInt(-static_cast<long long>(MulDiv(FHeight, 72, PixelsPerInch))); }

void TFont::SetSize(int value) { SetHeight(ClampToInt(-static_cast<long long>(MulDiv(value, PixelsPerInch, 72)))); }

void TFont::SetStyle(TFontStyles value) {
    if (value == FStyle) return;
    FStyle = value;
    Changed();
}

void TFont::SetColor(TColor value) {
    if (value == FColor) return;
    FColor = value;
    Changed();
}

void TFont::SetCharset(TFontCharset value) {
    if (value == FCharset) return;
    FCharset = value;
    Changed();
}

void TFont::SetPitch(TFontPitch value) {
    if (value == FPitch) return;
    FPitch = value;
    Changed();
}

bool TFont::SameAs(const TFont& other) const {
    return FName == other.FName && FHeight == other.FHeight && FStyle == other.FStyle && FColor == other.FColor &&
           FCharset == other.FCharset && FPitch == other.FPitch;
}

void TFont::Assign(const TPersistent& source) {
    const auto* font = dynamic_cast<const TFont*>(&source);
    if (font == nullptr) {
        TGraphicsObject::Assign(source);
        return;
    }
    if (SameAs(*font)) return;
    FName = font->FName;
    FHeight = font->FHeight;
    FStyle = font->FStyle;
    FColor = font->FColor;
    FCharset = font->FCharset;
    FPitch = font->FPitch;
    Changed();
}

// --- TBrush, TPen ---------------------------------------------------------------

const TClassInfo& TBrush::StaticClassInfo() {
    static const TClassInfo info =
        TClassInfo::Of<TBrush>("TBrush", &TGraphicsObject::StaticClassInfo(), [](TClassBuilder<TBrush>& b) {
            b.Integer("Color", &TBrush::Color, &TBrush::SetColor, std::int64_t{clWhite}, &ColorIdents());
            b.Enum("Style", &TBrush::Style, &TBrush::SetStyle, {"bsSolid", "bsClear"}, TBrushStyle::bsSolid);
        });
    return info;
}
const TClassInfo& TBrush::ClassType() const { return StaticClassInfo(); }

void TBrush::SetColor(TColor value) {
    if (value == FColor) return;
    FColor = value;
    Changed();
}

void TBrush::SetStyle(TBrushStyle value) {
    if (value == FStyle) return;
    FStyle = value;
    Changed();
}

void TBrush::Assign(const TPersistent& source) {
    const auto* brush = dynamic_cast<const TBrush*>(&source);
    if (brush == nullptr) {
        TGraphicsObject::Assign(source);
        return;
    }
    if (brush->FColor == FColor && brush->FStyle == FStyle) return;
    FColor = brush->FColor;
    FStyle = brush->FStyle;
    Changed();
}

const TClassInfo& TPen::StaticClassInfo() {
    static const TClassInfo info =
        TClassInfo::Of<TPen>("TPen", &TGraphicsObject::StaticClassInfo(), [](TClassBuilder<TPen>& b) {
            b.Integer("Color", &TPen::Color, &TPen::SetColor, std::int64_t{clBlack}, &ColorIdents());
            b.Enum("Style", &TPen::Style, &TPen::SetStyle,
                   {"psSolid", "psDash", "psDot", "psDashDot", "psDashDotDot", "psClear"}, TPenStyle::psSolid);
            b.Integer("Width", &TPen::Width, &TPen::SetWidth, 1);
        });
    return info;
}
const TClassInfo& TPen::ClassType() const { return StaticClassInfo(); }

void TPen::SetColor(TColor value) {
    if (value == FColor) return;
    FColor = value;
    Changed();
}

void TPen::SetStyle(TPenStyle value) {
    if (value == FStyle) return;
    FStyle = value;
    Changed();
}

void TPen::SetWidth(int value) {
    // A pen is at least one pixel wide, as on the classic platform.
    value = std::max(value, 1);
    if (value == FWidth) return;
    FWidth = value;
    Changed();
}

void TPen::Assign(const TPersistent& source) {
    const auto* pen = dynamic_cast<const TPen*>(&source);
    if (pen == nullptr) {
        TGraphicsObject::Assign(source);
        return;
    }
    if (pen->FColor == FColor && pen->FStyle == FStyle && pen->FWidth == FWidth) return;
    FColor = pen->FColor;
    FStyle = pen->FStyle;
    FWidth = pen->FWidth;
    Changed();
}

// --- Device contexts ------------------------------------------------------------

HDC GetDC(std::nullptr_t) {
    // One shared context: it has no state that a user could change.
    static TDeviceContext screen;
    return &screen;
}

void ReleaseDC(std::nullptr_t, HDC) {}

// --- Drawing helpers ------------------------------------------------------------

namespace {

// Where a canvas's drawing lands: the surface, the offset from canvas to
// surface coordinates and the clip, both logical, and the surface's scale
// with the clip's device pixels. Every primitive works out its logical
// pixels as at scale 1 and converts only where it touches the surface.
struct TTarget {
    TSurface* Surface = nullptr;
    TPoint Origin;
    TRect Clip;
    TDeviceScale Scale;
    TRect DeviceClip;
    explicit operator bool() const { return Surface != nullptr && !DeviceClip.IsEmpty(); }

    TRect ToSurface(TRect r) const {
        OffsetRect(r, Origin.X, Origin.Y);
        return r;
    }
    // Device pixels of a logical rectangle (surface coordinates), within `clip`.
    void Fill(const TRect& logical, const TRect& deviceClip, TColor rgb) const {
        Surface->FillRect(Scale.Edges(logical), deviceClip, rgb);
    }
    // Device pixels of the line pixels x0..x1, y0..y1 (inclusive, logical
    // surface coordinates): LineWidth() thick at every scale.
    void FillLine(long long x0, long long y0, long long x1, long long y1, TColor rgb) const {
        if (Scale.IsOne()) {
            Surface->FillRect(Rect(ClampToInt(x0), ClampToInt(y0), ClampToInt(x1 + 1), ClampToInt(y1 + 1)), DeviceClip,
                              rgb);
            return;
        }
        const auto [left, right] = Scale.LineSpan(ClampToInt(x0), ClampToInt(x1));
        const auto [top, bottom] = Scale.LineSpan(ClampToInt(y0), ClampToInt(y1));
        Surface->FillRect(Rect(left, top, right, bottom), DeviceClip, rgb);
    }
    void PlotLine(long long x, long long y, TColor rgb) const {
        if (Scale.IsOne()) {
            if (x >= DeviceClip.Left && x < DeviceClip.Right && y >= DeviceClip.Top && y < DeviceClip.Bottom) {
                Surface->SetPixel(static_cast<int>(x), static_cast<int>(y), rgb);
            }
            return;
        }
        FillLine(x, y, x, y, rgb);
    }
};

TTarget TargetOf(HDC dc) {
    if (dc == nullptr || dc->Surface() == nullptr) return {};
    TTarget t{dc->Surface(), dc->Origin(), {}, dc->Surface()->Scale(), {}};
    t.Clip = IntersectRect(dc->Clip(), t.Surface->LogicalBounds());
    t.DeviceClip = IntersectRect(t.Scale.Edges(t.Clip), t.Surface->Bounds());
    return t;
}

// On and off lengths of the dotted pen styles, in pixels.
std::span<const int> PenPattern(TPenStyle style) {
    static constexpr int dash[] = {18, 6};
    static constexpr int dot[] = {3, 3};
    static constexpr int dashDot[] = {9, 6, 3, 6};
    static constexpr int dashDotDot[] = {9, 3, 3, 3, 3, 3};
    switch (style) {
        case TPenStyle::psDash: return dash;
        case TPenStyle::psDot: return dot;
        case TPenStyle::psDashDot: return dashDot;
        case TPenStyle::psDashDotDot: return dashDotDot;
        default: return {};
    }
}

bool PatternOn(std::span<const int> pattern, long long position) {
    int total = 0;
    for (int n : pattern) total += n;
    long long p = position % total;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (p < pattern[i]) return i % 2 == 0;
        p -= pattern[i];
    }
    return false;
}

// Wider pens draw as this; more only costs time (every step paints a square).
constexpr int MaxPenWidth = 64;

// Draws the pixels of the segment a -> b (in surface coordinates) that the
// rule "start pixel covered, end point not" gives, stepping along the major
// axis with the minor coordinate rounded. Only the steps whose pixels can
// fall inside the clip are visited, so huge coordinates cost nothing.
// `position` counts pixels along the whole polyline for the pen pattern.
void DrawSegment(const TTarget& target, TPoint a, TPoint b, TColor rgb, int width, std::span<const int> pattern,
                 long long& position) {
    const TRect& clip = target.Clip;
    const long long dx = static_cast<long long>(b.X) - a.X;
    const long long dy = static_cast<long long>(b.Y) - a.Y;
    const long long adx = dx < 0 ? -dx : dx;
    const long long ady = dy < 0 ? -dy : dy;
    const long long steps = std::max(adx, ady);
    if (steps == 0) return;
    width = std::clamp(width, 1, MaxPenWidth);
    const int half = (width - 1) / 2;
    const long long startPosition = position;
    position += steps;

    if ((dx == 0 || dy == 0) && pattern.empty()) {
        // One rectangle: the pixels from a up to, not including, b.
        const long long x0 = dx >= 0 ? a.X : static_cast<long long>(b.X) + 1;
        const long long x1 = dx > 0 ? static_cast<long long>(b.X) - 1 : a.X;
        const long long y0 = dy >= 0 ? a.Y : static_cast<long long>(b.Y) + 1;
        const long long y1 = dy > 0 ? static_cast<long long>(b.Y) - 1 : a.Y;
        target.FillLine(x0 - half, y0 - half, x1 - half + width - 1, y1 - half + width - 1, rgb);
        return;
    }

    const bool xMajor = adx >= ady;
    const long long major0 = xMajor ? a.X : a.Y;
    const long long minor0 = xMajor ? a.Y : a.X;
    const long long majorStep = (xMajor ? dx : dy) < 0 ? -1 : 1;
    const long long minorStep = (xMajor ? dy : dx) < 0 ? -1 : 1;
    const auto minorLen = static_cast<unsigned long long>(xMajor ? ady : adx);
    const auto roundHalf = static_cast<unsigned long long>((steps - 1) / 2);
    const long long lo = (xMajor ? clip.Left : clip.Top) - width;
    const long long hi = (xMajor ? clip.Right : clip.Bottom) + width;
    // Steps i with lo <= major0 + majorStep * i < hi.
    long long first = 0;
    long long last = steps - 1;
    if (majorStep > 0) {
        first = std::max(first, lo - major0);
        last = std::min(last, hi - 1 - major0);
    } else {
        first = std::max(first, major0 - (hi - 1));
        last = std::min(last, major0 - lo);
    }
    for (long long i = first; i <= last; ++i) {
        if (!pattern.empty() && !PatternOn(pattern, startPosition + i)) continue;
        // round(i * minorLen / steps), halves down; both factors are below
        // 2^32, so the sum fits in 64 unsigned bits.
        const auto offset = static_cast<long long>(
            (static_cast<unsigned long long>(i) * minorLen + roundHalf) / static_cast<unsigned long long>(steps));
        const long long major = major0 + majorStep * i;
        const long long minor = minor0 + minorStep * offset;
        const long long x = xMajor ? major : minor;
        const long long y = xMajor ? minor : major;
        if (width == 1) {
            target.PlotLine(x, y, rgb);
        } else {
            target.FillLine(x - half, y - half, x - half + width - 1, y - half + width - 1, rgb);
        }
    }
}

// --- DrawText layout ----------------------------------------------------------

constexpr std::size_t HashMix = 0x9E3779B97F4A7C15u;
constexpr unsigned LayoutFlags = DT_WORDBREAK | DT_SINGLELINE | DT_EXPANDTABS | DT_NOPREFIX | DT_EDITCONTROL;
constexpr std::size_t BlockCacheCapacity = 4096;
constexpr int TabColumns = 8;

struct TLineSegment {
    int X = 0;
    std::shared_ptr<const TTextRun> Run;
};

struct TTextLine {
    int Width = 0;
    std::vector<TLineSegment> Segments;
    std::vector<std::pair<int, int>> Underlines;  // x ranges of prefixed characters
};

struct TTextBlock {
    int Width = 0;
    std::vector<TTextLine> Lines;
};

struct TBlockKey {
    int Face = 0;
    unsigned Format = 0;
    int Width = 0;
    std::string Text;
};
struct TBlockKeyView {
    int Face = 0;
    unsigned Format = 0;
    int Width = 0;
    std::string_view Text;
};
struct TBlockKeyHash {
    using is_transparent = void;
    std::size_t operator()(const TBlockKeyView& k) const {
        const auto extra = (static_cast<std::size_t>(static_cast<unsigned>(k.Face)) << 40) ^
                           (static_cast<std::size_t>(k.Format) << 32) ^ static_cast<unsigned>(k.Width);
        return std::hash<std::string_view>()(k.Text) ^ (extra * HashMix);
    }
    std::size_t operator()(const TBlockKey& k) const { return (*this)(TBlockKeyView{k.Face, k.Format, k.Width, k.Text}); }
};
struct TBlockKeyEqual {
    using is_transparent = void;
    static TBlockKeyView View(const TBlockKey& k) { return {k.Face, k.Format, k.Width, k.Text}; }
    static TBlockKeyView View(const TBlockKeyView& k) { return k; }
    template <class A, class B>
    bool operator()(const A& a, const B& b) const {
        const TBlockKeyView x = View(a);
        const TBlockKeyView y = View(b);
        return x.Face == y.Face && x.Format == y.Format && x.Width == y.Width && x.Text == y.Text;
    }
};

// Removes the prefix ampersands: "&&" stands for '&', '&' before a
// character underlines it, a trailing '&' is dropped. `underlined` gets the
// byte offsets, in the result, of the characters to underline.
std::string StripPrefixes(std::string_view text, std::vector<std::size_t>& underlined) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '&') {
            out += text[i];
            continue;
        }
        if (i + 1 == text.size()) break;
        if (text[i + 1] == '&') {
            out += '&';
            ++i;
        } else {
            underlined.push_back(out.size());
        }
    }
    return out;
}

class TBlockBuilder {
public:
    TBlockBuilder(TTextEngine& engine, int face, unsigned format, int maxWidth)
        : FEngine(engine), FFace(face), FFormat(format), FMaxWidth(maxWidth),
          FTabWidth(TabColumns * engine.Metrics(face).AveCharWidth) {}

    TTextBlock Build(std::string_view raw) {
        TTextBlock block;
        if (raw.empty()) return block;
        const bool single = (FFormat & DT_SINGLELINE) != 0;
        const std::string text = SanitizeUtf8(raw, single ? std::string_view("\0\r\n", 3) : std::string_view("\0", 1));
        std::size_t start = 0;
        while (true) {
            std::size_t end = single ? text.size() : text.find_first_of("\r\n", start);
            if (end == std::string::npos) end = text.size();
            AddParagraph(block, std::string_view(text).substr(start, end - start));
            if (end == text.size()) break;
            start = end + ((text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ? 2 : 1);
        }
        for (const TTextLine& line : block.Lines) block.Width = std::max(block.Width, line.Width);
        return block;
    }

private:
    void AddParagraph(TTextBlock& block, std::string_view paragraph) {
        std::vector<std::size_t> underlined;
        std::string text;
        if ((FFormat & DT_NOPREFIX) != 0)
            text = std::string(paragraph);
        else
            text = StripPrefixes(paragraph, underlined);
        const std::string_view view(text);
        if ((FFormat & DT_WORDBREAK) == 0 || (FFormat & DT_SINGLELINE) != 0) {
            block.Lines.push_back(MakeLine(view, 0, view.size(), underlined));
            return;
        }
        // Greedy breaking: a line takes pieces while it fits; its first
        // piece always, however wide. A piece is a word up to the next
        // space, or, in text with ideographs, up to the next break the text
        // engine allows between them. The spaces at a break belong to
        // neither line; at a break between ideographs the next line starts
        // right there.
        std::vector<bool> breakable;
        const std::vector<std::size_t> breaks = FEngine.IdeographicBreaks(FFace, view);
        if (!breaks.empty()) {
            breakable.assign(view.size() + 1, false);
            for (std::size_t b : breaks) breakable[b] = true;
        }
        // The ends of the pieces, in order; every line ends at one of them.
        // A line is measured only at a few of its candidate ends: 1, 2, 4,
        // ... pieces further while they fit, then by halving the gap to the
        // first end that does not. That is the line that adding piece by
        // piece gives, as long as a longer prefix of a line is never
        // narrower than a shorter one, and it shapes a line of n pieces
        // O(log n) times, not n times (each ideograph is a piece: a long
        // line of them would cost the square of its length).
        std::vector<std::size_t> ends;
        std::size_t e = 0;
        do {
            e = PieceEnd(view, e, breakable);
            ends.push_back(e);
        } while (e < view.size());
        std::size_t pos = 0;
        std::size_t first = 0;  // the index in `ends` of the line's first piece
        do {
            const std::size_t lineStart = pos;
            auto fits = [&](std::size_t i) {
                return LineWidth(view.substr(lineStart, ends[i] - lineStart)) <= FMaxWidth;
            };
            std::size_t fit = first;         // the line takes its first piece, however wide
            std::size_t over = ends.size();  // the first end known not to fit
            for (std::size_t step = 1; fit + step < over; step *= 2) {
                if (!fits(fit + step)) {
                    over = fit + step;
                    break;
                }
                fit += step;
            }
            while (over - fit > 1) {
                const std::size_t mid = fit + (over - fit) / 2;
                (fits(mid) ? fit : over) = mid;
            }
            // A word too wide for a line of its own is cut, and the rest of
            // it begins the next line.
            if (fit == first && BreaksWords() && !fits(fit)) {
                pos = lineStart + FittingStart(view.substr(lineStart, ends[fit] - lineStart));
                if (pos < ends[fit]) {
                    block.Lines.push_back(MakeLine(view, lineStart, pos, underlined));
                    continue;
                }
            }
            block.Lines.push_back(MakeLine(view, lineStart, ends[fit], underlined));
            pos = ends[fit];
            first = fit + 1;
            while (pos < view.size() && view[pos] == ' ') ++pos;
        } while (pos < view.size());
    }

    // The end of the piece after `pos`: spaces, then everything up to the
    // next space or the next break between ideographs.
    static std::size_t PieceEnd(std::string_view s, std::size_t pos, const std::vector<bool>& breakable) {
        while (pos < s.size() && s[pos] == ' ') ++pos;
        while (pos < s.size() && s[pos] != ' ') {
            ++pos;
            if (!breakable.empty() && breakable[pos]) break;
        }
        return pos;
    }

    bool BreaksWords() const { return (FFormat & DT_EDITCONTROL) != 0; }

    // The longest start of `word` that ends between two graphemes and fits
    // the line; the first grapheme when none does.
    std::size_t FittingStart(std::string_view word) {
        const std::vector<TCaretStop>& stops = FEngine.CaretStops(*FEngine.Run(FFace, word));
        if (stops.size() < 3) return word.size();  // one grapheme: nothing to cut
        // stops[fit] fits (or is the first grapheme's end), stops[over] does not.
        std::size_t fit = 1;
        std::size_t over = stops.size() - 1;
        while (over - fit > 1) {
            const std::size_t mid = fit + (over - fit) / 2;
            (LineWidth(word.substr(0, stops[mid].Index)) <= FMaxWidth ? fit : over) = mid;
        }
        return stops[fit].Index;
    }

    // Saturated, as the sums of widths along a line are.
    int NextTabStop(int x) const {
        return FTabWidth > 0 ? ClampToInt((static_cast<long long>(x) / FTabWidth + 1) * FTabWidth) : x;
    }
    bool ExpandTabs() const { return (FFormat & DT_EXPANDTABS) != 0; }

    int LineWidth(std::string_view s) {
        if (!ExpandTabs()) return FEngine.TextWidth(FFace, s);
        int x = 0;
        std::size_t start = 0;
        while (true) {
            const std::size_t tab = s.find('\t', start);
            const std::size_t end = tab == std::string_view::npos ? s.size() : tab;
            if (end > start) x = SatAdd(x, FEngine.TextWidth(FFace, s.substr(start, end - start)));
            if (tab == std::string_view::npos) return x;
            x = NextTabStop(x);
            start = tab + 1;
        }
    }

    TTextLine MakeLine(std::string_view text, std::size_t from, std::size_t to,
                       const std::vector<std::size_t>& underlined) {
        TTextLine line;
        const std::string_view s = text.substr(from, to - from);
        std::vector<std::size_t> starts;
        int x = 0;
        std::size_t start = 0;
        while (true) {
            const std::size_t tab = ExpandTabs() ? s.find('\t', start) : std::string_view::npos;
            const std::size_t end = tab == std::string_view::npos ? s.size() : tab;
            if (end > start) {
                auto run = FEngine.Run(FFace, s.substr(start, end - start));
                line.Segments.push_back({x, run});
                starts.push_back(start);
                x = SatAdd(x, run->Width());
            }
            if (tab == std::string_view::npos) break;
            x = NextTabStop(x);
            start = tab + 1;
        }
        line.Width = x;
        for (std::size_t u : underlined) {
            if (u < from || u >= to) continue;
            const std::size_t offset = u - from;
            for (std::size_t i = 0; i < line.Segments.size(); ++i) {
                const TTextRun& run = *line.Segments[i].Run;
                if (offset < starts[i] || offset >= starts[i] + run.Text().size()) continue;
                auto [a, b] = FEngine.CharSpan(run, offset - starts[i]);
                line.Underlines.emplace_back(SatAdd(line.Segments[i].X, a), SatAdd(line.Segments[i].X, b));
            }
        }
        return line;
    }

    TTextEngine& FEngine;
    int FFace;
    unsigned FFormat;
    int FMaxWidth;
    int FTabWidth;
};

const TTextBlock& LayoutText(int face, std::string_view text, unsigned format, int width) {
    static TBoundedCache<TBlockKey, TTextBlock, TBlockKeyHash, TBlockKeyEqual> cache(BlockCacheCapacity);
    format &= LayoutFlags;
    if ((format & DT_WORDBREAK) == 0 || (format & DT_SINGLELINE) != 0) width = 0;
    if (const TTextBlock* found = cache.Find(TBlockKeyView{face, format, width, text})) return *found;
    TTextBlock block = TBlockBuilder(TTextEngine::Instance(), face, format, width).Build(text);
    return cache.Insert(TBlockKey{face, format, width, std::string(text)}, std::move(block));
}

// Blends a run whose line starts at logical (x, y); `deviceClip` in device
// pixels. The mask is rendered at the surface's scale, so text is as sharp
// as the device allows.
void DrawRun(TTextEngine& engine, const TTarget& target, const TRect& deviceClip, const TTextRun& run, int x, int y,
             TColor rgb) {
    const long long dx = target.Scale.Edge(x);
    const long long dy = target.Scale.Edge(y);
    // What of the line can be seen, from its top-left corner: a huge text
    // is rendered only there.
    const TRect window = Rect(ClampToInt(deviceClip.Left - dx), ClampToInt(deviceClip.Top - dy),
                              ClampToInt(deviceClip.Right - dx), ClampToInt(deviceClip.Bottom - dy));
    const TGlyphMask& mask = engine.Mask(run, target.Scale, &window);
    if (mask.Width == 0) return;
    target.Surface->BlendMask(ClampToInt(dx + mask.X), ClampToInt(dy + mask.Y), mask.Alpha.data(), mask.Width,
                              mask.Height, mask.Width, deviceClip, rgb);
}

}  // namespace

// --- TCanvas --------------------------------------------------------------------

TCanvas::TCanvas()
    : FFont(std::make_unique<TFont>()), FBrush(std::make_unique<TBrush>()), FPen(std::make_unique<TPen>()) {}

TCanvas::~TCanvas() = default;

const TClassInfo& TCanvas::StaticClassInfo() {
    static const TClassInfo info =
        TClassInfo::Of<TCanvas>("TCanvas", &TPersistent::StaticClassInfo(), [](TClassBuilder<TCanvas>& b) {
            b.Object("Brush", &TCanvas::Brush);
            b.Object("Font", &TCanvas::Font);
            b.Object("Pen", &TCanvas::Pen);
        });
    return info;
}
const TClassInfo& TCanvas::ClassType() const { return StaticClassInfo(); }

void TCanvas::FillRect(const TRect& rect) {
    const TTarget t = TargetOf(FHandle);
    if (!t || FBrush->Style() == TBrushStyle::bsClear) return;
    t.Fill(t.ToSurface(rect), t.DeviceClip, ColorToRGB(FBrush->Color()));
}

void TCanvas::Polyline(std::initializer_list<TPoint> points) {
    Polyline(std::span<const TPoint>(points.begin(), points.size()));
}

void TCanvas::Polyline(std::span<const TPoint> points) {
    const TTarget t = TargetOf(FHandle);
    if (!t || FPen->Style() == TPenStyle::psClear) return;
    const TColor rgb = ColorToRGB(FPen->Color());
    const int width = FPen->Width();
    const auto pattern = width == 1 ? PenPattern(FPen->Style()) : std::span<const int>();
    long long position = 0;
    for (std::size_t i = 1; i < points.size(); ++i) {
        const TPoint a{SatAdd(points[i - 1].X, t.Origin.X), SatAdd(points[i - 1].Y, t.Origin.Y)};
        const TPoint b{SatAdd(points[i].X, t.Origin.X), SatAdd(points[i].Y, t.Origin.Y)};
        DrawSegment(t, a, b, rgb, width, pattern, position);
    }
}

void TCanvas::MoveTo(int x, int y) { FPenPos = {x, y}; }

void TCanvas::LineTo(int x, int y) {
    Polyline({FPenPos, TPoint{x, y}});
    FPenPos = {x, y};
}

TSize TCanvas::TextExtent(std::string_view text) const {
    TTextEngine& engine = TTextEngine::Instance();
    const int face = engine.FaceOf(FFont->FaceRequest());
    return {engine.TextWidth(face, text), engine.Metrics(face).Height};
}

void TCanvas::TextOut(int x, int y, std::string_view text) {
    const TTarget t = TargetOf(FHandle);
    if (!t) return;
    TTextEngine& engine = TTextEngine::Instance();
    const int face = engine.FaceOf(FFont->FaceRequest());
    const auto run = engine.Run(face, text);
    const TRect cell = t.ToSurface(Bounds(x, y, run->Width(), engine.Metrics(face).Height));
    if (FBrush->Style() != TBrushStyle::bsClear) t.Fill(cell, t.DeviceClip, ColorToRGB(FBrush->Color()));
    DrawRun(engine, t, t.DeviceClip, *run, cell.Left, cell.Top, ColorToRGB(FFont->Color()));
}

void TCanvas::DrawEditLine(int x, int y, const TEditLine& line) {
    const TTarget t = TargetOf(FHandle);
    if (!t) return;
    TTextEngine& engine = TTextEngine::Instance();
    const long long left = static_cast<long long>(t.Origin.X) + x;
    const int top = SatAdd(t.Origin.Y, y);
    const TColor rgb = ColorToRGB(FFont->Color());
    // A glyph's ink may reach beyond its advance; a line's height is ample.
    const long long margin = line.Height();
    line.VisitPieces(t.Clip.Left - left - margin, t.Clip.Right - left + margin,
                     [&](const TTextRun& run, long long at) {
                         DrawRun(engine, t, t.DeviceClip, run, ClampToInt(left + at), top, rgb);
                     });
}

int TCanvas::DrawText(std::string_view text, TRect& rect, unsigned format) {
    TTextEngine& engine = TTextEngine::Instance();
    const int face = engine.FaceOf(FFont->FaceRequest());
    const TFaceMetrics& metrics = engine.Metrics(face);
    const TTextBlock& block = LayoutText(face, text, format, rect.Width());
    const int lineHeight = metrics.Height;
    const int height = ClampToInt(static_cast<long long>(block.Lines.size()) * lineHeight);
    if ((format & DT_CALCRECT) != 0) {
        rect.Right = SatAdd(rect.Left, block.Width);
        rect.Bottom = SatAdd(rect.Top, height);
        return height;
    }
    const TTarget t = TargetOf(FHandle);
    if (!t) return height;
    const TRect area = t.ToSurface(rect);
    const TRect clip = IntersectRect(area, t.Clip);
    if (clip.IsEmpty()) return height;
    const TRect deviceClip = IntersectRect(t.Scale.Edges(clip), t.DeviceClip);

    long long y = area.Top;
    if ((format & DT_SINGLELINE) != 0) {
        if ((format & DT_VCENTER) != 0)
            y += (HeightOf(area) - lineHeight) / 2;
        else if ((format & DT_BOTTOM) != 0)
            y = static_cast<long long>(area.Bottom) - lineHeight;
    }
    const TColor textColor = ColorToRGB(FFont->Color());
    const bool opaque = FBrush->Style() != TBrushStyle::bsClear;
    const TColor back = ColorToRGB(FBrush->Color());
    for (const TTextLine& line : block.Lines) {
        long long x = area.Left;
        if ((format & DT_CENTER) != 0)
            x += (WidthOf(area) - line.Width) / 2;
        else if ((format & DT_RIGHT) != 0)
            x = static_cast<long long>(area.Right) - line.Width;
        const int lx = ClampToInt(x);
        const int ly = ClampToInt(y);
        if (opaque) t.Fill(Rect(lx, ly, ClampToInt(x + line.Width), ClampToInt(y + lineHeight)), deviceClip, back);
        for (const TLineSegment& seg : line.Segments) {
            DrawRun(engine, t, deviceClip, *seg.Run, ClampToInt(x + seg.X), ly, textColor);
        }
        // An underline is a line: its rows as thick as any line's, its
        // length by the edges of the characters.
        const long long underlineTop = y + metrics.Ascent + metrics.UnderlineOffset;
        const auto [rowsTop, rowsBottom] =
            t.Scale.LineSpan(ClampToInt(underlineTop), ClampToInt(underlineTop + metrics.UnderlineThickness - 1));
        for (auto [a, b] : line.Underlines) {
            t.Surface->FillRect(
                Rect(t.Scale.Edge(ClampToInt(x + a)), rowsTop, t.Scale.Edge(ClampToInt(x + b)), rowsBottom), deviceClip,
                textColor);
        }
        y += lineHeight;
        if (y >= clip.Bottom) break;
    }
    return height;
}

void TCanvas::DrawFocusRect(const TRect& rect) {
    const TTarget t = TargetOf(FHandle);
    if (!t || rect.IsEmpty()) return;
    const TRect r = t.ToSurface(rect);
    const TColor rgb = ColorToRGB(FBrush->Color());
    // Dots where (x - left) + (y - top) is even, so the top-left corner is
    // always one; every outline pixel is visited once, even in a rectangle
    // one pixel wide or high, so a second call restores the picture. A dot
    // is a line pixel: LineWidth() device pixels square.
    auto dot = [&](long long x, long long y) {
        if (((x - r.Left) + (y - r.Top)) % 2 != 0) return;
        if (t.Scale.IsOne()) {
            t.Surface->XorPixel(static_cast<int>(x), static_cast<int>(y), t.DeviceClip, rgb);
            return;
        }
        const auto [left, right] = t.Scale.LineSpan(static_cast<int>(x), static_cast<int>(x));
        const auto [top, bottom] = t.Scale.LineSpan(static_cast<int>(y), static_cast<int>(y));
        for (int dy = top; dy < bottom; ++dy) {
            for (int dx = left; dx < right; ++dx) t.Surface->XorPixel(dx, dy, t.DeviceClip, rgb);
        }
    };
    const long long left = std::max<long long>(r.Left, t.Clip.Left);
    const long long right = std::min<long long>(r.Right, t.Clip.Right);
    for (long long x = left; x < right; ++x) {
        dot(x, r.Top);
        if (r.Bottom - 1 > r.Top) dot(x, r.Bottom - 1);
    }
    const long long top = std::max<long long>(static_cast<long long>(r.Top) + 1, t.Clip.Top);
    const long long bottom = std::min<long long>(static_cast<long long>(r.Bottom) - 1, t.Clip.Bottom);
    for (long long y = top; y < bottom; ++y) {
        dot(r.Left, y);
        if (r.Right - 1 > r.Left) dot(r.Right - 1, y);
    }
}

// The first device pixel of the logical pixel's cell: what a fill or a line
// over that pixel painted.
TColor TCanvas::Pixels(int x, int y) const {
    const TTarget t = TargetOf(FHandle);
    if (!t) return CLR_INVALID;
    const long long sx = static_cast<long long>(x) + t.Origin.X;
    const long long sy = static_cast<long long>(y) + t.Origin.Y;
    if (sx < t.Clip.Left || sx >= t.Clip.Right || sy < t.Clip.Top || sy >= t.Clip.Bottom) return CLR_INVALID;
    return t.Surface->Pixel(t.Scale.Edge(static_cast<int>(sx)), t.Scale.Edge(static_cast<int>(sy)));
}

// --- Frame3D --------------------------------------------------------------------

void Frame3D(TCanvas& canvas, TRect& rect, TColor topColor, TColor bottomColor, int width) {
    TPen& pen = *canvas.Pen();
    pen.SetWidth(1);
    rect.Right = SatSub(rect.Right, 1);
    rect.Bottom = SatSub(rect.Bottom, 1);
    for (int i = 0; i < width; ++i) {
        pen.SetColor(topColor);
        canvas.Polyline({{rect.Left, rect.Bottom}, {rect.Left, rect.Top}, {rect.Right, rect.Top}});
        pen.SetColor(bottomColor);
        canvas.Polyline({{rect.Right, rect.Top},
                         {rect.Right, rect.Bottom},
                         {SatSub(rect.Left, 1), rect.Bottom}});
        InflateRect(rect, -1, -1);
    }
    rect.Right = SatAdd(rect.Right, 1);
    rect.Bottom = SatAdd(rect.Bottom, 1);
}

}  // namespace pickchar
