#include "platform/graphics/TextEngine.h"

#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <hb-ot.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-font.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/graphics/BoundedCache.h"
#include "platform/graphics/FontMap.h"

namespace pickchar {

namespace {

constexpr std::size_t HashMix = 0x9E3779B97F4A7C15u;

// Measured texts kept; each holds a few hundred bytes, a rendered one its mask too.
constexpr std::size_t RunCacheCapacity = 8192;
// Clamp for absurd font heights and mask sizes, which would only exhaust memory.
constexpr int MaxEmPixels = 2048;
constexpr int MaxMaskSide = 16384;
// TFont.Height 0 means "the default height".
constexpr int DefaultEmPixels = 11;
constexpr double Resolution = 96.0;

// Rounds Pango units to the nearest pixel (PANGO_PIXELS without its cast).
// Positions along a line are summed in 64 bits, which a line of more than
// 2^31 units (about two million pixels) needs; the pixels saturate.
constexpr int Pixels(long long units) { return ClampToInt((units + PANGO_SCALE / 2) >> 10); }
// Whole pixels at or above Pango units, as hinted metrics round extents.
constexpr int CeilPixels(long long units) { return ClampToInt((units + PANGO_SCALE - 1) >> 10); }
// Whole pixels at or below Pango units.
constexpr int FloorPixels(long long units) { return ClampToInt(units >> 10); }

// Pango sums the widths and positions of one glyph string in int, in
// units of 1/1024 pixel, so a piece of a line wider than about two million
// pixels would wrap inside it. A wider item is shaped whole and its glyphs
// cut into pieces at cluster starts, each piece at most this wide but for
// a single cluster wider still.
constexpr long long MaxPieceUnits = 1LL << 30;

const char* LanguageFor(TFontCharset charset) {
    switch (charset) {
        case SHIFTJIS_CHARSET: return "ja";
        case HANGEUL_CHARSET:
        case JOHAB_CHARSET: return "ko";
        case GB2312_CHARSET: return "zh-cn";
        case CHINESEBIG5_CHARSET: return "zh-tw";
        case GREEK_CHARSET: return "el";
        case TURKISH_CHARSET: return "tr";
        case VIETNAMESE_CHARSET: return "vi";
        case HEBREW_CHARSET: return "he";
        case ARABIC_CHARSET: return "ar";
        case BALTIC_CHARSET: return "lt";
        case RUSSIAN_CHARSET: return "ru";
        case THAI_CHARSET: return "th";
        case EASTEUROPE_CHARSET: return "pl";
        default: return "en";
    }
}

bool IsEastAsian(TFontCharset charset) {
    return charset == SHIFTJIS_CHARSET || charset == HANGEUL_CHARSET || charset == JOHAB_CHARSET ||
           charset == GB2312_CHARSET || charset == CHINESEBIG5_CHARSET;
}

// What follows the font's own name in the family list. Fontconfig tries
// these before anything the locale would add, so the same text gets the
// same fonts under every locale.
const char* FallbackFamilies(TFontCharset charset, TFontPitch pitch) {
    const bool eastAsian = IsEastAsian(charset);
    switch (pitch) {
        case TFontPitch::fpFixed: return eastAsian ? "IPAGothic,DejaVu Sans Mono" : "DejaVu Sans Mono,IPAGothic";
        case TFontPitch::fpVariable: return eastAsian ? "IPAPGothic,DejaVu Sans" : "DejaVu Sans,IPAPGothic";
        case TFontPitch::fpDefault: break;
    }
    return eastAsian ? "IPAGothic,DejaVu Sans" : "DejaVu Sans,IPAGothic";
}

struct TFaceKey {
    std::string Name;
    int Height = 0;
    std::uint8_t Style = 0;
    TFontCharset Charset = 0;
    TFontPitch Pitch = TFontPitch::fpDefault;
    friend bool operator==(const TFaceKey&, const TFaceKey&) = default;
};

bool Matches(const TFaceKey& key, const TFaceRequest& font) {
    return key.Height == font.Height && key.Style == font.Style.ToBits() && key.Charset == font.Charset &&
           key.Pitch == font.Pitch && key.Name == font.Name;
}

struct TFaceKeyHash {
    std::size_t operator()(const TFaceKey& k) const {
        std::size_t h = std::hash<std::string>()(k.Name);
        const auto extra = (static_cast<std::size_t>(static_cast<unsigned>(k.Height)) << 24) ^
                           (static_cast<std::size_t>(k.Style) << 16) ^ (static_cast<std::size_t>(k.Charset) << 8) ^
                           static_cast<std::size_t>(k.Pitch);
        return h ^ (extra * HashMix);
    }
};

// A run is found by face and the text as the caller gave it.
struct TRunKey {
    int Face = 0;
    std::string Text;
};
struct TRunKeyView {
    int Face = 0;
    std::string_view Text;
};
struct TRunKeyHash {
    using is_transparent = void;
    std::size_t operator()(const TRunKeyView& k) const {
        return std::hash<std::string_view>()(k.Text) ^ (static_cast<std::size_t>(static_cast<unsigned>(k.Face)) * HashMix);
    }
    std::size_t operator()(const TRunKey& k) const { return (*this)(TRunKeyView{k.Face, k.Text}); }
};
struct TRunKeyEqual {
    using is_transparent = void;
    static TRunKeyView View(const TRunKey& k) { return {k.Face, k.Text}; }
    static TRunKeyView View(const TRunKeyView& k) { return k; }
    template <class A, class B>
    bool operator()(const A& a, const B& b) const {
        const TRunKeyView x = View(a);
        const TRunKeyView y = View(b);
        return x.Face == y.Face && x.Text == y.Text;
    }
};

// Where a face draws its underline and strike-out, in Pango units: the top
// edge's distance above the baseline (negative below it), and thickness.
struct TDecorations {
    int UnderlinePosition = -PANGO_SCALE;
    int UnderlineThickness = PANGO_SCALE;
    int StrikePosition = 0;
    int StrikeThickness = PANGO_SCALE;
};

struct TFace {
    TFaceKey Key;
    PangoContext* Context = nullptr;  // the engine's, for the face's language
    PangoFontDescription* Description = nullptr;
    // The description as an attribute over any text: how a text is itemized
    // in this face without touching the shared context.
    PangoAttrList* Attributes = nullptr;
    // The first font of the face's font set, which the metrics come from.
    PangoFont* Primary = nullptr;
    // The characters of Primary, where a text that Primary draws whole is
    // itemized within the face's own font set (FontMap.h): Primary was
    // chosen for one of the face's families and has the space that a text
    // of spaces takes. Null otherwise; Primary's pattern owns it.
    const FcCharSet* OwnFontSet = nullptr;
    TFaceMetrics Metrics;
    TDecorations Lines;
    bool Underline = false;
    bool StrikeOut = false;

