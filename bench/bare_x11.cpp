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

#include "BarePicture.h"

namespace {

constexpr int Width = bare::PictureWidth;
constexpr int Height = bare::PictureHeight;

void DrawPicture(cairo_surface_t* surface) {
    cairo_t* cr = cairo_create(surface);
    // The program's own text settings. Without them an X surface would
    // take the X server's defaults (full hinting), which draw other glyphs.
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
    bare::DrawPicture(cr, options);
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
