#pragma once
// An image in memory: the back buffer of a native window and what a canvas
// draws on. The pixels are a cairo ARGB32 image surface, always opaque, so a
// backend can put them on a window or into a PNG unchanged; the canvas
// writes them directly, which keeps lines and fills pixel-exact.

#include <cstdint>
#include <string>

#include "platform/core/Export.h"
#include "platform/graphics/GraphicsTypes.h"

// The cairo type, declared so that this header stays free of cairo.
typedef struct _cairo_surface cairo_surface_t;

namespace pickchar {

class PICKCHAR_API TSurface {
public:
    // Larger sides than this are refused; the limit is cairo's.
    static constexpr int MaxSide = 32767;

    // A surface of the given size, all white. Raises Exception for a
    // negative or too large size.
    TSurface(int width, int height);
    ~TSurface();
    TSurface(const TSurface&) = delete;
    TSurface& operator=(const TSurface&) = delete;

    // In device pixels.
    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    TRect Bounds() const { return Rect(0, 0, FWidth, FHeight); }
    // The device scale a canvas draws on this surface with: the window's,
    // for a back buffer; 1 for a surface of one's own.
    TDeviceScale Scale() const { return FScale; }
    void SetScale(TDeviceScale scale) {
        FScale = scale;
        FLogicalBounds = scale.Covering(Bounds());
    }
    // The logical rectangle the surface's pixels show.
    const TRect& LogicalBounds() const { return FLogicalBounds; }
    // Keeps the pixels that both sizes share; new ones are white.
    void Resize(int width, int height);

    // 0xBBGGRR, or CLR_INVALID outside the surface.
    TColor Pixel(int x, int y) const;
    void SetPixel(int x, int y, TColor rgb);

    // The drawing primitives of the canvas, in surface coordinates. Each
    // takes an RGB colour (no system colours) and touches only pixels inside
    // both `clip` and the surface.
    void FillRect(const TRect& rect, const TRect& clip, TColor rgb);
    void XorPixel(int x, int y, const TRect& clip, TColor rgb);
    // Blends `rgb` over the surface with the coverage of an 8-bit mask whose
    // top-left pixel lands on (x, y).
    void BlendMask(int x, int y, const std::uint8_t* alpha, int width, int height, int stride, const TRect& clip,
                   TColor rgb);

    // Writes the picture as a PNG file, replacing `path` only once the whole
    // file is on the disk (WriteFileReplacing), so a failure leaves what was
    // there. Raises Exception naming the file and the reason when it cannot.
    void SavePng(const std::string& path) const;

    // For backends. Cairo is told that the pixels may have changed, so it
    // sees what the canvas wrote; a backend that draws on the surface with
    // cairo must call cairo_surface_flush before the canvas draws again.
    // Resize replaces the cairo surface.
    cairo_surface_t* CairoSurface();

private:
    std::uint32_t* Row(int y) { return FPixels + static_cast<std::ptrdiff_t>(y) * FStride; }
    const std::uint32_t* Row(int y) const { return FPixels + static_cast<std::ptrdiff_t>(y) * FStride; }
    TRect ClipToSurface(const TRect& rect) const;

    cairo_surface_t* FSurface = nullptr;
    std::uint32_t* FPixels = nullptr;
    int FStride = 0;  // in pixels
    int FWidth = 0;
    int FHeight = 0;
    TDeviceScale FScale;
    TRect FLogicalBounds;
};

}  // namespace pickchar