    TFace() = default;
    TFace(const TFace&) = delete;
    TFace& operator=(const TFace&) = delete;
    ~TFace() {
        if (Primary != nullptr) g_object_unref(Primary);
        if (Attributes != nullptr) pango_attr_list_unref(Attributes);
        if (Description != nullptr) pango_font_description_free(Description);
    }
};

std::size_t Utf8SequenceLength(std::string_view s, std::size_t i) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    std::size_t len = 0;
    unsigned min = 0;
    unsigned cp = 0;
    if (b0 < 0x80) return 1;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        len = 2;
        cp = b0 & 0x1Fu;
        min = 0x80;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        len = 3;
        cp = b0 & 0x0Fu;
        min = 0x800;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        len = 4;
        cp = b0 & 0x07u;
        min = 0x10000;
    } else {
        return 0;
    }
    if (i + len > s.size()) return 0;
    for (std::size_t k = 1; k < len; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0u) != 0x80u) return 0;
        cp = (cp << 6) | (b & 0x3Fu);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    // Pango would start a new line at these; a one-line text shows them as
    // unknown characters instead.
    if (cp == 0x85 || cp == 0x2028 || cp == 0x2029) return 0;
    return len;
}

// Fontconfig names a face in the user's language first ("IPAゴシック"
// under a Japanese locale); diagnostics want the same name everywhere.
std::string EnglishFamily(const char* family) {
    std::string result = family;
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_FAMILYLANG, static_cast<char*>(nullptr));
    FcFontSet* fonts = FcFontList(nullptr, pattern, objects);
    if (fonts != nullptr && fonts->nfont > 0) {
        FcChar8* name = nullptr;
        FcChar8* lang = nullptr;
        for (int i = 0; FcPatternGetString(fonts->fonts[0], FC_FAMILY, i, &name) == FcResultMatch; ++i) {
            if (FcPatternGetString(fonts->fonts[0], FC_FAMILYLANG, i, &lang) == FcResultMatch &&
                std::strcmp(reinterpret_cast<const char*>(lang), "en") == 0) {
                result = reinterpret_cast<const char*>(name);
                break;
            }
        }
    }
    if (fonts != nullptr) FcFontSetDestroy(fonts);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    return result;
}

}  // namespace

std::string SameLengthText(std::string_view text) {
    std::string out(text);
    for (std::size_t i = 0; i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        if (b < 0x80) {
            if (b < 0x20 || b == 0x7F) out[i] = ' ';
            ++i;
            continue;
        }
        if (const std::size_t len = Utf8SequenceLength(text, i); len != 0) {
            i += len;
        } else if (text.substr(i, 2) == "\xC2\x85") {
            out.replace(i, 2, "\xC2\xA0");
            i += 2;
        } else if (text.substr(i, 3) == "\xE2\x80\xA8" || text.substr(i, 3) == "\xE2\x80\xA9") {
            out.replace(i, 3, "\xEF\xBF\xBD");
            i += 3;
        } else {
            out[i++] = '?';
        }
    }
    return out;
}

std::string SanitizeUtf8(std::string_view text, std::string_view drop) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        if (drop.find(text[i]) != std::string_view::npos) {
            ++i;
            continue;
        }
        const std::size_t len = Utf8SequenceLength(text, i);
        if (len == 0) {
            out += "\xEF\xBF\xBD";
            ++i;
        } else {
            out.append(text.substr(i, len));
            i += len;
        }
    }
    return out;
}

const std::vector<TFontSubstitute>& TTextEngine::Substitutes() {
    static const std::vector<TFontSubstitute> table = {
        {"MS Sans Serif", "DejaVu Sans"},
        {"MS Shell Dlg", "DejaVu Sans"},
        {"MS Shell Dlg 2", "DejaVu Sans"},
        {"MS Serif", "DejaVu Serif"},
        {"\xEF\xBC\xAD\xEF\xBC\xB3 \xE3\x82\xB4\xE3\x82\xB7\xE3\x83\x83\xE3\x82\xAF", "IPAGothic"},  // ＭＳ ゴシック
        {"MS Gothic", "IPAGothic"},
        {"\xEF\xBC\xAD\xEF\xBC\xB3 \xEF\xBC\xB0\xE3\x82\xB4\xE3\x82\xB7\xE3\x83\x83\xE3\x82\xAF",
         "IPAPGothic"},  // ＭＳ Ｐゴシック
        {"MS PGothic", "IPAPGothic"},
        {"MS UI Gothic", "IPAPGothic"},
        {"\xEF\xBC\xAD\xEF\xBC\xB3 \xE6\x98\x8E\xE6\x9C\x9D", "IPAMincho"},  // ＭＳ 明朝
        {"MS Mincho", "IPAMincho"},
        {"\xEF\xBC\xAD\xEF\xBC\xB3 \xEF\xBC\xB0\xE6\x98\x8E\xE6\x9C\x9D", "IPAPMincho"},  // ＭＳ Ｐ明朝
        {"MS PMincho", "IPAPMincho"},
    };
    return table;
}

// A one-line text itemized and shaped straight with Pango, without a
// PangoLayout: a layout asks every font it lays out for its metrics, and
// Pango computes those by laying out the language's sample text, which on
// a program's start costs more than the texts themselves. The pieces, the
// widths and the baseline are what a single-paragraph layout without a
// width would hold, so measuring and drawing give the same pixels.
struct TShapedLine {
    struct TPiece {
        PangoItem* Item = nullptr;
        PangoGlyphString* Glyphs = nullptr;
        long long X = 0;  // Pango units from the start of the line
        int YOffset = 0;  // Pango units the piece's baseline is raised by
    };
    std::vector<TPiece> Pieces;  // left to right
    long long Width = 0;         // logical, Pango units
    // Where the cursor can stand, by character; made for the first CharSpan
    // or CaretStops.
    mutable std::vector<PangoLogAttr> LogAttrs;
    mutable std::vector<TCaretStop> Stops;  // made for the first CaretStops

    TShapedLine() = default;
    TShapedLine(const TShapedLine&) = delete;
    TShapedLine& operator=(const TShapedLine&) = delete;
    ~TShapedLine() {
        for (const TPiece& p : Pieces) {
            pango_glyph_string_free(p.Glyphs);
            pango_item_free(p.Item);
        }
    }
};

