// The demonstration form's start-up picture drawn straight with Cairo and
// Pango: the same size, fonts, texts and sunken boxes, with none of the
// component layer (no form resource, no controls, no messages). It is the
// floor that docs/performance.md holds `pickchar-demo --screenshot` against;
// the layout is copied from that picture, not computed.
//
//   bare_screenshot FILE.png

#include <cstdio>

#include "BarePicture.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: bare_screenshot FILE.png\n", stderr);
        return 2;
    }
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, bare::PictureWidth, bare::PictureHeight);
    cairo_t* cr = cairo_create(surface);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    bare::DrawPicture(cr, options);
    cairo_font_options_destroy(options);
    cairo_destroy(cr);
    const cairo_status_t status = cairo_surface_write_to_png(surface, argv[1]);
    cairo_surface_destroy(surface);
    if (status != CAIRO_STATUS_SUCCESS) {
        std::fprintf(stderr, "bare_screenshot: cannot write '%s': %s\n", argv[1], cairo_status_to_string(status));
        return 1;
    }
    return 0;
}
