// The text engine itemizes and shapes texts itself instead of through a
// PangoLayout (a layout makes Pango compute every font's metrics by laying
// out a sample text, which dominated a program's start), and reads the face
// metrics from the font's tables. These cases hold it to what a layout with
// the engine's own settings gives: widths, character edges, the rendered
// ink and Pango's face metrics, so a Pango upgrade that changes its rules
// shows here first.

#include <gtest/gtest.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/Graphics.h"
#include "platform/graphics/TextEngine.h"

namespace pickchar {
namespace {

// Rounds Pango units to whole pixels, halves upward: 1536 gives (1536 + 512) >> 10 = 2, and -1536
// gives -1. The shift by 10 divides by 1024, so it holds only while PANGO_SCALE is 1024.
constexpr int Pixels(int units) { return (units + PANGO_SCALE / 2) >> 10; }

// Name and Charset reach only the engine, Families and Language only the reference; Em and Style
// go to both. A change to the engine's fallback list or its choice of language therefore has to be
// repeated here by hand, or the two sides measure different fonts.
struct TFaceCase {
    const char* Name;      // as a TFont carries it
    TFontCharset Charset;
    const char* Families;  // the list the engine builds for it
    const char* Language;  // the one the engine takes from the charset
    int Em;
    TFontStyles Style;
};

// A layout with the settings the engine documents: 96 ppi, grayscale,
// slight hinting with hinted metrics, rounded glyph positions, left to right.
class TReference {
public:
    explicit TReference(const TFaceCase& c) {
        // A font map of its own keeps the resolution set here away from the default map that other
        // code in the process may share.
        FMap = pango_cairo_font_map_new();
        pango_cairo_font_map_set_resolution(reinterpret_cast<PangoCairoFontMap*>(FMap), 96.0);
        FContext = pango_font_map_create_context(FMap);
        cairo_font_options_t* options = cairo_font_options_create();
        cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
        cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
        pango_cairo_context_set_resolution(FContext, 96.0);
        pango_cairo_context_set_font_options(FContext, options);
        // The context keeps its own copy of the options, so they can go at once.
        cairo_font_options_destroy(options);
        // Pango interns language tags and keeps them for the life of the process, so the
        // destructor has nothing to release for this one.
        FLanguage = pango_language_from_string(c.Language);
        pango_context_set_language(FContext, FLanguage);
        pango_context_set_base_dir(FContext, PANGO_DIRECTION_LTR);
        pango_context_set_round_glyph_positions(FContext, TRUE);
        FDescription = pango_font_description_new();
        pango_font_description_set_family(FDescription, c.Families);
        const bool bold = c.Style.Contains(TFontStyle::fsBold);
        const bool italic = c.Style.Contains(TFontStyle::fsItalic);
        pango_font_description_set_weight(FDescription, bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
        pango_font_description_set_style(FDescription, italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
        // An absolute size is in device units, so the 96 ppi set above does not scale it: an em of
        // 11 is passed as 11264 and stays 11 pixels.
        pango_font_description_set_absolute_size(FDescription, static_cast<double>(c.Em * PANGO_SCALE));
        FLayout = pango_layout_new(FContext);
        pango_layout_set_font_description(FLayout, FDescription);
        pango_layout_set_single_paragraph_mode(FLayout, TRUE);
    }
    ~TReference() {
        g_object_unref(FLayout);
        pango_font_description_free(FDescription);
        g_object_unref(FContext);
        g_object_unref(FMap);
    }
    // A copy would hold the same raw pointers, and the second destructor would release them again.
    TReference(const TReference&) = delete;
    TReference& operator=(const TReference&) = delete;

    // One layout serves every call. The pointer stays owned by the reference, and the next call,
    // including one made through Mask, replaces the text it shows.
    PangoLayout* Layout(const std::string& text) {
        pango_layout_set_text(FLayout, text.data(), static_cast<int>(text.size()));
        return FLayout;
    }

    // Loads the font from the same context and description as the layout, then rounds each value
    // by itself. Height and AveCharWidth are not filled in; the caller adds up the height.
    TFaceMetrics Metrics() {
        PangoFont* font = pango_context_load_font(FContext, FDescription);
        PangoFontMetrics* fm = pango_font_get_metrics(font, FLanguage);
        TFaceMetrics m;
        m.Ascent = Pixels(pango_font_metrics_get_ascent(fm));
        m.Descent = Pixels(pango_font_metrics_get_descent(fm));
        m.UnderlineThickness = std::max(1, Pixels(pango_font_metrics_get_underline_thickness(fm)));
        // Pango measures the underline's position upward from the baseline, so a line below it is
        // negative; the sign is turned before rounding to get a distance downward.
        m.UnderlineOffset = std::max(0, Pixels(-pango_font_metrics_get_underline_position(fm)));
        // Keeps the whole underline inside the descent: with a descent of 3 and a thickness of 1
        // the offset is at most 2. The outer max covers a line thicker than the descent, where the
        // difference is negative.
        m.UnderlineOffset = std::max(0, std::min(m.UnderlineOffset, m.Descent - m.UnderlineThickness));
        pango_font_metrics_unref(fm);
        g_object_unref(font);
        return m;
    }

    // The ink as the layout draws it, placed as the engine places masks.
    TGlyphMask Mask(const std::string& text, int faceAscent) {
        PangoLayout* layout = Layout(text);
        PangoRectangle ink{};
        pango_layout_get_pixel_extents(layout, &ink, nullptr);
        TGlyphMask mask;
        // Text that leaves no ink gives a default mask, before a surface without an area would be
        // made.
        if (ink.width <= 0 || ink.height <= 0) return mask;
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, ink.width, ink.height);
        cairo_t* cr = cairo_create(surface);
        // Moves the layout's origin so that the ink's top left corner lands on pixel 0,0: ink at
        // 2,3 needs the origin at -2,-3. Without it, ink left of the origin would be cut off.
        cairo_move_to(cr, -ink.x, -ink.y);
        pango_cairo_show_layout(cr, layout);
        cairo_destroy(cr);
        // Cairo may still hold back drawing; the pixels can be read directly only after a flush.
        cairo_surface_flush(surface);
        const unsigned char* data = cairo_image_surface_get_data(surface);
        const int stride = cairo_image_surface_get_stride(surface);
        for (int y = 0; y < ink.height; ++y) {
            // Cairo pads rows to its own alignment, so a row starts at y * stride while only
            // ink.width bytes of it are copied. The mask's rows follow each other without gaps.
            const unsigned char* row = data + y * stride;
            mask.Alpha.insert(mask.Alpha.end(), row, row + ink.width);
        }
        cairo_surface_destroy(surface);
        mask.X = ink.x;
        // Turns a distance from the layout's top into one from the face's top, by way of the
        // baseline. A fallback font can push the layout's baseline down: ink at 4, a baseline at
        // 14 and a face ascent of 11 give 1.
        mask.Y = ink.y + faceAscent - Pixels(pango_layout_get_baseline(layout));
        mask.Width = ink.width;
        mask.Height = ink.height;
        return mask;
    }

private:
    PangoFontMap* FMap = nullptr;
    PangoContext* FContext = nullptr;
    PangoLanguage* FLanguage = nullptr;
    PangoFontDescription* FDescription = nullptr;
    PangoLayout* FLayout = nullptr;
};

// The first three put a Latin family first and the last three a Japanese one, so the mixed texts
// need fallback in both directions.
const TFaceCase FaceCases[] = {
    {"DejaVu Sans", DEFAULT_CHARSET, "DejaVu Sans,DejaVu Sans,IPAGothic", "en", 11, {}},
    {"DejaVu Sans", DEFAULT_CHARSET, "DejaVu Sans,DejaVu Sans,IPAGothic", "en", 17, {TFontStyle::fsBold}},
    {"DejaVu Serif", DEFAULT_CHARSET, "DejaVu Serif,DejaVu Sans,IPAGothic", "en", 13, {TFontStyle::fsItalic}},
    {"IPAGothic", SHIFTJIS_CHARSET, "IPAGothic,IPAGothic,DejaVu Sans", "ja", 12, {}},
    {"IPAPGothic", SHIFTJIS_CHARSET, "IPAPGothic,IPAGothic,DejaVu Sans", "ja", 12, {}},
    {"IPAGothic", SHIFTJIS_CHARSET, "IPAGothic,IPAGothic,DejaVu Sans", "ja", 25, {TFontStyle::fsItalic}},
};

// Latin, ligatures, a combining accent, Japanese, right-to-left inside
// left-to-right, a replacement character and a character no font has.
const char* const Texts[] = {
    "Yes",
    "&PickChar1",
    "Checked False",
    "office fl ffi",
    "e\xCC\x81t\xC3\xA9",
    "\xE6\x9B\x9C\xE6\x97\xA5(D) \xE6\x97\xA5",
    "abc \xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D def",
    "bad \xEF\xBF\xBD byte",
    "\xE1\x83\x90 Georgian",
    " spaced  ",
};

// Builds the font from the name and charset alone, so the engine has to find its families itself.
// The height is negated: -11 asks for the em of 11 pixels that the reference sets as an absolute
// size.
std::unique_ptr<TFont> FontOf(const TFaceCase& c) {
    auto font = std::make_unique<TFont>();
    font->SetName(c.Name);
    font->SetCharset(c.Charset);
    font->SetHeight(-c.Em);
    font->SetStyle(c.Style);
    return font;
}

TEST(TextShapingTest, FaceMetricsAreThoseOfPango) {
    TTextEngine& engine = TTextEngine::Instance();
    for (const TFaceCase& c : FaceCases) {
        TReference reference(c);
        const TFaceMetrics& m = engine.Metrics(engine.FaceOf(FontOf(c)->FaceRequest()));
        const TFaceMetrics expected = reference.Metrics();
        const std::string what = std::string(c.Families) + " " + std::to_string(c.Em) + "px";
        EXPECT_EQ(m.Ascent, expected.Ascent) << what;
        EXPECT_EQ(m.Descent, expected.Descent) << what;
        EXPECT_EQ(m.Height, expected.Ascent + expected.Descent) << what;
        EXPECT_EQ(m.UnderlineOffset, expected.UnderlineOffset) << what;
        EXPECT_EQ(m.UnderlineThickness, expected.UnderlineThickness) << what;
        // The reference gives no average width to compare with, so only a plausible range is
        // checked: for an em of 11, from 1 to 21.
        EXPECT_GT(m.AveCharWidth, 0) << what;
        EXPECT_LT(m.AveCharWidth, c.Em * 2) << what;
    }
}

TEST(TextShapingTest, WidthsEdgesAndInkAreThoseOfALayout) {
    TTextEngine& engine = TTextEngine::Instance();
    for (const TFaceCase& c : FaceCases) {
        TReference reference(c);
        const int face = engine.FaceOf(FontOf(c)->FaceRequest());
        for (const std::string text : Texts) {
            const std::string what = std::string(c.Families) + " " + std::to_string(c.Em) + "px: " + text;
            const auto run = engine.Run(face, text);
            PangoLayout* layout = reference.Layout(text);
            PangoRectangle logical{};
            pango_layout_get_pixel_extents(layout, nullptr, &logical);
            // The right edge of the logical rectangle, not its width alone, so an offset at the
            // left counts too.
            EXPECT_EQ(run->Width(), logical.x + logical.width) << what;

            for (std::size_t i = 0; i < text.size(); ++i) {
                // Continuation bytes have the form 10xxxxxx. In the text with the combining
                // accent, byte 0 (e) and byte 1 (0xCC) are checked and byte 2 (0x81) is skipped.
                if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;  // inside a character
                PangoRectangle pos{};
                pango_layout_index_to_pos(reference.Layout(text), static_cast<int>(i), &pos);
                // Pango gives a right-to-left character a negative width, with x at its right
                // side, so the edges are put in order before comparing: x 30 and width -8 make 22
                // to 30. Each edge is rounded by itself, since rounding the width could move the
                // right one by a pixel.
                const int a = Pixels(pos.x);
                const int b = Pixels(pos.x + pos.width);
                EXPECT_EQ(engine.CharSpan(*run, i), std::make_pair(std::min(a, b), std::max(a, b)))
                    << what << " at byte " << i;
            }

            const TGlyphMask& mask = engine.Mask(*run);
            // The engine's own ascent goes in, so a wrong ascent fails the metrics test and not
            // also every Y here.
            const TGlyphMask expected = reference.Mask(text, engine.Metrics(face).Ascent);
            EXPECT_EQ(mask.X, expected.X) << what;
            EXPECT_EQ(mask.Y, expected.Y) << what;
            EXPECT_EQ(mask.Width, expected.Width) << what;
            EXPECT_EQ(mask.Height, expected.Height) << what;
            // Comparing inside EXPECT_TRUE keeps a failure to one line; EXPECT_EQ would print the
            // bytes of both masks.
            EXPECT_TRUE(mask.Alpha == expected.Alpha) << what << ": the pixels differ";
        }
    }
}

}  // namespace
}  // namespace pickchar