namespace {

// A rectangle along a whole line, which int need not hold.
struct TWideRect {
    long long X = 0;
    long long Y = 0;
    long long Width = 0;
    long long Height = 0;
};

TWideRect Widen(const PangoRectangle& r) { return {r.x, r.y, r.width, r.height}; }

// Union of two rectangles, an empty one counting as none, as a layout
// joins the ink of its runs.
void AddRect(TWideRect& to, const TWideRect& r) {
    if (r.Width == 0 || r.Height == 0) return;
    if (to.Width == 0 || to.Height == 0) {
        to = r;
        return;
    }
    const long long left = std::min(to.X, r.X);
    const long long top = std::min(to.Y, r.Y);
    const long long right = std::max(to.X + to.Width, r.X + r.Width);
    const long long bottom = std::max(to.Y + to.Height, r.Y + r.Height);
    to = TWideRect{left, top, right - left, bottom - top};
}

// The whole pixels that cover a rectangle in Pango units, as
// pango_extents_to_pixels gives them for ink.
TWideRect ToPixels(const TWideRect& r) {
    const long long left = FloorPixels(r.X);
    const long long top = FloorPixels(r.Y);
    return {left, top, CeilPixels(r.X + r.Width) - left, CeilPixels(r.Y + r.Height) - top};
}

// A line whose pieces come from fonts of different scripts puts them on
// the baseline of the first piece's script, as a layout does: a line that
// starts with Japanese aligns the Latin fallback's ideographic baseline
// with that of the Japanese font, one that starts with Latin the roman
// baselines, which every font has at its origin.
class TBaselineAligner {
public:
    int OffsetOf(const PangoItem& item) {
        if (item.analysis.font == nullptr) return 0;
        hb_font_t* font = pango_font_get_hb_font(item.analysis.font);
        const auto script =
            static_cast<hb_script_t>(g_unicode_script_to_iso15924(static_cast<GUnicodeScript>(item.analysis.script)));
        // A PangoLanguage is its tag's string (pango_language_to_string is that cast, as a macro).
        hb_language_t language =
            hb_language_from_string(reinterpret_cast<const char*>(item.analysis.language), -1);
        std::array<hb_tag_t, HB_OT_MAX_TAGS_PER_SCRIPT> scriptTags{};
        std::array<hb_tag_t, HB_OT_MAX_TAGS_PER_LANGUAGE> languageTags{};
        unsigned scriptCount = HB_OT_MAX_TAGS_PER_SCRIPT;
        unsigned languageCount = HB_OT_MAX_TAGS_PER_LANGUAGE;
        hb_ot_tags_from_script_and_language(script, language, &scriptCount, scriptTags.data(), &languageCount,
                                            languageTags.data());
        const bool centered = (item.analysis.flags & PANGO_ANALYSIS_FLAG_CENTERED_BASELINE) != 0;
        if (FTag == 0) {
            FTag = centered ? HB_OT_LAYOUT_BASELINE_TAG_IDEO_EMBOX_CENTRAL
                            : hb_ot_layout_get_horizontal_baseline_tag_for_script(script);
        }
        const hb_tag_t scriptTag = scriptCount > 0 ? scriptTags[scriptCount - 1] : HB_OT_TAG_DEFAULT_SCRIPT;
        const hb_tag_t languageTag = languageCount > 0 ? languageTags[languageCount - 1] : HB_TAG_NONE;
        hb_position_t baseline = 0;
        hb_ot_layout_get_baseline_with_fallback(font, FTag, centered ? HB_DIRECTION_TTB : HB_DIRECTION_LTR, scriptTag,
                                                languageTag, &baseline);
        if (!FFirst) {
            FFirst = baseline;
            return 0;
        }
        return *FFirst - baseline;
    }

private:
    hb_ot_layout_baseline_tag_t FTag = static_cast<hb_ot_layout_baseline_tag_t>(0);
    std::optional<hb_position_t> FFirst;
};

// The line's baseline below its top: the highest logical ascent of its
// pieces, in Pango units. Only drawing needs it; it asks the fonts for
// their extents, which opens their faces for rendering, and so a text that
// is only measured (a control sizing itself with a font it never draws in)
// never opens its font's face.
int BaselineOf(const TShapedLine& line) {
    int baseline = 0;
    for (const TShapedLine::TPiece& p : line.Pieces) {
        // Every glyph of a font has the font's logical ascent, except the
        // boxes drawn for characters no font has; a real glyph's extents
        // would load and hint its outline.
        bool unknown = false;
        for (int g = 0; g < p.Glyphs->num_glyphs; ++g) {
            unknown |= (p.Glyphs->glyphs[g].glyph & PANGO_GLYPH_UNKNOWN_FLAG) != 0;
        }
        PangoRectangle extent{};
        if (unknown)
            pango_glyph_string_extents(p.Glyphs, p.Item->analysis.font, nullptr, &extent);
        else
            pango_font_get_glyph_extents(p.Item->analysis.font, PANGO_GLYPH_EMPTY, nullptr, &extent);
        baseline = std::max(baseline, p.YOffset - extent.y);
    }
    return baseline;
}

// The ink of the line's glyphs in Pango units, y from the line's top
// (whose baseline lies `baselineUnits` below it).
TWideRect InkOf(const TShapedLine& line, int baselineUnits) {
    TWideRect ink{};
    for (const TShapedLine::TPiece& p : line.Pieces) {
        PangoRectangle r{};
        pango_glyph_string_extents(p.Glyphs, p.Item->analysis.font, &r, nullptr);
        TWideRect wide = Widen(r);
        wide.X += p.X;
        wide.Y += baselineUnits - p.YOffset;
        AddRect(ink, wide);
    }
    return ink;
}

// A character and the marks that combine with it are one place for the
// cursor, as they are for a layout: the line's attributes, one entry per
// character of `text` (the line's) and one for the end, made once.
const std::vector<PangoLogAttr>& LogAttrsOf(const TShapedLine& line, const std::string& text,
                                            PangoLanguage* language) {
    if (line.LogAttrs.empty()) {
        const int length = static_cast<int>(std::min<std::size_t>(text.size(), INT_MAX));
        line.LogAttrs.resize(static_cast<std::size_t>(g_utf8_strlen(text.data(), length)) + 1);
        pango_get_log_attrs(text.data(), length, -1, language, line.LogAttrs.data(),
                            static_cast<int>(line.LogAttrs.size()));
    }
    return line.LogAttrs;
}

long long WidthOf(const PangoGlyphString& glyphs) {
    long long width = 0;
    for (int g = 0; g < glyphs.num_glyphs; ++g) width += glyphs.glyphs[g].geometry.width;
    return width;
}

// The glyphs [first, last) of a shaped item, with the part of the item
// they stand for: in logical order the clusters from the one of `first`
// (right to left, of last - 1) to the next one's start.
TShapedLine::TPiece CutPiece(const std::string& text, const PangoItem& item, const PangoGlyphString& glyphs, int first,
                             int last) {
    const bool rtl = (item.analysis.level % 2) != 0;
    const int begin = glyphs.log_clusters[rtl ? last - 1 : first];
    const int after = rtl ? (first > 0 ? glyphs.log_clusters[first - 1] : item.length)
                          : (last < glyphs.num_glyphs ? glyphs.log_clusters[last] : item.length);
    PangoItem* part = pango_item_copy(const_cast<PangoItem*>(&item));  // Pango only reads it
    part->offset = item.offset + begin;
    part->length = after - begin;
    part->num_chars = static_cast<int>(g_utf8_strlen(text.data() + part->offset, part->length));
    PangoGlyphString* partGlyphs = pango_glyph_string_new();
    pango_glyph_string_set_size(partGlyphs, last - first);
    std::copy(glyphs.glyphs + first, glyphs.glyphs + last, partGlyphs->glyphs);
    for (int g = first; g < last; ++g) partGlyphs->log_clusters[g - first] = glyphs.log_clusters[g] - begin;
    return TShapedLine::TPiece{part, partGlyphs, 0, 0};
}

// Shapes one item, once, into pieces at the end of the line, cutting its
// glyphs where a piece would grow wider than MaxPieceUnits; `x` is where
// the next piece starts. Takes the item.
void ShapeItem(const std::string& text, PangoItem* item, TBaselineAligner& baselines, TShapedLine& line,
               long long& x) {
    const int length = static_cast<int>(std::min<std::size_t>(text.size(), INT_MAX));
    PangoGlyphString* glyphs = pango_glyph_string_new();
    pango_shape_with_flags(text.data() + item->offset, item->length, text.data(), length, &item->analysis, glyphs,
                           PANGO_SHAPE_ROUND_POSITIONS);
    const int yOffset = baselines.OffsetOf(*item);
    const long long width = WidthOf(*glyphs);
    if (width <= MaxPieceUnits) {
        line.Pieces.push_back(TShapedLine::TPiece{item, glyphs, x, yOffset});
        x += width;
        return;
    }
    int first = 0;
    long long pieceWidth = 0;
    for (int g = 0; g <= glyphs->num_glyphs; ++g) {
        const bool end = g == glyphs->num_glyphs;
        const int advance = end ? 0 : glyphs->glyphs[g].geometry.width;
        if (end || (glyphs->glyphs[g].attr.is_cluster_start && g > first && pieceWidth + advance > MaxPieceUnits)) {
            TShapedLine::TPiece piece = CutPiece(text, *item, *glyphs, first, g);
            piece.X = x;
            piece.YOffset = yOffset;
            line.Pieces.push_back(piece);
            x += pieceWidth;
            first = g;
            pieceWidth = 0;
        }
        pieceWidth += advance;
    }
    pango_glyph_string_free(glyphs);
    pango_item_free(item);
}

// Whether a font of these characters has every character of `text` (valid
// UTF-8) that Pango chooses a font for; spaces, controls and variation
// selectors take the font of their neighbours. Pango's coverage of a
// fontconfig font is this set; asking Pango would build a coverage for
// every character.
bool DrawsAll(const FcCharSet* characters, const std::string& text) {
    const char* end = text.data() + text.size();
    for (const char* at = text.data(); at < end; at += g_utf8_skip[static_cast<guchar>(*at)]) {
        const gunichar c = g_utf8_get_char(at);
        const GUnicodeType type = g_unichar_type(c);
        const bool neighbours = type == G_UNICODE_CONTROL || type == G_UNICODE_LINE_SEPARATOR ||
                                type == G_UNICODE_PARAGRAPH_SEPARATOR ||
                                (type == G_UNICODE_SPACE_SEPARATOR && c != 0x1680) || (c >= 0xFE00 && c <= 0xFE0F) ||
                                (c >= 0xE0100 && c <= 0xE01EF);
        if (!neighbours && !FcCharSetHasChar(characters, c)) return false;
    }
    return true;
}

// The families a face's list asks for: those the list names (a form's
// name first, then the fallbacks) and the installed face that stands in
// for the form's name.
std::vector<std::string> FamiliesOf(std::string_view name, std::string_view list) {
    std::vector<std::string> families;
    for (std::size_t start = 0; start <= list.size();) {
        const std::size_t comma = std::min(list.find(',', start), list.size());
        if (comma > start) families.emplace_back(list.substr(start, comma - start));
        start = comma + 1;
    }
    for (const TFontSubstitute& s : TTextEngine::Substitutes()) {
        if (s.Name == name) families.emplace_back(s.Family);
    }
    return families;
}

// The characters of `font` if fontconfig chose it for one of `families`,
// else null. Fontconfig ranks fonts by the families asked for before their
// languages, so such a font begins the face's font set for every language,
// and a text it draws whole needs no font set of another language.
const FcCharSet* CharactersIfChosenByFamily(PangoFont* font, const std::vector<std::string>& families) {
    if (font == nullptr || !PANGO_IS_FC_FONT(font)) return nullptr;
    FcPattern* pattern = pango_fc_font_get_pattern(PANGO_FC_FONT(font));
    FcCharSet* characters = nullptr;
    if (FcPatternGetCharSet(pattern, FC_CHARSET, 0, &characters) != FcResultMatch) return nullptr;
    FcChar8* name = nullptr;
    for (int i = 0; FcPatternGetString(pattern, FC_FAMILY, i, &name) == FcResultMatch; ++i) {
        for (const std::string& family : families) {
            if (FcStrCmpIgnoreCase(name, reinterpret_cast<const FcChar8*>(family.c_str())) == 0) return characters;
        }
    }
    return nullptr;
}

// `text` is valid UTF-8 without line breaks, as Run makes it.
std::shared_ptr<const TShapedLine> Shape(const TFace& face, const std::string& text) {
    auto line = std::make_shared<TShapedLine>();
    const int length = static_cast<int>(std::min<std::size_t>(text.size(), INT_MAX));
    if (length == 0) return line;
    GList* logical = nullptr;
    {
        const TOwnFontSet own(face.OwnFontSet != nullptr && DrawsAll(face.OwnFontSet, text));
        logical = pango_itemize(face.Context, text.data(), 0, length, face.Attributes, nullptr);
    }
    // Left to right on the screen; the list holds the same items. Reordering
    // appends to a list item by item, which takes time quadratic in their
    // number (a megabyte of alternating scripts took most of a minute), and
    // a text whose items all run left to right is in order already.
    bool leftToRight = true;
    for (GList* i = logical; i != nullptr && leftToRight; i = i->next) {
        leftToRight = static_cast<const PangoItem*>(i->data)->analysis.level % 2 == 0;
    }
    GList* visual = logical;
    if (!leftToRight) {
        visual = pango_reorder_items(logical);
        g_list_free(logical);
    }
    long long x = 0;
    TBaselineAligner baselines;
    for (GList* i = visual; i != nullptr; i = i->next) {
        ShapeItem(text, static_cast<PangoItem*>(i->data), baselines, *line, x);
    }
    g_list_free(visual);
    line->Width = x;
    return line;
}

// Big-endian 16-bit fields of a font's tables, and values of the vertical
// metrics scaled to Pango units the way HarfBuzz scales them.
struct TFontTables {
    hb_face_t* Face;
    int ScaleX = 0;
    int ScaleY = 0;
    int Upem;

