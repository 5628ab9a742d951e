// The demonstration form's start-up picture drawn once on an X window with
// Xlib, Cairo and Pango alone: a window of the form's size is mapped, the
// picture is drawn on its first Expose, and the program waits until the
// server has handled everything before it exits. It is the floor that
// docs/performance.md holds `pickchar-demo --quit-after-first-paint`
// against. The picture is the one bench/bare_screenshot.cpp writes as PNG
// (the same layout, copied from the demo's screenshot, not computed).
//
//   bare_x11          (on the display named by $DISPLAY)

#include <X11/Xlib.h>
#include <cairo-xlib.h>
#include <cairo.h>
#include <pango/pangocairo.h>

#include <cstdio>

namespace {

constexpr int Width = 200;
constexpr int Height = 375;

struct TRgb {
    double R, G, B;
};

constexpr TRgb Face{192 / 255.0, 192 / 255.0, 192 / 255.0};    // C0C0C0
constexpr TRgb Shadow{128 / 255.0, 128 / 255.0, 128 / 255.0};  // 808080
constexpr TRgb White{1, 1, 1};
constexpr TRgb Black{0, 0, 0};

void Fill(cairo_t* cr, TRgb c, int x, int y, int w, int h) {
    cairo_set_source_rgb(cr, c.R, c.G, c.B);
    cairo_rectangle(cr, x, y, w, h);
    cairo_fill(cr);
}

// Two one-pixel rings, dark above and left, light below and right.
void SunkenBox(cairo_t* cr, int l, int t, int r, int b, TRgb inner) {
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
void Text(cairo_t* cr, PangoLayout* layout, const char* family, const char* text, int x, int y,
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

void DrawPicture(cairo_surface_t* surface) {
    cairo_t* cr = cairo_create(surface);
    // The program's own text settings. Without them an X surface would
    // take the X server's defaults (full hinting), which draw other glyphs.
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
    PangoLayout* layout = pango_cairo_create_layout(cr);
    pango_cairo_context_set_font_options(pango_layout_get_context(layout), options);

    Fill(cr, Face, 0, 0, Width, Height);
    Text(cr, layout, "IPAGothic", "PickChar1", 6, 19, 0);
    SunkenBox(cr, 68, 16, 94, 35, Face);
    Text(cr, layout, "IPAPGothic", "No", 73, 19);
    SunkenBox(cr, 4, 52, 22, 71, Face);
    Text(cr, layout, "IPAPGothic", "\xE6\x97\xA5", 7, 55);  // 日
    Text(cr, layout, "IPAGothic", "\xE6\x9B\x9C\xE6\x97\xA5(D)", 26, 55, 7);  // 曜日(D)
    SunkenBox(cr, 4, 90, 17, 103, Face);
    Text(cr, layout, "IPAGothic", "CheckBox1", 21, 90, 0);
    Text(cr, layout, "IPAGothic",
         "Checked False\nSelChar 0\n\nChecked False\nSelChar 1\n\nChecked False\n", 104, 19);

    g_object_unref(layout);
    cairo_font_options_destroy(options);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
}

}  // namespace

int main() {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fputs("bare_x11: cannot open the X display (is DISPLAY set?)\n", stderr);
        return 2;
    }
    const int screen = XDefaultScreen(display);
    Window window = XCreateSimpleWindow(display, XRootWindow(display, screen), 200, 107, Width, Height, 0, 0, 0);
    XStoreName(display, window, "bare_x11");
    XSelectInput(display, window, ExposureMask | StructureNotifyMask);
    XMapWindow(display, window);

    // Drawing before the window is viewable would be lost: wait for the
    // first Expose, which follows the map.
    XEvent event;
    do {
        XNextEvent(display, &event);
    } while (event.type != Expose);

    cairo_surface_t* surface =
        cairo_xlib_surface_create(display, window, XDefaultVisual(display, screen), Width, Height);
    DrawPicture(surface);
    const cairo_status_t status = cairo_surface_status(surface);
    cairo_surface_destroy(surface);
    // The picture is on the server once it has answered.
    XSync(display, False);
    XDestroyWindow(display, window);
    XCloseDisplay(display);
    if (status != CAIRO_STATUS_SUCCESS) {
        std::fprintf(stderr, "bare_x11: cannot draw: %s\n", cairo_status_to_string(status));
        return 1;
    }
    return 0;
}
