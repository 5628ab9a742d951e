#include "platform/graphics/Surface.h"

#include <cairo.h>
#include <sys/mman.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/core/FileWriter.h"
#include "platform/core/SysUtils.h"

namespace pickchar {

namespace {

constexpr std::uint32_t OpaqueWhite = 0xFFFFFFFFu;

// TColor is 0x00BBGGRR; an opaque ARGB32 pixel is 0xFFRRGGBB.
constexpr std::uint32_t ToPixel(TColor rgb) {
    return 0xFF000000u | ((rgb & 0xFFu) << 16) | (rgb & 0xFF00u) | ((rgb >> 16) & 0xFFu);
}
constexpr TColor FromPixel(std::uint32_t p) { return ((p >> 16) & 0xFFu) | (p & 0xFF00u) | ((p & 0xFFu) << 16); }

void CheckSize(int width, int height) {
    if (width < 0 || height < 0 || width > TSurface::MaxSide || height > TSurface::MaxSide) {
        throw Exception("Invalid surface size " + std::to_string(width) + " x " + std::to_string(height) +
                        ": each side must be 0 to " + std::to_string(TSurface::MaxSide));
    }
}

void FreePixels(void* data) { std::free(data); }
const cairo_user_data_key_t PixelsKey{};
constexpr std::size_t HugePage = std::size_t{2} << 20;

// The pixels of a large surface in transparent huge pages where the kernel
// grants them: a wide back buffer puts each of its rows on a page of its
// own (a form 2000 logical pixels wide at scale 2 spans 16 KB a row), so a
// control painting a rectangle of it touches a page per row, and with small
// pages the misses of the address translation cost more than the pixels.
// Null for a small surface or when memory is short; cairo allocates then.
unsigned char* LargePixels(int stride, int height) {
    const std::size_t bytes = static_cast<std::size_t>(stride) * static_cast<std::size_t>(height);
    if (bytes < HugePage) return nullptr;
    void* data = nullptr;
    if (posix_memalign(&data, HugePage, (bytes + HugePage - 1) / HugePage * HugePage) != 0) return nullptr;
    madvise(data, bytes, MADV_HUGEPAGE);  // a hint: without it the pages are only smaller
    return static_cast<unsigned char*>(data);
}

cairo_surface_t* CreateImage(int width, int height) {
    const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, width);
    unsigned char* data = stride > 0 ? LargePixels(stride, height) : nullptr;
    cairo_surface_t* s = data != nullptr
                             ? cairo_image_surface_create_for_data(data, CAIRO_FORMAT_ARGB32, width, height, stride)
                             : cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_status_t status = cairo_surface_status(s);
    if (status == CAIRO_STATUS_SUCCESS && data != nullptr) {
        status = cairo_surface_set_user_data(s, &PixelsKey, data, FreePixels);
        if (status == CAIRO_STATUS_SUCCESS) data = nullptr;  // the surface frees them now
    }
    if (status != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        std::free(data);
        throw Exception("Cannot create a surface of " + std::to_string(width) + " x " + std::to_string(height) +
                        ": " + cairo_status_to_string(status));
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
    if (FSurface != nullptr && width == FWidth && height == FHeight) return;
    cairo_surface_t* s = CreateImage(width, height);
    auto* pixels = reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(s));
    const int stride = cairo_image_surface_get_stride(s) / 4;
    for (int y = 0; pixels != nullptr && y < height; ++y) {
        std::uint32_t* row = pixels + static_cast<std::ptrdiff_t>(y) * stride;
        int kept = 0;
        if (y < FHeight) {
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
    FLogicalBounds = FScale.Covering(Bounds());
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
    Row(y)[x] ^= ToPixel(rgb) & 0x00FFFFFFu;
}

void TSurface::BlendMask(int x, int y, const std::uint8_t* alpha, int width, int height, int stride,
                         const TRect& clip, TColor rgb) {
    const TRect r = ClipToSurface(IntersectRect(pickchar::Bounds(x, y, width, height), clip));
    if (r.IsEmpty()) return;
    // (s * a + d * (255 - a)) / 255, rounded, per channel: red and blue in
    // the two 16-bit halves of one word, green in another. No half can
    // carry into the next: s * a + d * (255 - a) + 128 <= 65153, and adding
    // its high byte stays below 65536.
    const std::uint32_t source = ToPixel(rgb);
    const std::uint32_t sourceRB = source & 0x00FF00FFu;
    const std::uint32_t sourceG = source & 0x0000FF00u;
    for (int py = r.Top; py < r.Bottom; ++py) {
        const std::uint8_t* a = alpha + static_cast<std::ptrdiff_t>(py - y) * stride + (r.Left - x);
        std::uint32_t* d = Row(py) + r.Left;
        int px = r.Left;
#if defined(__SSE2__)
        // Four pixels at a time, each channel in a 16-bit lane: the same
        // sums, which stay below 65536, so the same results.
        const __m128i zero = _mm_setzero_si128();
        const __m128i src = _mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int>(source)), zero);
        const __m128i full = _mm_set1_epi16(255);
        const __m128i half = _mm_set1_epi16(128);
        auto mix = [&](__m128i dst, __m128i cov) {
            __m128i t = _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(src, cov),
                                                    _mm_mullo_epi16(dst, _mm_sub_epi16(full, cov))),
                                      half);
            return _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
        };
        for (; px + 4 <= r.Right; px += 4, a += 4, d += 4) {
            std::uint32_t four;
            std::memcpy(&four, a, 4);
            __m128i cov = _mm_cvtsi32_si128(static_cast<int>(four));
            cov = _mm_unpacklo_epi8(cov, cov);
            cov = _mm_unpacklo_epi16(cov, cov);  // each coverage byte four times
            const __m128i dst = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d));
            const __m128i lo = mix(_mm_unpacklo_epi8(dst, zero), _mm_unpacklo_epi8(cov, zero));
            const __m128i hi = mix(_mm_unpackhi_epi8(dst, zero), _mm_unpackhi_epi8(cov, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm_packus_epi16(lo, hi));
        }