    explicit TFontTables(hb_font_t* font)
        : Face(hb_font_get_face(font)), Upem(static_cast<int>(hb_face_get_upem(Face))) {
        hb_font_get_scale(font, &ScaleX, &ScaleY);
    }

    std::optional<std::int16_t> Int16(const char* tag, unsigned offset) const {
        hb_blob_t* blob = hb_face_reference_table(Face, hb_tag_from_string(tag, 4));
        unsigned length = 0;
        const char* data = hb_blob_get_data(blob, &length);
        std::optional<std::int16_t> value;
        if (data != nullptr && length >= offset + 2) {
            value = static_cast<std::int16_t>((static_cast<unsigned char>(data[offset]) << 8) |
                                              static_cast<unsigned char>(data[offset + 1]));
        }
        hb_blob_destroy(blob);
        return value;
    }

    // Leaves `value` alone when the table lacks the field or holds 0, as
    // Pango keeps its defaults then.
    void Scaled(const char* tag, unsigned offset, int& value) const {
        const auto v = Int16(tag, offset);
        if (!v || *v == 0 || Upem <= 0) return;
        value = static_cast<int>(
            std::lround(static_cast<float>(*v) * static_cast<float>(ScaleY) / static_cast<float>(Upem)));
    }
};

}  // namespace

struct TTextEngine::TImpl {
    PangoFontMap* FontMap = nullptr;
    cairo_font_options_t* FontOptions = nullptr;
    // By language: a few, so a list (a map's tree code would be the C++
    // runtime's only for this).
    std::vector<std::pair<std::string, PangoContext*>> Contexts;
    std::vector<std::unique_ptr<TFace>> Faces;
    std::unordered_map<TFaceKey, int, TFaceKeyHash> FaceIds;
    int LastFace = -1;
    TBoundedCache<TRunKey, std::shared_ptr<TTextRun>, TRunKeyHash, TRunKeyEqual> Runs{RunCacheCapacity};
    TGlyphMask LargeMask;  // the last mask too large to keep on its run

