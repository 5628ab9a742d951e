// The demonstration form's start-up picture drawn straight with Cairo and
// Pango: the same size, fonts, texts and sunken boxes, with none of the
// component layer (no form resource, no controls, no messages). It is the
// floor that docs/performance.md holds `pickchar-demo --screenshot` against;
// the layout is copied from that picture, not computed. It writes the PNG
// as the program must, so the comparison holds the layer's cost alone: into
// a new file beside the target, flushed to the disk, then renamed over it,
// and the directory flushed.
//
//   bare_screenshot FILE.png

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>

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
    const std::string target = argv[1];
    const std::string temp = target + ".bare.tmp";
    const cairo_status_t status = cairo_surface_write_to_png(surface, temp.c_str());
    cairo_surface_destroy(surface);
    if (status != CAIRO_STATUS_SUCCESS) {
        std::fprintf(stderr, "bare_screenshot: cannot write '%s': %s\n", temp.c_str(), cairo_status_to_string(status));
        unlink(temp.c_str());
        return 1;
    }
    const int fd = open(temp.c_str(), O_RDONLY | O_CLOEXEC);
    const bool flushed = fd >= 0 && fsync(fd) == 0;
    if (fd >= 0) close(fd);
    if (!flushed || rename(temp.c_str(), target.c_str()) != 0) {
        std::perror("bare_screenshot");
        unlink(temp.c_str());
        return 1;
    }
    const std::size_t slash = target.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : target.substr(0, slash == 0 ? 1 : slash);
    if (const int d = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); d >= 0) {
        fsync(d);
        close(d);
    }
    return 0;
}
