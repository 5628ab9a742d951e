/*
 * Holds a picture as 32-bit pixels inside a cairo image and edits them directly in memory with row
 * loops, leaving allocation and PNG writing to cairo. Pixels written here are opaque: new area is
 * filled with opaque white, ToPixel supplies the alpha byte, and the XOR leaves that byte alone.
 * Fills and mask blending cut their rectangle to the caller's clip and then to the surface before
 * they touch a row. Because cairo does not see these direct writes, the surface is marked dirty or
 * flushed before cairo reads it. Resize replaces the cairo image.
 */
#include "platform/render/Surface.h"

#include <cairo.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

#include "platform/SysUtils.h"

namespace pickchar {

namespace {

constexpr std::uint32_t OpaqueWhite = 0xFFFFFFFFu;

// TColor is 0x00BBGGRR; an opaque ARGB32 pixel is 0xFFRRGGBB.
constexpr std::uint32_t ToPixel(TColor rgb) {
    // The top byte of the TColor is dropped: pure red 0x000000FF becomes 0xFFFF0000.
    return 0xFF000000u | ((rgb & 0xFFu) << 16) | (rgb & 0xFF00u) | ((rgb >> 16) & 0xFFu);
}
constexpr TColor FromPixel(std::uint32_t p) { return ((p >> 16) & 0xFFu) | (p & 0xFF00u) | ((p & 0xFFu) << 16); }

void CheckSize(int width, int height) {
    // Zero is allowed, so a surface may have no pixels at all.
    if (width < 0 || height < 0 || width > TSurface::MaxSide || height > TSurface::MaxSide) {
        throw Exception("Invalid surface size " + std::to_string(width) + " x " + std::to_string(height) +
                        ": each side must be 0 to " + std::to_string(TSurface::MaxSide));
    }
}

cairo_surface_t* CreateImage(int width, int height) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    // Cairo reports failure through a surface in an error state, not a null pointer, and even that
    // surface has to be destroyed.
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        std::string reason = cairo_status_to_string(cairo_surface_status(s));
        cairo_surface_destroy(s);
        throw Exception("Cannot create a surface of " + std::to_string(width) + " x " + std::to_string(height) +
                        ": " + reason);
    }
    return s;
}

}  // namespace

TSurface::TSurface(int width, int height) {
    CheckSize(width, height);
    Resize(width, height);
}

TSurface::~TSurface() {
    if (FSurface != nullptr) cairo_surface_destroy(FSurface);
}

void TSurface::Resize(int width, int height) {
    CheckSize(width, height);
    // The null test lets the constructor's first call through, whatever the size.
    if (FSurface != nullptr && width == FWidth && height == FHeight) return;
    // The new image is complete before the old one goes: an exception here leaves the surface as
    // it was, and Row below still reads the old pixels.
    cairo_surface_t* s = CreateImage(width, height);
    auto* pixels = reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(s));
    // Cairo counts the stride in bytes, the row pointers in pixels of 4 bytes.
    const int stride = cairo_image_surface_get_stride(s) / 4;
    for (int y = 0; pixels != nullptr && y < height; ++y) {
        std::uint32_t* row = pixels + static_cast<std::ptrdiff_t>(y) * stride;
        int kept = 0;
        if (y < FHeight) {
            // Growing from 3 to 5 columns copies 3 and whitens 2; shrinking from 5 to 3 copies 3
            // and whitens none. Rows below the old height keep nothing and turn white.
            kept = std::min(width, FWidth);
            std::copy_n(Row(y), kept, row);
        }
        std::fill(row + kept, row + width, OpaqueWhite);
    }
    cairo_surface_mark_dirty(s);
    if (FSurface != nullptr) cairo_surface_destroy(FSurface);
    FSurface = s;
    FPixels = pixels;
    FStride = stride;
    FWidth = width;
    FHeight = height;
}

TRect TSurface::ClipToSurface(const TRect& rect) const { return IntersectRect(rect, Bounds()); }

TColor TSurface::Pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= FWidth || y >= FHeight) return CLR_INVALID;
    return FromPixel(Row(y)[x]);
}