    TImpl() {
        RegisterSubstitutes();
        WarnWithoutFonts();
        FontMap = NewTextFontMap();
        pango_cairo_font_map_set_resolution(reinterpret_cast<PangoCairoFontMap*>(FontMap), Resolution);
        FontOptions = cairo_font_options_create();
        cairo_font_options_set_antialias(FontOptions, CAIRO_ANTIALIAS_GRAY);
        cairo_font_options_set_hint_style(FontOptions, CAIRO_HINT_STYLE_SLIGHT);
        cairo_font_options_set_hint_metrics(FontOptions, CAIRO_HINT_METRICS_ON);
    }

    ~TImpl() {
        Runs.Clear();
        Faces.clear();
        for (auto& [lang, context] : Contexts) g_object_unref(context);
        if (FontOptions != nullptr) cairo_font_options_destroy(FontOptions);
        if (FontMap != nullptr) g_object_unref(FontMap);
    }

    // Aliases must be in fontconfig's configuration before Pango first asks
    // it for fonts; Pango caches its answers.
    static void RegisterSubstitutes() {
        FcInit();
        std::string xml = "<?xml version=\"1.0\"?>\n<fontconfig>\n";
        for (const TFontSubstitute& s : Substitutes()) {
            xml += "<alias binding=\"same\"><family>";
            xml += s.Name;
            xml += "</family><prefer><family>";
            xml += s.Family;
            xml += "</family></prefer></alias>\n";
        }
        xml += "</fontconfig>\n";
        // On failure fontconfig's own fallback still finds a face, only a
        // different one; measuring must go on either way.
        FcConfigParseAndLoadFromMemory(FcConfigGetCurrent(), reinterpret_cast<const FcChar8*>(xml.c_str()), FcTrue);
    }

    // Without a single font every text measures 0 and draws nothing; the
    // program goes on, and says why once.
    static void WarnWithoutFonts() {
        FcConfig* config = FcConfigGetCurrent();
        int count = 0;
        for (const FcSetName set : {FcSetSystem, FcSetApplication}) {
            if (const FcFontSet* fonts = FcConfigGetFonts(config, set)) count += fonts->nfont;
        }
        if (count > 0) return;
        std::fputs("No fonts were found (fontconfig lists none), so no text is drawn. Install a font, such as the "
                   "Debian package fonts-dejavu-core.\n",
                   stderr);
        std::fflush(stderr);
    }

    PangoContext* ContextFor(const char* language) {
        const std::string_view wanted(language);
        for (const auto& [lang, context] : Contexts) {
            if (lang == wanted) return context;
        }
        PangoContext* context = pango_font_map_create_context(FontMap);
        pango_cairo_context_set_resolution(context, Resolution);
        pango_cairo_context_set_font_options(context, FontOptions);
        pango_context_set_language(context, pango_language_from_string(language));
        pango_context_set_base_dir(context, PANGO_DIRECTION_LTR);
        pango_context_set_round_glyph_positions(context, TRUE);
        Contexts.emplace_back(language, context);
        return context;
    }

    // The metrics Pango would give with hinted metrics, read from the
    // font's tables: Pango's own pango_font_get_metrics also lays out the
    // language's sample text for its average width, which costs as much as
    // loading the face again and is most of a short program's start-up.
    // Hinting rounds the extents up to whole pixels; a font without
    // underline entries gets Pango's one-pixel defaults. The average width
    // is the font's own (OS/2 xAvgCharWidth), else that of an "x".
    static TFaceMetrics MetricsOf(PangoFont* font, TDecorations* lines = nullptr) {
        TFaceMetrics m;
        if (font == nullptr) return m;
        hb_font_t* hb = pango_font_get_hb_font(font);  // the font's own: no reference taken
        if (hb == nullptr) return m;
        hb_font_extents_t extents{};
        hb_font_get_h_extents(hb, &extents);
        m.Ascent = CeilPixels(extents.ascender);
        m.Descent = CeilPixels(-extents.descender);
        m.Height = m.Ascent + m.Descent;
        TDecorations d;
        d.StrikePosition = extents.ascender / 2;
        // Straight from the tables: HarfBuzz's own accessor builds the
        // whole glyph-name index of 'post' first, over 100 KB a face.
        const TFontTables tables(hb);
        tables.Scaled("post", 10, d.UnderlineThickness);
        tables.Scaled("post", 8, d.UnderlinePosition);
        tables.Scaled("OS/2", 26, d.StrikeThickness);
        tables.Scaled("OS/2", 28, d.StrikePosition);
        if (lines != nullptr) *lines = d;
        m.UnderlineThickness = std::max(1, Pixels(d.UnderlineThickness));
        m.UnderlineOffset = std::max(0, Pixels(-d.UnderlinePosition));
        // Keep the underline inside the line.
        m.UnderlineOffset = std::max(0, std::min(m.UnderlineOffset, m.Descent - m.UnderlineThickness));
        m.AveCharWidth = std::max(1, Pixels(AverageAdvance(hb)));
        return m;
    }

    // In Pango units, as the font's scale is.
    static int AverageAdvance(hb_font_t* hb) {
        const TFontTables tables(hb);
        if (const auto average = tables.Int16("OS/2", 2); average && *average > 0 && tables.Upem > 0) {
            return static_cast<int>(static_cast<long long>(*average) * tables.ScaleX / tables.Upem);
        }
        hb_codepoint_t glyph = 0;
        if (hb_font_get_nominal_glyph(hb, 'x', &glyph)) return hb_font_get_glyph_h_advance(hb, glyph);
        return tables.ScaleY / 2;
    }

    // Pixels of the em for a TFont height: negative is the character (em)
    // height, positive the cell height (ascent + descent).
    static int EmPixels(int height, PangoContext* context, PangoFontDescription* description) {
        if (height == 0) return DefaultEmPixels;
        const long long h = std::min<long long>(std::llabs(static_cast<long long>(height)), MaxEmPixels);
        if (height < 0) return static_cast<int>(h);
        auto cell = [&](long long em) {
            pango_font_description_set_absolute_size(description, static_cast<double>(em * PANGO_SCALE));
            PangoFont* font = pango_context_load_font(context, description);
            const int cellHeight = MetricsOf(font).Height;
            if (font != nullptr) g_object_unref(font);
            return cellHeight;
        };
        const int reference = cell(h);
        long long em = reference > 0 ? (h * h + reference / 2) / reference : h;
        em = std::clamp<long long>(em, 1, MaxEmPixels);
        while (em > 1 && cell(em) > h) --em;
        return static_cast<int>(em);
    }

