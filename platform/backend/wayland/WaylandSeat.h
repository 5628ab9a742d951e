#pragma once
// The seat: its keyboard and pointer, made and let go as the compositor's
// capabilities come and go (a virtual keyboard that types and leaves), the
// pointer's enter, leave, motion, buttons and frames, and its cursor from
// the user's cursor theme. Text input through zwp_text_input_v3 belongs
// here too, beside the keyboard, for controls that take text.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>

#include "platform/graphics/Graphics.h"
#include "platform/core/Messages.h"
#include "platform/backend/wayland/WaylandHeaders.h"

namespace pickchar {

class TWaylandConnection;
class TWaylandKeyboard;
class TWaylandWindow;

class TWaylandSeat {
public:
    TWaylandSeat(TWaylandConnection& connection, wl_seat* seat, std::uint32_t version);
    ~TWaylandSeat();
    TWaylandSeat(const TWaylandSeat&) = delete;
    TWaylandSeat& operator=(const TWaylandSeat&) = delete;

    TWaylandConnection& Connection() { return FConnection; }
    wl_seat* Seat() const { return FSeat; }
    // The modifiers the keyboard holds now, for pointer events.
    TShiftState Modifiers();
    TWaylandWindow* PointerWindow() const { return FPointerWindow; }
    TWaylandWindow* KeyboardWindow() const;
    // The serial of the latest input event, for an activation request.
    std::uint32_t LastSerial() const { return FLastSerial; }
    void InputSerial(std::uint32_t serial) { FLastSerial = serial; }
    void WindowGone(TWaylandWindow& window);

private:
    static void Capabilities(void* data, wl_seat*, uint32_t capabilities);
    static void Name(void*, wl_seat*, const char*);
    static const wl_seat_listener SeatListener;
    static void Enter(void* data, wl_pointer*, uint32_t serial, wl_surface* surface, wl_fixed_t x, wl_fixed_t y);
    static void Leave(void* data, wl_pointer*, uint32_t serial, wl_surface*);
    static void Motion(void* data, wl_pointer*, uint32_t time, wl_fixed_t x, wl_fixed_t y);
    static void Button(void* data, wl_pointer*, uint32_t serial, uint32_t time, uint32_t button, uint32_t state);
    static void Axis(void*, wl_pointer*, uint32_t, uint32_t, wl_fixed_t);
    static void Frame(void* data, wl_pointer*);
    static void AxisSource(void*, wl_pointer*, uint32_t);
    static void AxisStop(void*, wl_pointer*, uint32_t, uint32_t);
    static void AxisDiscrete(void*, wl_pointer*, uint32_t, int32_t);
    static const wl_pointer_listener PointerListener;

    void ReleasePointer();
    // Motion waits for the frame it belongs to, so a frame of motions
    // moves once.
    void SendMotion();
    void SetCursor(std::uint32_t serial);
    wl_cursor_theme* ThemeFor(int scale);

    TWaylandConnection& FConnection;
    wl_seat* FSeat;
    std::uint32_t FVersion;
    wl_pointer* FPointer = nullptr;
    std::unique_ptr<TWaylandKeyboard> FKeyboard;
    TWaylandWindow* FPointerWindow = nullptr;
    std::optional<std::pair<double, double>> FMotion;  // until the frame
    std::uint32_t FLastSerial = 0;
    // The cursor: one theme per scale, loaded when the pointer first enters.
    std::map<int, wl_cursor_theme*> FThemes;
    wl_surface* FCursorSurface = nullptr;
};

}  // namespace pickchar
