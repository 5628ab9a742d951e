#pragma once
// The demonstration form's start-up picture drawn with Cairo and Pango
// alone, for the bare programs the whole-program figures are held against:
// the same size, fonts, texts and sunken boxes, the layout copied from the
// demo's screenshot rather than computed.

#include <cairo.h>
#include <pango/pangocairo.h>

namespace bare {

constexpr int PictureWidth = 200;
constexpr int PictureHeight = 375;

struct TRgb {
    double R, G, B;
};

constexpr TRgb Face{192 / 255.0, 192 / 255.0, 192 / 255.0};    // C0C0C0
constexpr TRgb Shadow{128 / 255.0, 128 / 255.0, 128 / 255.0};  // 808080
constexpr TRgb White{1, 1, 1};
constexpr TRgb Black{0, 0, 0};

inline void Fill(cairo_t* cr, TRgb c, int x, int y, int w, int h) {
    cairo_set_source_rgb(cr, c.R, c.G, c.B);
    cairo_rectangle(cr, x, y, w, h);
    cairo_fill(cr);
}

// Two one-pixel rings, dark above and left, light below and right.
inline void SunkenBox(cairo_t* cr, int l, int t, int r, int b, TRgb inner) {
    Fill(cr, White, l, t, r - l, b - t);
    Fill(cr, Shadow, l, t, r - l - 1, 1);
    Fill(cr, Shadow, l, t, 1, b - t - 1);
    Fill(cr, Black, l + 1, t + 1, r - l - 3, 1);
    Fill(cr, Black, l + 1, t + 1, 1, b - t - 3);
    Fill(cr, inner, l + 1, b - 2, r - l - 2, 1);
    Fill(cr, inner, r - 2, t + 1, 1, b - t - 2);
    Fill(cr, White, l, b - 1, r - l, 1);
    Fill(cr, White, r - 1, t, 1, b - t);
}

// Text with its top-left at (x, y); `underline` is the byte index of an
// underlined character, or -1.
inline void Text(cairo_t* cr, PangoLayout* layout, const char* family, const char* text, int x, int y,
                 int underline = -1) {
    PangoFontDescription* font = pango_font_description_from_string(family);
    pango_font_description_set_absolute_size(font, 12 * PANGO_SCALE);
    pango_layout_set_font_description(layout, font);
    pango_font_description_free(font);
    pango_layout_set_text(layout, text, -1);
    PangoAttrList* attrs = pango_attr_list_new();
    if (underline >= 0) {
        PangoAttribute* a = pango_attr_underline_new(PANGO_UNDERLINE_SINGLE);
        a->start_index = static_cast<guint>(underline);
        a->end_index = static_cast<guint>(underline + 1);
        pango_attr_list_insert(attrs, a);
    }
    pango_layout_set_attributes(layout, attrs);
    pango_attr_list_unref(attrs);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_move_to(cr, x, y);
    pango_cairo_show_layout(cr, layout);
}

// The whole picture, with the given text settings.
inline void DrawPicture(cairo_t* cr, const cairo_font_options_t* options) {
    PangoLayout* layout = pango_cairo_create_layout(cr);
    pango_cairo_context_set_font_options(pango_layout_get_context(layout), options);
    Fill(cr, Face, 0, 0, PictureWidth, PictureHeight);
    Text(cr, layout, "IPAGothic", "PickChar1", 6, 19, 0);
    SunkenBox(cr, 68, 16, 94, 35, Face);
    Text(cr, layout, "IPAPGothic", "No", 73, 19);
    SunkenBox(cr, 4, 52, 22, 71, Face);
    Text(cr, layout, "IPAPGothic", "\xE6\x97\xA5", 7, 55);                   // 日
    Text(cr, layout, "IPAGothic", "\xE6\x9B\x9C\xE6\x97\xA5(D)", 26, 55, 7);  // 曜日(D)
    SunkenBox(cr, 4, 90, 17, 103, Face);
    Text(cr, layout, "IPAGothic", "CheckBox1", 21, 90, 0);
    Text(cr, layout, "IPAGothic", "Checked False\nSelChar 0\n\nChecked False\nSelChar 1\n\nChecked False\n", 104, 19);
    g_object_unref(layout);
}

}  // namespace bare