    int MakeFace(const TFaceKey& key) {
        auto face = std::make_unique<TFace>();
        face->Key = key;
        const char* language = LanguageFor(key.Charset);
        PangoContext* context = ContextFor(language);

        // A comma would split the name into two families.
        std::string family = SanitizeUtf8(key.Name, std::string_view(",\0", 2));
        if (!family.empty()) family += ',';
        family += FallbackFamilies(key.Charset, key.Pitch);

        const TFontStyles style = TFontStyles::FromBits(key.Style);
        // On the context's own description, so loading the font for the
        // metrics and itemizing texts, which merges onto that, ask for the
        // same fontset and fontconfig sorts the fonts once.
        face->Description = pango_font_description_copy(pango_context_get_font_description(context));
        pango_font_description_set_family(face->Description, family.c_str());
        pango_font_description_set_weight(face->Description, style.Contains(TFontStyle::fsBold) ? PANGO_WEIGHT_BOLD
                                                                                               : PANGO_WEIGHT_NORMAL);
        pango_font_description_set_style(face->Description, style.Contains(TFontStyle::fsItalic) ? PANGO_STYLE_ITALIC
                                                                                                : PANGO_STYLE_NORMAL);
        const int em = EmPixels(key.Height, context, face->Description);
        pango_font_description_set_absolute_size(face->Description, static_cast<double>(em * PANGO_SCALE));
        face->Primary = pango_context_load_font(context, face->Description);
        face->Metrics = MetricsOf(face->Primary, &face->Lines);
        const FcCharSet* characters = CharactersIfChosenByFamily(face->Primary, FamiliesOf(key.Name, family));
        if (characters != nullptr && FcCharSetHasChar(characters, ' ')) face->OwnFontSet = characters;
        face->Context = context;
        face->Attributes = pango_attr_list_new();
        pango_attr_list_insert(face->Attributes, pango_attr_font_desc_new(face->Description));
        face->Underline = style.Contains(TFontStyle::fsUnderline);
        face->StrikeOut = style.Contains(TFontStyle::fsStrikeOut);

        const int id = static_cast<int>(Faces.size());
        Faces.push_back(std::move(face));
        FaceIds.emplace(key, id);
        return id;
    }

    TFace& Face(int id) { return *Faces.at(static_cast<std::size_t>(id)); }
};

TTextEngine& TTextEngine::Instance() {
    // Never destroyed: canvases in static objects may still measure while
    // the process exits, and fontconfig and Pango keep process-wide state
    // of their own anyway.
    static TTextEngine* engine = new TTextEngine();
    return *engine;
}

TTextEngine::TTextEngine() : FImpl(std::make_unique<TImpl>()) {}
TTextEngine::~TTextEngine() = default;

int TTextEngine::FaceOf(const TFaceRequest& font) {
    TImpl& d = *FImpl;
    if (d.LastFace >= 0 && Matches(d.Face(d.LastFace).Key, font)) return d.LastFace;
    TFaceKey key{std::string(font.Name), font.Height, font.Style.ToBits(), font.Charset, font.Pitch};
    auto it = d.FaceIds.find(key);
    d.LastFace = it != d.FaceIds.end() ? it->second : d.MakeFace(key);
    return d.LastFace;
}

const TFaceMetrics& TTextEngine::Metrics(int face) const { return FImpl->Face(face).Metrics; }

std::shared_ptr<const TTextRun> TTextEngine::Run(int face, std::string_view text) {
    TImpl& d = *FImpl;
    if (auto* found = d.Runs.Find(TRunKeyView{face, text})) return *found;
    std::string clean = SanitizeUtf8(text, std::string_view("\0\r\n", 3));
    auto shape = Shape(d.Face(face), clean);
    // Pixels covering the logical extent, as a layout's pixel extents do.
    auto run = std::make_shared<TTextRun>(face, std::move(clean), std::max(0, CeilPixels(shape->Width)));
    run->FShape = std::move(shape);
    return d.Runs.Insert(TRunKey{face, std::string(text)}, std::move(run));
}

const TShapedLine& TTextEngine::ShapeOf(const TTextRun& run) {
    if (run.FShape == nullptr) run.FShape = Shape(FImpl->Face(run.Face()), run.Text());
    return *run.FShape;
}

std::vector<std::size_t> TTextEngine::IdeographicBreaks(int face, std::string_view paragraph) {
    std::vector<std::size_t> breaks;
    // Every wide character is outside ASCII: a Latin text needs no analysis.
    if (std::all_of(paragraph.begin(), paragraph.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        return breaks;
    }
    if (paragraph.size() > static_cast<std::size_t>(INT_MAX / 2)) return breaks;
    const int length = static_cast<int>(paragraph.size());
    const auto count = static_cast<std::size_t>(g_utf8_strlen(paragraph.data(), length));
    std::vector<PangoLogAttr> attrs(count + 1);
    pango_get_log_attrs(paragraph.data(), length, -1, pango_context_get_language(FImpl->Face(face).Context),
                        attrs.data(), static_cast<int>(attrs.size()));
    const char* at = paragraph.data();
    gunichar previous = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const gunichar c = g_utf8_get_char(at);
        if (i > 0 && attrs[i].is_line_break && previous != ' ' && c != ' ' &&
            (g_unichar_iswide(previous) || g_unichar_iswide(c))) {
            breaks.push_back(static_cast<std::size_t>(at - paragraph.data()));
        }
        previous = c;
        at += g_utf8_skip[static_cast<guchar>(*at)];
    }
    return breaks;
}

std::pair<int, int> TTextEngine::CharSpan(const TTextRun& run, std::size_t index) {
    if (index >= run.Text().size()) return {run.Width(), run.Width()};
    const auto i = static_cast<int>(index);
    const TShapedLine& line = ShapeOf(run);
    const std::string& all = run.Text();
    LogAttrsOf(line, all, pango_context_get_language(FImpl->Face(run.Face()).Context));
    for (const TShapedLine::TPiece& p : line.Pieces) {
        if (i < p.Item->offset || i >= p.Item->offset + p.Item->length) continue;
        char* text = const_cast<char*>(all.data()) + p.Item->offset;  // Pango only reads it
        PangoLogAttr* attrs = line.LogAttrs.data() + g_utf8_pointer_to_offset(all.data(), text);
        // The edges of the whole character a byte belongs to: the leading
        // one from where its cluster starts, the trailing one from its last
        // combining mark, within this piece.
        const char* begin = text;
        const char* end = text + p.Item->length;
        auto offsetOf = [&](const char* at) { return g_utf8_pointer_to_offset(begin, at); };
        const char* lead = all.data() + i;
        while (lead > begin && !attrs[offsetOf(lead)].is_cursor_position) lead = g_utf8_prev_char(lead);
        const char* trail = all.data() + i;
        // glib's g_utf8_next_char casts the constness away; the same step by hand.
        auto nextChar = [](const char* at) { return at + g_utf8_skip[static_cast<guchar>(*at)]; };
        for (const char* next = nextChar(trail); next < end && !attrs[offsetOf(next)].is_cursor_position;
             next = nextChar(next)) {
            trail = next;
        }
        int leading = 0;
        int trailing = 0;
        pango_glyph_string_index_to_x_full(p.Glyphs, text, p.Item->length, &p.Item->analysis, attrs,
                                           static_cast<int>(lead - begin), FALSE, &leading);
        pango_glyph_string_index_to_x_full(p.Glyphs, text, p.Item->length, &p.Item->analysis, attrs,
                                           static_cast<int>(trail - begin), TRUE, &trailing);
        const int a = Pixels(p.X + leading);
        const int b = Pixels(p.X + trailing);
        return {std::min(a, b), std::max(a, b)};
    }
    return {run.Width(), run.Width()};
}

