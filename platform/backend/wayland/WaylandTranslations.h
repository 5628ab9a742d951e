#pragma once
// The Wayland backend's translations, which need no compositor: how a back
// buffer goes on a surface at a scale (the buffer scale, the viewport, the
// surface's size) and how surface coordinates become device and logical
// pixels; the compositor's scale of a surface; pointer buttons; the timing
// of key repeat; and the messages for a missing display and a protocol
// error. Free of Wayland's headers, so tests take them as they are.

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/core/Export.h"
#include "platform/graphics/Graphics.h"
#include "platform/core/Messages.h"

namespace pickchar {

// How many screen pixels the compositor gives one unit of a surface: a
// whole number (the largest wl_output.scale of the outputs the surface is
// on, or wl_surface.preferred_buffer_scale), or a fraction in 120ths where
// the compositor sends wp_fractional_scale_v1's preferred scale.
struct PICKCHAR_API TCompositorScale {
    std::uint32_t In120ths = 120;
    bool Fractional = false;

    static TCompositorScale Whole(int scale);
    static TCompositorScale Fraction(std::uint32_t in120ths) { return {in120ths, true}; }
    // The whole number, 0 for a fraction that is not one.
    int WholeNumber() const { return In120ths % 120 == 0 ? static_cast<int>(In120ths / 120) : 0; }
    friend bool operator==(TCompositorScale, TCompositorScale) = default;
};

// The device scale of a window that follows the compositor (neither the
// program nor PICKCHAR_SCALE chose one): the compositor's, snapped and
// clamped as TDeviceScale::FromFactor does (1.05 draws as 1).
PICKCHAR_API TDeviceScale FollowingScale(TCompositorScale compositor);

// The largest of the outputs' whole scales, at least 1: a surface on two
// outputs is drawn for the denser one.
PICKCHAR_API int LargestOutputScale(std::span<const int> scales);

// How a window's back buffer goes on its surface. The back buffer is
// Device pixels (the logical size at the window's device scale); the
// surface is Surface units of the compositor, so that a device pixel
// covers one screen pixel: the logical size when the window's scale is the
// compositor's, else as much larger or smaller as the scales differ (a
// window at --scale 2 on an output of scale 1 is twice as large, as on
// X11). The compositor learns the surface's size from the buffer scale
// (Device / BufferScale) or, where that is not whole, from a viewport.
struct PICKCHAR_API TSurfaceGeometry {
    TSize Device{1, 1};
    TSize Surface{1, 1};
    int BufferScale = 1;
    bool Viewport = false;  // the surface's size set through wp_viewport

    // The device pixel that holds a point in surface coordinates.
    TPoint DeviceAt(double x, double y) const;
    // The device pixels of a size in surface units, such as one the
    // compositor asks for.
    TSize DeviceOf(TSize surface) const;
    // A distance in logical pixels, as surface units (for a popup's place
    // against its parent).
    TPoint SurfaceOf(TPoint device) const;
    friend bool operator==(const TSurfaceGeometry&, const TSurfaceGeometry&) = default;
};

// `logical` is the window's client size, `scale` its device scale;
// `viewporter` tells whether the compositor offers wp_viewporter.
PICKCHAR_API TSurfaceGeometry SurfaceGeometry(TSize logical, TDeviceScale scale, TCompositorScale compositor,
                                              bool viewporter);

// The left, middle and right buttons of Linux's input codes (BTN_LEFT...),
// which wl_pointer.button reports; the others are none of the layer's.
PICKCHAR_API std::optional<TMouseButton> WaylandMouseButton(std::uint32_t code);

// Key repeat, done by the client: Wayland sends one press and one release
// however long a key is held. The compositor's wl_keyboard.repeat_info
// gives the rate (repeats a second, 0 for none) and the delay before the
// first; a repeat comes at most once an interval, and a program that was
// busy gets one repeat, not the burst it missed.
class PICKCHAR_API TKeyRepeat {
public:
    using TTime = std::chrono::milliseconds;

    void SetRate(int perSecond, int delayMs);
    // A key that repeats went down at `now`: it repeats after the delay.
    void Start(std::uint32_t key, TTime now);
    // The repeating key went up (other keys leave it repeating: the last
    // key pressed is the one that repeats).
    void Stop(std::uint32_t key);
    void StopAll() { FKey.reset(); }
    std::optional<std::uint32_t> Key() const { return FKey; }
    // When the next repeat is due, if a key repeats.
    std::optional<TTime> Due() const;
    // Whether a repeat is due at `now`; if so the next is scheduled.
    bool Take(TTime now);

private:
    int FRate = 25;     // the usual defaults, until the compositor says
    int FDelayMs = 600;
    std::optional<std::uint32_t> FKey;
    TTime FDue{0};
};

// The socket a client connects to: WAYLAND_DISPLAY as a path when it is
// one, else its name (wayland-0 when unset) in XDG_RUNTIME_DIR; empty when
// there is no runtime folder to look in.
PICKCHAR_API std::string WaylandSocketPath(const char* waylandDisplay, const char* runtimeDir);

// Why no Wayland display can be had, for the no-display message; the
// socket's existence is the caller's to tell.
PICKCHAR_API std::string NoWaylandDisplayReason(const char* waylandDisplay, const char* runtimeDir,
                                                bool socketExists);

// The report of a protocol error, after which the compositor has closed
// the connection: the object (interface and id), the error's code, and the
// compositor's text when it sent one.
PICKCHAR_API std::string WaylandProtocolErrorMessage(std::string_view interfaceName, std::uint32_t objectId,
                                                     std::uint32_t code, std::string_view text);

}  // namespace pickchar