#endif
        // No branch on the coverage, which changes from pixel to pixel:
        // the formula gives the destination itself for 0 and the source for
        // 255.
        for (; px < r.Right; ++px, ++a, ++d) {
            const std::uint32_t cov = *a;
            const std::uint32_t inv = 255 - cov;
            std::uint32_t rb = sourceRB * cov + (*d & 0x00FF00FFu) * inv + 0x00800080u;
            rb = ((rb + ((rb >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
            std::uint32_t g = (sourceG >> 8) * cov + ((*d >> 8) & 0xFFu) * inv + 0x80u;
            g = ((g + (g >> 8)) >> 8) & 0xFFu;
            *d = 0xFF000000u | rb | (g << 8);
        }
    }
}

void TSurface::SavePng(const std::string& path) const {
    if (path.empty()) throw Exception("Cannot save the image: no file name given");
    cairo_surface_flush(FSurface);
    // The same pixels seen as RGB24: they are opaque, so cairo writes the
    // same RGB file from them without first reading every pixel to find
    // that out.
    const std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> opaque(
        cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(FPixels), CAIRO_FORMAT_RGB24, FWidth,
                                            FHeight, FStride * 4),
        cairo_surface_destroy);
    cairo_surface_t* source = cairo_surface_status(opaque.get()) == CAIRO_STATUS_SUCCESS ? opaque.get() : FSurface;
    const std::string reason = WriteFileReplacing(path, [source](TFileWriter& out) -> std::string {
        const cairo_status_t status = cairo_surface_write_to_png_stream(
            source,
            [](void* closure, const unsigned char* data, unsigned int length) {
                return static_cast<TFileWriter*>(closure)->Write(data, length) ? CAIRO_STATUS_SUCCESS
                                                                                : CAIRO_STATUS_WRITE_ERROR;
            },
            &out);
        // A failed write tells its own reason (the writer keeps it).
        return status == CAIRO_STATUS_SUCCESS || out.Error() != 0 ? std::string() : cairo_status_to_string(status);
    });
    if (!reason.empty()) throw Exception("Cannot save the image to '" + EscapeControls(path) + "': " + reason);
}

cairo_surface_t* TSurface::CairoSurface() {
    cairo_surface_mark_dirty(FSurface);
    return FSurface;
}

}  // namespace pickchar