const std::vector<TCaretStop>& TTextEngine::CaretStops(const TTextRun& run) {
    const TShapedLine& line = ShapeOf(run);
    if (!line.Stops.empty()) return line.Stops;
    const std::string& all = run.Text();
    const std::vector<PangoLogAttr>& attrs =
        LogAttrsOf(line, all, pango_context_get_language(FImpl->Face(run.Face()).Context));
    const std::size_t count = attrs.size() - 1;  // characters
    // The leading edge of every character, and the trailing edge of the
    // logically last one, from each piece's widths per character (a
    // cluster's width shared among its characters, as Pango shares it).
    std::vector<long long> leading(count + 1, 0);
    std::vector<int> widths;
    for (const TShapedLine::TPiece& p : line.Pieces) {
        const PangoItem& item = *p.Item;
        const auto first = static_cast<std::size_t>(g_utf8_strlen(all.data(), item.offset));
        const auto n = static_cast<std::size_t>(item.num_chars);
        widths.assign(n, 0);
        pango_glyph_string_get_logical_widths(p.Glyphs, all.data() + item.offset, item.length, item.analysis.level,
                                              widths.data());
        const bool rtl = item.analysis.level % 2 != 0;
        long long x = rtl ? p.X + WidthOf(*p.Glyphs) : p.X;
        for (std::size_t k = 0; k < n && first + k < count; ++k) {
            leading[first + k] = x;
            x += rtl ? -widths[k] : widths[k];
        }
        if (first + n == count) leading[count] = x;
    }
    std::vector<TCaretStop> stops;
    std::size_t byte = 0;
    for (std::size_t c = 0; c <= count; ++c) {
        if (c == 0 || c == count || attrs[c].is_cursor_position) {
            stops.push_back(TCaretStop{byte, Pixels(leading[c]), attrs[c].is_word_start != 0,
                                       attrs[c].is_word_end != 0});
        }
        if (c < count) byte += static_cast<std::size_t>(g_utf8_skip[static_cast<guchar>(all[byte])]);
    }
    line.Stops = std::move(stops);
    return line.Stops;
}

const TGlyphMask& TTextEngine::Mask(const TTextRun& run, TDeviceScale scale, const TRect* window) {
    if (!FDrawGlyphs) {
        static const TGlyphMask nothing;
        return nothing;
    }
    for (auto& [units, mask] : run.FMasks) {
        if (units == scale.Units()) return mask;
    }
    TGlyphMask& mask = run.FMasks.emplace_front(scale.Units(), TGlyphMask{}).second;
    if (run.Text().empty()) return mask;
    const bool keep = scale.IsOne() ? RenderMask(run, window, mask) : RenderScaledMask(run, scale, window, mask);
    if (keep) return mask;
    // Thousands of cached runs each holding tens of megabytes would take
    // gigabytes; a mask this large is drawn from the one slot instead.
    FImpl->LargeMask = std::move(mask);
    run.FMasks.pop_front();
    return FImpl->LargeMask;
}

namespace {

// The part of a mask's whole rectangle `full` (line coordinates, device
// pixels) to render: all of it when a run may keep that (`keep`), else
// the part inside `window`; at most MaxMaskSide each way, from the left
// and the top.
TWideRect MaskArea(const TWideRect& full, const TRect* window, bool& keep) {
    keep = full.Width <= MaxMaskSide && full.Height <= MaxMaskSide &&
           static_cast<unsigned long long>(full.Width) * static_cast<unsigned long long>(full.Height) <=
               TTextEngine::MaxKeptMaskBytes;
    TWideRect area = full;
    if (!keep && window != nullptr) {
        const long long left = std::max<long long>(area.X, window->Left);
        const long long top = std::max<long long>(area.Y, window->Top);
        const long long right = std::min<long long>(area.X + area.Width, window->Right);
        const long long bottom = std::min<long long>(area.Y + area.Height, window->Bottom);
        area = TWideRect{left, top, std::max(0LL, right - left), std::max(0LL, bottom - top)};
    }
    area.Width = std::min<long long>(area.Width, MaxMaskSide);
    area.Height = std::min<long long>(area.Height, MaxMaskSide);
    return area;
}

// Whether the piece from x0 to x1 (device pixels) can leave ink between
// `left` and `right`: a glyph's ink reaches at most two ems beyond its advance.
bool PieceReaches(double x0, double x1, long long left, long long right, double em) {
    return x1 + 2 * em >= static_cast<double>(left) && x0 - 2 * em <= static_cast<double>(right);
}

// A context on a new coverage (A8) surface of a mask's size, or null when
// memory cannot hold the surface. The context keeps the surface alive.
cairo_t* NewMaskContext(int width, int height) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, width, height);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    cairo_t* cr = cairo_create(surface);
    cairo_surface_destroy(surface);
    return cr;
}

// Ends the drawing on a context of NewMaskContext and takes its coverage
// into `mask`, whose top-left corner is (x, y) in line coordinates.
void TakeMask(cairo_t* cr, long long x, long long y, TGlyphMask& mask) {
    cairo_surface_t* surface = cairo_surface_reference(cairo_get_target(cr));
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    const int width = cairo_image_surface_get_width(surface);
    const int height = cairo_image_surface_get_height(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const auto stride = static_cast<std::size_t>(cairo_image_surface_get_stride(surface));
    const auto w = static_cast<std::size_t>(width);
    mask.Alpha.resize(w * static_cast<std::size_t>(height));
    for (std::size_t row = 0; row < static_cast<std::size_t>(height); ++row) {
        std::memcpy(mask.Alpha.data() + row * w, data + row * stride, w);
    }
    cairo_surface_destroy(surface);
    mask.X = ClampToInt(x);
    mask.Y = ClampToInt(y);
    mask.Width = width;
    mask.Height = height;
}

}  // namespace

bool TTextEngine::RenderMask(const TTextRun& run, const TRect* window, TGlyphMask& mask) {
    const TFace& face = FImpl->Face(run.Face());
    const TShapedLine& line = ShapeOf(run);
    const int baselineUnits = BaselineOf(line);
    const int baseline = Pixels(baselineUnits);

    // The ink in pixels, widened to whole pixels as a layout's are, and
    // the rows of the underline and strike-out across the text's width.
    // Its y counts from the top of the layout, which lies `shift` rows
    // above the line's top.
    TWideRect ink = ToPixels(InkOf(line, baselineUnits));
    const int width = run.Width();
    const TWideRect underline{0, baseline + face.Metrics.UnderlineOffset, width, face.Metrics.UnderlineThickness};
    const TWideRect strike{0, baseline - Pixels(face.Lines.StrikePosition), width,
                           std::max(1, Pixels(face.Lines.StrikeThickness))};
    if (face.Underline) AddRect(ink, underline);
    if (face.StrikeOut) AddRect(ink, strike);
    // The line's baseline is the face's, whatever fallback font Pango used.
    const long long shift = static_cast<long long>(face.Metrics.Ascent) - baseline;
    bool keep = true;
    TWideRect area = MaskArea(TWideRect{ink.X, ink.Y + shift, ink.Width, ink.Height}, window, keep);
    area.Y -= shift;  // back to the layout's rows
    const int maskWidth = static_cast<int>(area.Width);
    const int maskHeight = static_cast<int>(area.Height);
    if (maskWidth <= 0 || maskHeight <= 0) return keep;

    cairo_t* cr = NewMaskContext(maskWidth, maskHeight);
    if (cr == nullptr) return keep;  // out of memory: the text is not drawn
    const double top = static_cast<double>(-area.Y) + static_cast<double>(baselineUnits) / PANGO_SCALE;
    const double em = static_cast<double>(face.Metrics.Height);
    for (std::size_t i = 0; i < line.Pieces.size(); ++i) {
        const TShapedLine::TPiece& p = line.Pieces[i];
        const long long end = i + 1 < line.Pieces.size() ? line.Pieces[i + 1].X : line.Width;
        if (!PieceReaches(static_cast<double>(p.X) / PANGO_SCALE, static_cast<double>(end) / PANGO_SCALE, area.X,
                          area.X + area.Width, em)) {
            continue;
        }
        cairo_move_to(cr, static_cast<double>(p.X) / PANGO_SCALE - static_cast<double>(area.X),
                      top - static_cast<double>(p.YOffset) / PANGO_SCALE);
        pango_cairo_show_glyph_string(cr, p.Item->analysis.font, p.Glyphs);
    }
    for (const auto& [on, r] : {std::pair{face.Underline, underline}, std::pair{face.StrikeOut, strike}}) {
        if (!on) continue;
        cairo_rectangle(cr, static_cast<double>(r.X - area.X), static_cast<double>(r.Y - area.Y),
                        static_cast<double>(r.Width), static_cast<double>(r.Height));
        cairo_fill(cr);
    }
    TakeMask(cr, area.X, area.Y + shift, mask);
    return keep;
}

