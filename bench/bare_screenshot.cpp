// The demonstration form's start-up picture drawn straight with Cairo and
// Pango: the same size, fonts, texts and sunken boxes, with none of the
// component layer but its file writing (no form resource, no controls, no
// messages). It is the floor that docs/performance.md holds
// `pickchar-demo --screenshot` against; the layout is copied from that
// picture, not computed. It writes the PNG with the program's own
// WriteFileReplacing, as TSurface::SavePng does (into a new file beside the
// target, flushed to the disk, then renamed over it, and the directory
// flushed), so the comparison holds the layer's cost alone.
//
//   bare_screenshot FILE.png

#include <cstdio>
#include <string>

#include "BarePicture.h"
#include "platform/core/FileWriter.h"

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
    cairo_surface_flush(surface);
    const std::string target = argv[1];
    using pickchar::TFileWriter;
    const std::string reason = pickchar::WriteFileReplacing(target, [surface](TFileWriter& out) -> std::string {
        const cairo_status_t status = cairo_surface_write_to_png_stream(
            surface,
            [](void* closure, const unsigned char* data, unsigned int length) {
                return static_cast<TFileWriter*>(closure)->Write(data, length) ? CAIRO_STATUS_SUCCESS
                                                                                : CAIRO_STATUS_WRITE_ERROR;
            },
            &out);
        return status == CAIRO_STATUS_SUCCESS || out.Error() != 0 ? std::string() : cairo_status_to_string(status);
    });
    cairo_surface_destroy(surface);
    if (!reason.empty()) {
        std::fprintf(stderr, "bare_screenshot: cannot write '%s': %s\n", target.c_str(), reason.c_str());
        return 1;
    }
    return 0;
}
