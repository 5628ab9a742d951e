/*
 * Turns sizes, points, times and names into the values the Wayland backend needs, without calling
 * Wayland. SurfaceGeometry settles how many device pixels a back buffer has and how many units its
 * surface has; DeviceAt, DeviceOf and SurfaceOf then convert by the ratio of those two sizes, so
 * they hold only for the geometry they are called on. TKeyRepeat alone keeps state between calls:
 * SetRate and Start set it up, and Take moves its due time on.
 */
#include "platform/backend/wayland/WaylandTranslations.h"

#include <linux/input-event-codes.h>

#include <algorithm>
#include <cmath>

#include "platform/backend/Backend.h"

namespace pickchar {

namespace {

// round(n / d) for n >= 0, d > 0, at least 1.
int RoundedRatio(long long n, long long d) { return static_cast<int>(std::max(1LL, (2 * n + d) / (2 * d))); }

bool Divides(int divisor, TSize size) { return size.cx % divisor == 0 && size.cy % divisor == 0; }

}  // namespace

// A scale below 1 counts as 1, so the result is at least 120; scale 2 gives 240.
TCompositorScale TCompositorScale::Whole(int scale) {
    return {static_cast<std::uint32_t>(std::max(1, scale)) * 120U, false};
}

TDeviceScale FollowingScale(TCompositorScale compositor) {
    return TDeviceScale::FromFactor(static_cast<double>(compositor.In120ths) / 120.0);
}

// An empty list gives 1.
int LargestOutputScale(std::span<const int> scales) {
    int largest = 1;
    for (const int scale : scales) largest = std::max(largest, scale);
    return largest;
}

TSurfaceGeometry SurfaceGeometry(TSize logical, TDeviceScale scale, TCompositorScale compositor, bool viewporter) {
    TSurfaceGeometry g;
    g.Device = {WindowDeviceSide(scale, logical.cx), WindowDeviceSide(scale, logical.cy)};
    const TSize sides{std::max(1, logical.cx), std::max(1, logical.cy)};
    // One device pixel a screen pixel: the surface is the device size at
    // the compositor's scale, which is the logical size when the window
    // follows the compositor.
    const long long in120ths = std::max<std::uint32_t>(1, compositor.In120ths);
    // The logical size is taken as it is when the window follows the compositor, since working
    // back from device pixels would miss it wherever the scale was snapped. At 126/120 (1.05,
    // drawn as 1) a window 100 wide stays 100 units, where the ratio would give 95.
    const TSize surface = scale == FollowingScale(compositor)
                              ? sides
                              : TSize{RoundedRatio(g.Device.cx * 120LL, in120ths),
                                      RoundedRatio(g.Device.cy * 120LL, in120ths)};
    const int whole = compositor.WholeNumber();
    // A buffer's sides must be multiples of its scale, and the quotient must be the very surface
    // wanted. At scale 1 on an output of scale 2, 100 by 50 device pixels give 50 by 25 units with
    // buffer scale 2. A fractional 240 is whole too but goes on to the viewport.
    if (!compositor.Fractional && whole >= 1 && Divides(whole, g.Device) &&
        TSize{g.Device.cx / whole, g.Device.cy / whole} == surface) {
        g.BufferScale = whole;
        g.Surface = surface;
        return g;
    }
    // BufferScale stays 1 here, as the viewport alone sets the size.
    if (viewporter) {
        g.Viewport = true;
        g.Surface = surface;
        return g;
    }
    // Without a viewport only a whole buffer scale can make the surface
    // smaller than the buffer: the window's own, where it divides the
    // buffer, else 1 (each device pixel one unit, enlarged by the
    // compositor).
    const int own = scale.IsWhole() ? scale.Units() / TDeviceScale::Unit : 1;
    // A window at scale 3 with 303 by 153 device pixels on an output of scale 2 cannot be halved
    // above; it gets buffer scale 3 and a surface of 101 by 51.
    g.BufferScale = Divides(own, g.Device) ? own : 1;
    g.Surface = {g.Device.cx / g.BufferScale, g.Device.cy / g.BufferScale};
    return g;
}

// Floor, not truncation, puts a point at -0.5 in a pixel left of the surface instead of in pixel
// 0. The clamp keeps the conversion to int defined for far-off values.
TPoint TSurfaceGeometry::DeviceAt(double x, double y) const {
    const auto axis = [](double v, int device, int surface) {
        const double d = std::floor(v * device / surface);
        return static_cast<int>(std::clamp(d, -1e9, 1e9));
    };
    return {axis(x, Device.cx, Surface.cx), axis(y, Device.cy, Surface.cy)};
}

// The product is taken in long long so that it cannot overflow an int, and a zero or negative side
// still gives one pixel.
TSize TSurfaceGeometry::DeviceOf(TSize surface) const {
    const auto axis = [](int s, int device, int units) {
        return RoundedRatio(static_cast<long long>(std::max(0, s)) * device, units);
    };
    return {axis(surface.cx, Device.cx, Surface.cx), axis(surface.cy, Device.cy, Surface.cy)};
}

// Distances may be zero or negative, so nothing is raised to 1 here; halves round away from zero,
// -3 pixels at two a unit giving -2.
TPoint TSurfaceGeometry::SurfaceOf(TPoint device) const {
    const auto axis = [](int d, int units, int devicePixels) {
        return static_cast<int>(std::llround(static_cast<double>(d) * units / devicePixels));
    };
    return {axis(device.X, Surface.cx, Device.cx), axis(device.Y, Surface.cy, Device.cy)};
}

std::optional<TMouseButton> WaylandMouseButton(std::uint32_t code) {
    switch (code) {
        case BTN_LEFT:
            return TMouseButton::mbLeft;
        case BTN_MIDDLE:
            return TMouseButton::mbMiddle;
        case BTN_RIGHT:
            return TMouseButton::mbRight;
        default:
            return std::nullopt;
    }
}

void TKeyRepeat::SetRate(int perSecond, int delayMs) {
    FRate = std::max(0, perSecond);
    FDelayMs = std::max(0, delayMs);
    // Take divides by the rate, so no key may stay set while the rate is 0; Start keeps the same
    // rule.
    if (FRate == 0) FKey.reset();
}

void TKeyRepeat::Start(std::uint32_t key, TTime now) {
    if (FRate == 0) return;
    FKey = key;
    FDue = now + TTime(FDelayMs);
}

void TKeyRepeat::Stop(std::uint32_t key) {
    if (FKey == key) FKey.reset();
}

std::optional<TKeyRepeat::TTime> TKeyRepeat::Due() const {
    if (!FKey) return std::nullopt;
    return FDue;
}

bool TKeyRepeat::Take(TTime now) {
    if (!FKey || now < FDue) return false;
    // At 25 a second the interval is 40 ms. A repeat due at 600 and taken at 610 sets the next to
    // 640; if that is taken only at 700, 680 is already past and the next is 740. Rates above 1000
    // would give 0, hence the minimum of 1 ms.
    const TTime interval(std::max(1, 1000 / FRate));
    FDue += interval;
    // Behind by more than an interval: the repeats missed are not made up.
    if (FDue <= now) FDue = now + interval;
    return true;
}

std::string WaylandSocketPath(const char* waylandDisplay, const char* runtimeDir) {
    // An empty variable counts as unset, which also leaves the name with a first character to look
    // at below.
    const std::string name = waylandDisplay != nullptr && *waylandDisplay != '\0' ? waylandDisplay : "wayland-0";
    if (name.front() == '/') return name;
    if (runtimeDir == nullptr || *runtimeDir == '\0') return {};
    std::string path = runtimeDir;
    if (path.back() != '/') path += '/';
    return path + name;
}

std::string NoWaylandDisplayReason(const char* waylandDisplay, const char* runtimeDir, bool socketExists) {
    const bool named = waylandDisplay != nullptr && *waylandDisplay != '\0';
    const std::string path = WaylandSocketPath(waylandDisplay, runtimeDir);
    // The path is empty only when the name is no absolute path and there is no runtime folder.
    if (path.empty()) {
        return named ? std::string("Cannot connect to the Wayland display '") + waylandDisplay +
                           "': XDG_RUNTIME_DIR is not set"
                     : "Cannot connect to a Wayland display: WAYLAND_DISPLAY and XDG_RUNTIME_DIR are not set";
    }
    if (!named && !socketExists) {
        return "Cannot connect to a Wayland display: WAYLAND_DISPLAY is not set and there is no " + path;
    }
    const std::string shown = named ? std::string(waylandDisplay) : "wayland-0";
    if (!socketExists) return "Cannot connect to the Wayland display '" + shown + "': there is no " + path;
    // The socket is there, so what failed is the connection to it.
    return "Cannot connect to the Wayland display '" + shown + "' at " + path + " (is the compositor running?)";
}

std::string WaylandProtocolErrorMessage(std::string_view interfaceName, std::uint32_t objectId, std::uint32_t code,
                                        std::string_view text) {
    std::string message = "The Wayland compositor closed the connection after a protocol error: ";
    message += interfaceName.empty() ? std::string("an unknown object") : std::string(interfaceName);
    message += '@';
    message += std::to_string(objectId);
    message += ", error ";
    message += std::to_string(code);
    if (!text.empty()) message += ": " + std::string(text);
    return message;
}

}  // namespace pickchar
