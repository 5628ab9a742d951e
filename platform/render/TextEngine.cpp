/*
 * Turns fonts into numbered faces, and texts into measured runs and 8-bit coverage masks, using
 * fontconfig, Pango and cairo. FaceOf finds or makes a face; Run cleans a text, lays it out in
 * that face and caches the result under the text as given; CharSpan and Mask later work from the
 * run's cleaned text. Each face has a single Pango layout that all these steps share and
 * overwrite, so they must ask LayoutFor for it each time and use the result before another text is
 * set. Font aliases are registered before the font map is created, and faces are never removed,
 * which keeps their numbers usable as indexes.
 */
#include "platform/render/TextEngine.h"

#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <functional>
#include <map>
#include <unordered_map>

#include "platform/render/BoundedCache.h"

namespace pickchar {

namespace {

// An odd multiplier loses no information and spreads small numbers, such as face indexes, over the
// high bits of the hash.
constexpr std::size_t HashMix = 0x9E3779B97F4A7C15u;

// Measured texts kept; each holds a few hundred bytes, a rendered one its mask too.
constexpr std::size_t RunCacheCapacity = 8192;
// Clamp for absurd font heights and mask sizes, which would only exhaust memory.
constexpr int MaxEmPixels = 2048;
// A line wider than this is cut off on the right in its mask, while the run's Width still counts
// all of it.
constexpr int MaxMaskSide = 16384;
// TFont.Height 0 means "the default height".
constexpr int DefaultEmPixels = 11;
constexpr double Resolution = 96.0;

// Rounds Pango units to the nearest pixel (PANGO_PIXELS without its cast).
constexpr int Pixels(int units) { return (units + PANGO_SCALE / 2) >> 10; }

// The language guides Pango's choice of font and glyph forms, for instance for Han characters that
// Chinese and Japanese share. It also selects the context, so charsets with the same language use
// one context together.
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
    // The charset decides only the order of the two families. The first one supplies the
    // characters that both cover, so Latin letters missing from the named font come from an IPA
    // face under an East Asian charset and from DejaVu otherwise.
    const bool eastAsian = IsEastAsian(charset);
    switch (pitch) {
        case TFontPitch::fpFixed: return eastAsian ? "IPAGothic,DejaVu Sans Mono" : "DejaVu Sans Mono,IPAGothic";
        case TFontPitch::fpVariable: return eastAsian ? "IPAPGothic,DejaVu Sans" : "DejaVu Sans,IPAPGothic";
        case TFontPitch::fpDefault: break;
    }
    return eastAsian ? "IPAGothic,DejaVu Sans" : "DejaVu Sans,IPAGothic";
}

// Everything that distinguishes one face from another. A new field must also go into Matches and
// should go into the hash.
struct TFaceKey {
    std::string Name;
    int Height = 0;
    std::uint8_t Style = 0;
    TFontCharset Charset = 0;
    TFontPitch Pitch = TFontPitch::fpDefault;
    friend bool operator==(const TFaceKey&, const TFaceKey&) = default;
};

// Compares without building a key, and leaves the string comparison for last, after the cheap
// fields.
bool Matches(const TFaceKey& key, const TFont& font) {
    return key.Height == font.Height() && key.Style == font.Style().ToBits() && key.Charset == font.Charset() &&
           key.Pitch == font.Pitch() && key.Name == font.Name();
}

struct TFaceKeyHash {
    std::size_t operator()(const TFaceKey& k) const {
        std::size_t h = std::hash<std::string>()(k.Name);
        // The height passes through unsigned so that a negative one is not sign-extended over the
        // whole word: -11 enters as 0xFFFFFFF5 before the shift.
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
// The borrowed form of the key, for looking up a text without copying it.
struct TRunKeyView {
    int Face = 0;
    std::string_view Text;
};
struct TRunKeyHash {
    using is_transparent = void;
    std::size_t operator()(const TRunKeyView& k) const {
        return std::hash<std::string_view>()(k.Text) ^ (static_cast<std::size_t>(static_cast<unsigned>(k.Face)) * HashMix);
    }
    // Both key forms must hash alike or a lookup by view would miss stored entries, so this one
    // goes through the view.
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

// Owns its description and layout. Language is one of Pango's interned pointers and is never
// freed.
struct TFace {
    TFaceKey Key;
    PangoLanguage* Language = nullptr;
    PangoFontDescription* Description = nullptr;
    // One layout per face, reused for every text: it already carries the
    // font and the underline and strike-out attributes.
    PangoLayout* Layout = nullptr;
    std::string LayoutText;
    // Tells a layout that has no text set from one whose current text is empty.
    bool HasLayoutText = false;
    TFaceMetrics Metrics;

    ~TFace() {
        if (Layout != nullptr) g_object_unref(Layout);
        if (Description != nullptr) pango_font_description_free(Description);
    }

    // Returns the face's layout holding `text`. The pointer is the same for every text, so
    // positions read from it belong to the latest call.
    PangoLayout* LayoutFor(const std::string& text) {
        // Setting a text makes Pango discard its shaping. Skipping that for the same text lets
        // Mask reuse the work when it directly follows Run.
        if (!HasLayoutText || LayoutText != text) {
            // Pango takes the length as an int, so bytes beyond INT_MAX are left off.
            pango_layout_set_text(Layout, text.data(), static_cast<int>(std::min<std::size_t>(text.size(), INT_MAX)));
            LayoutText = text;
            HasLayoutText = true;
        }
        return Layout;
    }
};

// Returns the length in bytes of the well-formed sequence at `i`, or 0 if there is none. `i` must
// lie inside the text.
std::size_t Utf8SequenceLength(std::string_view s, std::size_t i) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    std::size_t len = 0;
    unsigned min = 0;
    unsigned cp = 0;
    if (b0 < 0x80) return 1;
    // 0xC0 and 0xC1 are left out because they could only begin overlong forms of ASCII.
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
    // The text ends in the middle of the sequence.
    if (i + len > s.size()) return 0;
    for (std::size_t k = 1; k < len; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0u) != 0x80u) return 0;
        // Each continuation byte adds six bits: E3 82 B4 goes from 0x3 to 0xC2 to 0x30B4.
        cp = (cp << 6) | (b & 0x3Fu);
    }
    // Rejects overlong forms (E0 80 80 decodes to 0, below 0x800), values beyond Unicode's range,
    // and surrogates.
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
    // Family names and their languages are parallel lists: entry i of one belongs to entry i of
    // the other, which the loop below relies on.
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_FAMILYLANG, static_cast<char*>(nullptr));
    FcFontSet* fonts = FcFontList(nullptr, pattern, objects);
    if (fonts != nullptr && fonts->nfont > 0) {
        FcChar8* name = nullptr;
        FcChar8* lang = nullptr;
        for (int i = 0; FcPatternGetString(fonts->fonts[0], FC_FAMILY, i, &name) == FcResultMatch; ++i) {
            if (FcPatternGetString(fonts->fonts[0], FC_FAMILYLANG, i, &lang) == FcResultMatch &&
                std::strcmp(reinterpret_cast<const char*>(lang), "en") == 0) {
                // Copied here because the string belongs to the font set, which is destroyed
                // below.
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

std::string SanitizeUtf8(std::string_view text, std::string_view drop) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        // Tested on single bytes before decoding, so `drop` should hold only ASCII; a lead byte in
        // it would separate a character from its remaining bytes.
        if (drop.find(text[i]) != std::string_view::npos) {
            ++i;
            continue;
        }
        const std::size_t len = Utf8SequenceLength(text, i);
        if (len == 0) {
            out += "\xEF\xBF\xBD";
            // Advances one byte only, so decoding resumes at the next possible start. A rejected
            // sequence therefore gives one U+FFFD per byte: three for U+2028.
            ++i;
        } else {
            out.append(text.substr(i, len));
            i += len;
        }
    }
    return out;
}

const std::vector<TFontSubstitute>& TTextEngine::Substitutes() {
    // The views point at string literals, so they remain valid as long as the process runs.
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

// Owns the Pango and cairo objects behind the engine, the faces and the run cache.
struct TTextEngine::TImpl {
    PangoFontMap* FontMap = nullptr;
    cairo_font_options_t* FontOptions = nullptr;
    std::map<std::string, PangoContext*, std::less<>> Contexts;  // by language
    // The index is the face number. Elements are held by pointer, so a TFace keeps its address
    // when the vector grows.
    std::vector<std::unique_ptr<TFace>> Faces;
    std::unordered_map<TFaceKey, int, TFaceKeyHash> FaceIds;
    // The answer of the latest FaceOf call, -1 before the first one.
    int LastFace = -1;
    // Holds shared pointers, so a run that the cache drops lives on while a caller still holds it.
    TBoundedCache<TRunKey, std::shared_ptr<TTextRun>, TRunKeyHash, TRunKeyEqual> Runs{RunCacheCapacity};

    TImpl() {
        RegisterSubstitutes();
        FontMap = pango_cairo_font_map_new();
        pango_cairo_font_map_set_resolution(reinterpret_cast<PangoCairoFontMap*>(FontMap), Resolution);
        FontOptions = cairo_font_options_create();
        cairo_font_options_set_antialias(FontOptions, CAIRO_ANTIALIAS_GRAY);
        cairo_font_options_set_hint_style(FontOptions, CAIRO_HINT_STYLE_SLIGHT);
        cairo_font_options_set_hint_metrics(FontOptions, CAIRO_HINT_METRICS_ON);
    }

    // Releases users before what they use: layouts go with the faces, then the contexts, then the
    // font map.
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
        // Loads the default configuration, to which the aliases below are added.
        FcInit();
        std::string xml = "<?xml version=\"1.0\"?>\n<fontconfig>\n";
        // Names go into the XML unescaped, so a table entry must not contain & or <.
        for (const TFontSubstitute& s : Substitutes()) {
            // The "same" binding gives the substitute the strength of the requested name, so it
            // ranks as if the font had asked for it.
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

    // Makes each language's context on first use and keeps it; callers borrow the pointer.
    PangoContext* ContextFor(const char* language) {
        if (auto it = Contexts.find(std::string_view(language)); it != Contexts.end()) return it->second;
        PangoContext* context = pango_font_map_create_context(FontMap);
        pango_cairo_context_set_resolution(context, Resolution);
        pango_cairo_context_set_font_options(context, FontOptions);
        pango_context_set_language(context, pango_language_from_string(language));
        // Serves texts without strongly directional letters. Pango layouts by default take the
        // direction from the text where it has such letters.
        pango_context_set_base_dir(context, PANGO_DIRECTION_LTR);
        // Puts glyphs on whole pixels, so widths and caret places add up without fractions.
        pango_context_set_round_glyph_positions(context, TRUE);
        Contexts.emplace(language, context);
        return context;
    }

    static TFaceMetrics MetricsOf(PangoContext* context, const PangoFontDescription* description,
                                  PangoLanguage* language) {
        TFaceMetrics m;
        PangoFont* font = pango_context_load_font(context, description);
        // Without a font the metrics keep their defaults. EmPixels recognises this by a Height of
        // 0.
        if (font == nullptr) return m;
        PangoFontMetrics* fm = pango_font_get_metrics(font, language);
        m.Ascent = Pixels(pango_font_metrics_get_ascent(fm));
        m.Descent = Pixels(pango_font_metrics_get_descent(fm));
        // Adds the rounded parts, so the height always equals ascent plus descent; rounding the
        // sum could differ by a pixel.
        m.Height = m.Ascent + m.Descent;
        m.AveCharWidth = std::max(1, Pixels(pango_font_metrics_get_approximate_char_width(fm)));
        m.UnderlineThickness = std::max(1, Pixels(pango_font_metrics_get_underline_thickness(fm)));
        // Pango measures the position upwards from the baseline, hence the minus sign.
        m.UnderlineOffset = std::max(0, Pixels(-pango_font_metrics_get_underline_position(fm)));
        // Keep the underline inside the line.
        m.UnderlineOffset = std::max(0, std::min(m.UnderlineOffset, m.Descent - m.UnderlineThickness));
        pango_font_metrics_unref(fm);
        g_object_unref(font);
        return m;
    }

    // Pixels of the em for a TFont height: negative is the character (em)
    // height, positive the cell height (ascent + descent).
    static int EmPixels(int height, PangoContext* context, PangoFontDescription* description,
                        PangoLanguage* language) {
        if (height == 0) return DefaultEmPixels;
        // Widened before taking the absolute value, because the negative of INT_MIN does not fit
        // an int.
        const long long h = std::min<long long>(std::llabs(static_cast<long long>(height)), MaxEmPixels);
        if (height < 0) return static_cast<int>(h);
        // Measures the cell height at a trial em size. It leaves that size in the description, so
        // MakeFace must set the final one afterwards.
        auto cell = [&](long long em) {
            pango_font_description_set_absolute_size(description, static_cast<double>(em * PANGO_SCALE));
            return MetricsOf(context, description, language).Height;
        };
        const int reference = cell(h);
        // Scales by proportion, then steps down until the cell fits. For h = 16, where an em of 16
        // gives a cell of 19, the estimate is (256 + 9) / 19 = 13. The search never steps up, so
        // the cell may end up slightly lower than asked. With no font, h itself is the result.
        long long em = reference > 0 ? (h * h + reference / 2) / reference : h;
        em = std::clamp<long long>(em, 1, MaxEmPixels);
        while (em > 1 && cell(em) > h) --em;
        return static_cast<int>(em);
    }

    // Makes a face without looking for an equal one; FaceOf does that first.
    int MakeFace(const TFaceKey& key) {
        auto face = std::make_unique<TFace>();
        face->Key = key;
        const char* language = LanguageFor(key.Charset);
        PangoContext* context = ContextFor(language);
        face->Language = pango_language_from_string(language);

        // A comma would split the name into two families.
        std::string family = SanitizeUtf8(key.Name, std::string_view(",\0", 2));
        // An empty font name leaves the fallback list alone to choose the face.
        if (!family.empty()) family += ',';
        family += FallbackFamilies(key.Charset, key.Pitch);

        const TFontStyles style = TFontStyles::FromBits(key.Style);
        face->Description = pango_font_description_new();
        pango_font_description_set_family(face->Description, family.c_str());
        pango_font_description_set_weight(face->Description, style.Contains(TFontStyle::fsBold) ? PANGO_WEIGHT_BOLD
                                                                                               : PANGO_WEIGHT_NORMAL);
        pango_font_description_set_style(face->Description, style.Contains(TFontStyle::fsItalic) ? PANGO_STYLE_ITALIC
                                                                                                : PANGO_STYLE_NORMAL);
        // Comes after family, weight and slant, because a cell height can only be measured on the
        // font that will really be used.
        const int em = EmPixels(key.Height, context, face->Description, face->Language);
        pango_font_description_set_absolute_size(face->Description, static_cast<double>(em * PANGO_SCALE));
        face->Metrics = MetricsOf(context, face->Description, face->Language);

        face->Layout = pango_layout_new(context);
        pango_layout_set_font_description(face->Layout, face->Description);
        // Keeps any separator left in the text from starting a second line.
        pango_layout_set_single_paragraph_mode(face->Layout, TRUE);
        if (style.Contains(TFontStyle::fsUnderline) || style.Contains(TFontStyle::fsStrikeOut)) {
            PangoAttrList* attrs = pango_attr_list_new();
            if (style.Contains(TFontStyle::fsUnderline)) pango_attr_list_insert(attrs, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
            if (style.Contains(TFontStyle::fsStrikeOut)) pango_attr_list_insert(attrs, pango_attr_strikethrough_new(TRUE));
            // The layout takes its own reference, so the local one is given up. The attributes
            // have no range and so cover the whole text, which makes both lines part of the mask.
            pango_layout_set_attributes(face->Layout, attrs);
            pango_attr_list_unref(attrs);
        }

        // Taken before the push, so it is the new face's index.
        const int id = static_cast<int>(Faces.size());
        Faces.push_back(std::move(face));
        FaceIds.emplace(key, id);
        return id;
    }

    // An unknown number throws std::out_of_range; a negative one becomes a huge index and does the
    // same.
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

int TTextEngine::FaceOf(const TFont& font) {
    TImpl& d = *FImpl;
    // Repeated calls with one font, as when a control draws many texts, skip both the key's string
    // copy and the hash lookup.
    if (d.LastFace >= 0 && Matches(d.Face(d.LastFace).Key, font)) return d.LastFace;
    TFaceKey key{font.Name(), font.Height(), font.Style().ToBits(), font.Charset(), font.Pitch()};
    auto it = d.FaceIds.find(key);
    d.LastFace = it != d.FaceIds.end() ? it->second : d.MakeFace(key);
    return d.LastFace;
}

const TFaceMetrics& TTextEngine::Metrics(int face) const { return FImpl->Face(face).Metrics; }

std::shared_ptr<const TTextRun> TTextEngine::Run(int face, std::string_view text) {
    TImpl& d = *FImpl;
    if (auto* found = d.Runs.Find(TRunKeyView{face, text})) return *found;
    std::string clean = SanitizeUtf8(text, std::string_view("\0\r\n", 3));
    // The logical rectangle counts advances, including trailing spaces, where the ink rectangle
    // would see only the painted pixels.
    PangoRectangle logical{};
    pango_layout_get_pixel_extents(d.Face(face).LayoutFor(clean), nullptr, &logical);
    auto run = std::make_shared<TTextRun>(face, std::move(clean), std::max(0, logical.x + logical.width));
    // The key gets its own copy of the text, since the caller's view may end before the cache
    // entry does.
    return d.Runs.Insert(TRunKey{face, std::string(text)}, std::move(run));
}

std::pair<int, int> TTextEngine::CharSpan(const TTextRun& run, std::size_t index) {
    // At or past the end the span is empty and sits at the right edge of the line.
    if (index >= run.Text().size()) return {run.Width(), run.Width()};
    // `index` counts bytes of the run's cleaned text, which may differ from offsets in the text
    // given to Run.
    PangoLayout* layout = FImpl->Face(run.Face()).LayoutFor(run.Text());
    PangoRectangle pos{};
    pango_layout_index_to_pos(layout, static_cast<int>(index), &pos);
    // Both edges are rounded, not the width, so adjoining characters meet without a gap or
    // overlap. Pango gives right-to-left characters a negative width, hence the min and max.
    const int a = Pixels(pos.x);
    const int b = Pixels(pos.x + pos.width);
    return {std::min(a, b), std::max(a, b)};
}

const TGlyphMask& TTextEngine::Mask(const TTextRun& run) {
    if (run.FMask) return *run.FMask;
    // Stored before rendering, so the early returns below leave an empty mask that is kept, and
    // later calls return it at once.
    TGlyphMask& mask = run.FMask.emplace();
    if (run.Text().empty()) return mask;
    TFace& face = FImpl->Face(run.Face());
    PangoLayout* layout = face.LayoutFor(run.Text());
    PangoRectangle ink{};
    // The ink box can reach outside the logical one, as with slanted letters, so its corner may be
    // negative.
    pango_layout_get_pixel_extents(layout, &ink, nullptr);
    const int width = std::min(ink.width, MaxMaskSide);
    const int height = std::min(ink.height, MaxMaskSide);
    if (width <= 0 || height <= 0) return mask;

    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, width, height);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return mask;  // out of memory: the text is not drawn
    }
    cairo_t* cr = cairo_create(surface);
    // Shifts the layout so that the top-left corner of the ink lands on pixel (0, 0) of the
    // surface.
    cairo_move_to(cr, -ink.x, -ink.y);
    pango_cairo_show_layout(cr, layout);
    cairo_destroy(cr);
    cairo_surface_flush(surface);

    const unsigned char* data = cairo_image_surface_get_data(surface);
    const auto stride = static_cast<std::size_t>(cairo_image_surface_get_stride(surface));
    const auto w = static_cast<std::size_t>(width);
    mask.Alpha.resize(w * static_cast<std::size_t>(height));
    for (std::size_t y = 0; y < static_cast<std::size_t>(height); ++y) {
        // Cairo pads its rows, for example 5 pixels to 8 bytes, while the mask's rows are packed
        // at exactly Width bytes.
        std::memcpy(mask.Alpha.data() + y * w, data + y * stride, w);
    }
    cairo_surface_destroy(surface);

    // The line's baseline is the face's, whatever fallback font Pango used.
    const int baseline = Pixels(pango_layout_get_baseline(layout));
    mask.X = ink.x;
    // A taller fallback font moves the layout's baseline down. With Ascent 12, baseline 14 and
    // ink.y 3 the mask goes to row 1, so mixed texts stand on the same baseline as plain ones.
    mask.Y = ink.y + face.Metrics.Ascent - baseline;
    mask.Width = width;
    mask.Height = height;
    return mask;
}

std::string TTextEngine::FamilyFor(int face, std::string_view text) {
    PangoLayout* layout = FImpl->Face(face).LayoutFor(SanitizeUtf8(text, std::string_view("\0\r\n", 3)));
    PangoLayoutLine* line = pango_layout_get_line_readonly(layout, 0);
    // An empty text has a line but no runs; the result is then an empty name.
    if (line == nullptr || line->runs == nullptr) return {};
    const auto* item = static_cast<const PangoGlyphItem*>(line->runs->data);
    // The description is ours to free and owns the family string, so the name is copied into
    // `result` before the free.
    PangoFontDescription* described = pango_font_describe(item->item->analysis.font);
    const char* family = pango_font_description_get_family(described);
    std::string result = family != nullptr ? EnglishFamily(family) : std::string();
    pango_font_description_free(described);
    return result;
}

// Pango counts the missing glyphs while laying the text out; the run cache is not involved.
int TTextEngine::UnknownGlyphs(int face, std::string_view text) {
    return pango_layout_get_unknown_glyphs_count(
        FImpl->Face(face).LayoutFor(SanitizeUtf8(text, std::string_view("\0\r\n", 3))));
}

void TTextEngine::ClearTextCache() {
    FImpl->Runs.Clear();
    // Makes LayoutFor set its text again even if it is unchanged, so the next measurement really
    // shapes it. Runs that callers still hold are unaffected.
    for (auto& face : FImpl->Faces) face->HasLayoutText = false;
}

}  // namespace pickchar