void TSurface::SetPixel(int x, int y, TColor rgb) {
    if (x < 0 || y < 0 || x >= FWidth || y >= FHeight) return;
    Row(y)[x] = ToPixel(rgb);
}

void TSurface::FillRect(const TRect& rect, const TRect& clip, TColor rgb) {
    const TRect r = ClipToSurface(IntersectRect(rect, clip));
    if (r.IsEmpty()) return;
    const std::uint32_t p = ToPixel(rgb);
    for (int y = r.Top; y < r.Bottom; ++y) std::fill(Row(y) + r.Left, Row(y) + r.Right, p);
}

void TSurface::XorPixel(int x, int y, const TRect& clip, TColor rgb) {
    if (!clip.Contains({x, y}) || x < 0 || y < 0 || x >= FWidth || y >= FHeight) return;
    // The alpha byte is masked out of the XOR, so an opaque pixel stays opaque, and the same call
    // made twice restores the old colour.
    Row(y)[x] ^= ToPixel(rgb) & 0x00FFFFFFu;
}

void TSurface::BlendMask(int x, int y, const std::uint8_t* alpha, int width, int height, int stride,
                         const TRect& clip, TColor rgb) {
    // The far edges are added in 64 bits and clamped, since x + width can pass INT_MAX.
    auto sat = [](long long v) { return static_cast<int>(std::clamp<long long>(v, INT_MIN, INT_MAX)); };
    const TRect r = ClipToSurface(IntersectRect(
        Rect(x, y, sat(static_cast<long long>(x) + width), sat(static_cast<long long>(y) + height)), clip));
    if (r.IsEmpty()) return;
    const std::uint32_t sr = rgb & 0xFFu;
    const std::uint32_t sg = (rgb >> 8) & 0xFFu;
    const std::uint32_t sb = (rgb >> 16) & 0xFFu;
    for (int py = r.Top; py < r.Bottom; ++py) {
        // Skips the mask rows and columns that clipping removed: with x = -3 and r.Left = 0,
        // reading starts at column 3 of the mask.
        const std::uint8_t* a = alpha + static_cast<std::ptrdiff_t>(py - y) * stride + (r.Left - x);
        std::uint32_t* d = Row(py) + r.Left;
        for (int px = r.Left; px < r.Right; ++px, ++a, ++d) {
            const std::uint32_t cov = *a;
            if (cov == 0) continue;
            if (cov == 255) {
                *d = 0xFF000000u | (sr << 16) | (sg << 8) | sb;
                continue;
            }
            const std::uint32_t inv = 255 - cov;
            // (s * a + d * (255 - a)) / 255, rounded, per channel.
            auto mix = [&](std::uint32_t s, std::uint32_t dst) {
                // Gives the rounded quotient without a division: s = 255, cov = 128, dst = 0 make
                // t = 32768, and (32768 + 128) >> 8 is 128.
                const std::uint32_t t = s * cov + dst * inv + 128;
                return (t + (t >> 8)) >> 8;
            };
            const std::uint32_t dr = mix(sr, (*d >> 16) & 0xFFu);
            const std::uint32_t dg = mix(sg, (*d >> 8) & 0xFFu);
            const std::uint32_t db = mix(sb, *d & 0xFFu);
            *d = 0xFF000000u | (dr << 16) | (dg << 8) | db;
        }
    }
}

void TSurface::SavePng(const std::string& path) const {
    if (path.empty()) throw Exception("Cannot save the image: no file name given");
    cairo_surface_flush(FSurface);
    // Cleared so that a stale errno from an earlier call is not reported; if it is still 0 after a
    // failure, cairo's own status text is used.
    errno = 0;
    const cairo_status_t status = cairo_surface_write_to_png(FSurface, path.c_str());
    if (status != CAIRO_STATUS_SUCCESS) {
        std::string reason = errno != 0 ? std::strerror(errno) : cairo_status_to_string(status);
        throw Exception("Cannot save the image to '" + path + "': " + reason);
    }
}

cairo_surface_t* TSurface::CairoSurface() {
    // Tells cairo about pixels written directly since it last looked. The surface stays owned
    // here, and a later Resize to another size releases it.
    cairo_surface_mark_dirty(FSurface);
    return FSurface;
}

}  // namespace pickchar