// The same glyphs at s device pixels per logical pixel. Positions stay the
// logical layout's, scaled; the outlines are rasterized at the device size
// (cairo makes the scaled font for the scaled matrix, hinted as at scale
// 1). The ink box is the logical one scaled and widened by a device pixel
// on each side, as hinting at the larger size may move an edge. Underline
// and strike-out are lines: whole device rows, as thick as other lines.
bool TTextEngine::RenderScaledMask(const TTextRun& run, TDeviceScale scale, const TRect* window, TGlyphMask& mask) {
    const TFace& face = FImpl->Face(run.Face());
    const TShapedLine& line = ShapeOf(run);
    const int baselineUnits = BaselineOf(line);
    const int baseline = Pixels(baselineUnits);
    const double s = scale.Factor();
    const double unit = PANGO_SCALE;

    const TWideRect ink = InkOf(line, baselineUnits);
    // Device coordinates from here on: x from the line's left edge, y from
    // the face's baseline, which lies on the device row `baselineRow`.
    const int baselineRow = scale.Edge(face.Metrics.Ascent);
    long long left = 0;
    long long right = 0;
    long long top = 0;
    long long bottom = 0;
    if (ink.Width > 0 && ink.Height > 0) {
        const auto x = static_cast<double>(ink.X);
        const auto y = static_cast<double>(ink.Y);
        left = static_cast<long long>(std::floor(x / unit * s)) - 1;
        right = static_cast<long long>(std::ceil((x + static_cast<double>(ink.Width)) / unit * s)) + 1;
        top = static_cast<long long>(std::floor((y / unit - baseline) * s)) - 1;
        bottom = static_cast<long long>(std::ceil(((y + static_cast<double>(ink.Height)) / unit - baseline) * s)) + 1;
    }
    struct TRow {
        bool On;
        std::pair<int, int> Rows;
    };
    const int lineRight = scale.Edge(run.Width());
    const int strikeTop = -Pixels(face.Lines.StrikePosition);
    const TRow decorations[] = {
        {face.Underline, scale.LineSpan(face.Metrics.UnderlineOffset,
                                        face.Metrics.UnderlineOffset + face.Metrics.UnderlineThickness - 1)},
        {face.StrikeOut, scale.LineSpan(strikeTop, strikeTop + std::max(1, Pixels(face.Lines.StrikeThickness)) - 1)},
    };
    for (const TRow& d : decorations) {
        if (!d.On || lineRight <= 0) continue;
        if (right <= left) {
            left = 0;
            right = lineRight;
            top = d.Rows.first;
            bottom = d.Rows.second;
        }
        left = std::min<long long>(left, 0);
        right = std::max<long long>(right, lineRight);
        top = std::min<long long>(top, d.Rows.first);
        bottom = std::max<long long>(bottom, d.Rows.second);
    }
    // Line coordinates for the choice of the area, y from the baseline again after.
    bool keep = true;
    TWideRect area = MaskArea(TWideRect{left, baselineRow + top, right - left, bottom - top}, window, keep);
    area.Y -= baselineRow;
    const int maskWidth = static_cast<int>(area.Width);
    const int maskHeight = static_cast<int>(area.Height);
    if (maskWidth <= 0 || maskHeight <= 0) return keep;

    cairo_t* cr = NewMaskContext(maskWidth, maskHeight);
    if (cr == nullptr) return keep;  // out of memory: the text is not drawn
    cairo_translate(cr, static_cast<double>(-area.X), static_cast<double>(-area.Y));
    cairo_save(cr);
    cairo_scale(cr, s, s);
    // The layout's baseline relative to the face's, in logical pixels.
    const double shift = baselineUnits / unit - baseline;
    const double em = face.Metrics.Height * s;
    for (std::size_t i = 0; i < line.Pieces.size(); ++i) {
        const TShapedLine::TPiece& p = line.Pieces[i];
        const long long end = i + 1 < line.Pieces.size() ? line.Pieces[i + 1].X : line.Width;
        if (!PieceReaches(static_cast<double>(p.X) / unit * s, static_cast<double>(end) / unit * s, area.X,
                          area.X + area.Width, em)) {
            continue;
        }
        cairo_move_to(cr, static_cast<double>(p.X) / unit, shift - p.YOffset / unit);
        pango_cairo_show_glyph_string(cr, p.Item->analysis.font, p.Glyphs);
    }
    cairo_restore(cr);
    for (const TRow& d : decorations) {
        if (!d.On || lineRight <= 0) continue;
        cairo_rectangle(cr, 0, d.Rows.first, lineRight, d.Rows.second - d.Rows.first);
        cairo_fill(cr);
    }
    TakeMask(cr, area.X, baselineRow + area.Y, mask);
    return keep;
}

std::string TTextEngine::FamilyFor(int face, std::string_view text) {
    const auto line = Shape(FImpl->Face(face), SanitizeUtf8(text, std::string_view("\0\r\n", 3)));
    if (line->Pieces.empty()) return {};
    PangoFontDescription* described = pango_font_describe(line->Pieces.front().Item->analysis.font);
    const char* family = pango_font_description_get_family(described);
    std::string result = family != nullptr ? EnglishFamily(family) : std::string();
    pango_font_description_free(described);
    return result;
}

int TTextEngine::UnknownGlyphs(int face, std::string_view text) {
    const auto line = Shape(FImpl->Face(face), SanitizeUtf8(text, std::string_view("\0\r\n", 3)));
    int unknown = 0;
    for (const TShapedLine::TPiece& p : line->Pieces) {
        for (int g = 0; g < p.Glyphs->num_glyphs; ++g) {
            if ((p.Glyphs->glyphs[g].glyph & PANGO_GLYPH_UNKNOWN_FLAG) != 0) ++unknown;
        }
    }
    return unknown;
}

void TTextEngine::ClearTextCache() { FImpl->Runs.Clear(); }

}  // namespace pickchar
