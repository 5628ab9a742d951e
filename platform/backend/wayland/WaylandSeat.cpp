/*
 * Turns the seat's events into calls on the windows and keeps the pointer's cursor image.
 * Capabilities creates and drops the keyboard and the pointer; keyboard questions are passed on to
 * FKeyboard. Enter picks the window that later pointer events go to, and Leave, ReleasePointer or
 * WindowGone clears it. Motion is held in FMotion until a frame, a button or a leave sends it.
 * Cursor themes are loaded once for each scale, and one surface is reused to show them.
 */
#include "platform/backend/wayland/WaylandSeat.h"

#include <cstdlib>
#include <string>

#include "platform/backend/wayland/WaylandConnection.h"
#include "platform/backend/wayland/WaylandKeyboard.h"
#include "platform/backend/wayland/WaylandLibraries.h"
#include "platform/backend/wayland/WaylandTranslations.h"
#include "platform/backend/wayland/WaylandWindow.h"

namespace pickchar {

// libwayland aborts on an event whose handler is null, so events of no interest still get an empty
// function, here and in PointerListener.
const wl_seat_listener TWaylandSeat::SeatListener = {
    .capabilities = &TWaylandSeat::Capabilities,
    .name = &TWaylandSeat::Name,
};

const wl_pointer_listener TWaylandSeat::PointerListener = {
    .enter = &TWaylandSeat::Enter,
    .leave = &TWaylandSeat::Leave,
    .motion = &TWaylandSeat::Motion,
    .button = &TWaylandSeat::Button,
    .axis = &TWaylandSeat::Axis,
    .frame = &TWaylandSeat::Frame,
    .axis_source = &TWaylandSeat::AxisSource,
    .axis_stop = &TWaylandSeat::AxisStop,
    .axis_discrete = &TWaylandSeat::AxisDiscrete,
// Events of later versions than the one bound, which never come.
#ifdef WL_POINTER_AXIS_VALUE120_SINCE_VERSION
    .axis_value120 = &TWaylandSeat::AxisDiscrete,
#endif
#ifdef WL_POINTER_AXIS_RELATIVE_DIRECTION_SINCE_VERSION
    .axis_relative_direction = &TWaylandSeat::AxisStop,
#endif
};

TWaylandSeat::TWaylandSeat(TWaylandConnection& connection, wl_seat* seat, std::uint32_t version)
    : FConnection(connection), FSeat(seat), FVersion(version) {
    wl_seat_add_listener(FSeat, &SeatListener, this);
}

// The keyboard and the pointer go before the seat they came from. ReleasePointer may still call
// PointerLeft, so a window under the pointer must be alive or already reported through WindowGone.
TWaylandSeat::~TWaylandSeat() {
    FKeyboard.reset();
    ReleasePointer();
    for (auto& [scale, theme] : FThemes) {
        // A theme that is not null came from the loaded library, so the table cannot be null here.
        if (theme != nullptr) WaylandCursor()->wl_cursor_theme_destroy(theme);
    }
    if (FCursorSurface != nullptr) wl_surface_destroy(FCursorSurface);
    if (FVersion >= WL_SEAT_RELEASE_SINCE_VERSION)
        wl_seat_release(FSeat);
    else
        wl_seat_destroy(FSeat);
}

TShiftState TWaylandSeat::Modifiers() { return FKeyboard != nullptr ? FKeyboard->Modifiers() : TShiftState{}; }

TWaylandWindow* TWaylandSeat::KeyboardWindow() const { return FKeyboard != nullptr ? FKeyboard->Focus() : nullptr; }

// Must run before a window is destroyed, since FPointerWindow is a plain pointer. The window gets
// no PointerLeft, and a held motion is dropped so that it cannot reach another window.
void TWaylandSeat::WindowGone(TWaylandWindow& window) {
    if (FPointerWindow == &window) {
        FPointerWindow = nullptr;
        FMotion.reset();
    }
    if (FKeyboard != nullptr) FKeyboard->WindowGone(window);
}

// A keyboard or a pointer comes and goes with its devices: sway's headless
// seat has none until a virtual keyboard connects, and loses it when the
// keyboard's client goes.
void TWaylandSeat::Capabilities(void* data, wl_seat* seat, uint32_t capabilities) {
    auto* self = static_cast<TWaylandSeat*>(data);
    const bool keyboard = (capabilities & WL_SEAT_CAPABILITY_KEYBOARD) != 0;
    const bool pointer = (capabilities & WL_SEAT_CAPABILITY_POINTER) != 0;
    // The event carries the full set of capabilities each time, so a device that is already there
    // is kept and not created again.
    if (keyboard && self->FKeyboard == nullptr) {
        self->FKeyboard = std::make_unique<TWaylandKeyboard>(*self, wl_seat_get_keyboard(seat), self->FVersion);
    } else if (!keyboard) {
        self->FKeyboard.reset();
    }
    if (pointer && self->FPointer == nullptr) {
        self->FPointer = wl_seat_get_pointer(seat);
        wl_pointer_add_listener(self->FPointer, &PointerListener, self);
    } else if (!pointer) {
        self->ReleasePointer();
    }
}

void TWaylandSeat::Name(void*, wl_seat*, const char*) {}

void TWaylandSeat::ReleasePointer() {
    if (FPointer == nullptr) return;
    // The window hears that the pointer left, as no leave event can follow once the pointer object
    // is gone.
    if (FPointerWindow != nullptr) FPointerWindow->PointerLeft();
    FPointerWindow = nullptr;
    FMotion.reset();
    if (FVersion >= WL_POINTER_RELEASE_SINCE_VERSION)
        wl_pointer_release(FPointer);
    else
        wl_pointer_destroy(FPointer);
    FPointer = nullptr;
}

void TWaylandSeat::Enter(void* data, wl_pointer*, uint32_t serial, wl_surface* surface, wl_fixed_t x, wl_fixed_t y) {
    auto* self = static_cast<TWaylandSeat*>(data);
    self->FLastSerial = serial;
    // A position held from before belongs to another surface's coordinates.
    self->FMotion.reset();
    // Surfaces of libdecor's title bar are not ours.
    self->FPointerWindow = self->FConnection.WindowOf(surface);
    if (self->FPointerWindow == nullptr) return;
    // Needs FPointerWindow for the scale, and the serial of this enter, which the compositor
    // checks when a cursor is set.
    self->SetCursor(serial);
    self->FPointerWindow->PointerEntered(wl_fixed_to_double(x), wl_fixed_to_double(y), self->Modifiers());
}

void TWaylandSeat::Leave(void* data, wl_pointer*, uint32_t serial, wl_surface*) {
    auto* self = static_cast<TWaylandSeat*>(data);
    self->FLastSerial = serial;
    // Before the window is cleared, as SendMotion drops nothing and sends nothing without one; the
    // last position thus arrives ahead of PointerLeft.
    self->SendMotion();
    TWaylandWindow* window = std::exchange(self->FPointerWindow, nullptr);
    if (window != nullptr) window->PointerLeft();
}

void TWaylandSeat::Motion(void* data, wl_pointer*, uint32_t, wl_fixed_t x, wl_fixed_t y) {
    auto* self = static_cast<TWaylandSeat*>(data);
    if (self->FPointerWindow == nullptr) return;
    // A later motion in the same frame replaces this one: (10, 10) and then (12, 11) give a single
    // PointerMoved with 12, 11. Pointers too old to send frames pass each motion on at once.
    self->FMotion = std::pair{wl_fixed_to_double(x), wl_fixed_to_double(y)};
    if (self->FVersion < WL_POINTER_FRAME_SINCE_VERSION) self->SendMotion();
}

void TWaylandSeat::SendMotion() {
    if (!FMotion || FPointerWindow == nullptr) return;
    const auto [x, y] = *FMotion;
    // Cleared before the call, so if the window's handler leads back here the same motion is not
    // sent twice.
    FMotion.reset();
    FPointerWindow->PointerMoved(x, y, Modifiers());
}

void TWaylandSeat::Button(void* data, wl_pointer*, uint32_t serial, uint32_t time, uint32_t button, uint32_t state) {
    auto* self = static_cast<TWaylandSeat*>(data);
    self->FLastSerial = serial;
    // The window learns the position before the press or release at it. Its handler may make the
    // window go away, which is why FPointerWindow is tested only after this.
    self->SendMotion();
    const std::optional<TMouseButton> which = WaylandMouseButton(button);
    if (!which || self->FPointerWindow == nullptr) return;
    self->FPointerWindow->ButtonChanged(*which, state == WL_POINTER_BUTTON_STATE_PRESSED, time, self->Modifiers());
}

void TWaylandSeat::Axis(void*, wl_pointer*, uint32_t, uint32_t, wl_fixed_t) {}

void TWaylandSeat::Frame(void* data, wl_pointer*) { static_cast<TWaylandSeat*>(data)->SendMotion(); }

void TWaylandSeat::AxisSource(void*, wl_pointer*, uint32_t) {}

void TWaylandSeat::AxisStop(void*, wl_pointer*, uint32_t, uint32_t) {}

void TWaylandSeat::AxisDiscrete(void*, wl_pointer*, uint32_t, int32_t) {}

// --- The cursor -------------------------------------------------------------------------

// XCURSOR_THEME and XCURSOR_SIZE, as every toolkit reads them; the
// library's own cursors where no theme is installed. Without the library
// the compositor's cursor stays.
wl_cursor_theme* TWaylandSeat::ThemeFor(int scale) {
    if (const auto found = FThemes.find(scale); found != FThemes.end()) return found->second;
    const TWaylandCursor* cursors = WaylandCursor();
    // The null is stored too, so later calls for this scale return at once.
    if (cursors == nullptr) return FThemes[scale] = nullptr;
    const char* name = std::getenv("XCURSOR_THEME");
    int size = 24;
    if (const char* text = std::getenv("XCURSOR_SIZE"); text != nullptr) {
        // Text that is no number gives 0 and keeps 24, as does a size over 256.
        const int given = std::atoi(text);
        if (given > 0 && given <= 256) size = given;
    }
    // Sizes are in logical pixels: 24 at scale 2 loads images of nominal size 48. A null name
    // selects the library's default theme.
    wl_cursor_theme* theme = cursors->wl_cursor_theme_load(name, size * scale, FConnection.Shm());
    FThemes.emplace(scale, theme);
    return theme;
}

// Callers make sure FPointerWindow is set. Where no image can be had it returns without a request,
// leaving the cursor to the compositor.
void TWaylandSeat::SetCursor(std::uint32_t serial) {
    const int whole = std::max(1, FPointerWindow->Geometry().BufferScale);
    wl_cursor_theme* theme = ThemeFor(whole);
    if (theme == nullptr) return;
    const TWaylandCursor& cursors = *WaylandCursor();
    wl_cursor* cursor = cursors.wl_cursor_theme_get_cursor(theme, "left_ptr");
    if (cursor == nullptr) cursor = cursors.wl_cursor_theme_get_cursor(theme, "default");
    if (cursor == nullptr || cursor->image_count == 0) return;
    // Only the first image is shown, so an animated cursor stands still.
    wl_cursor_image* image = cursor->images[0];
    wl_buffer* buffer = cursors.wl_cursor_image_get_buffer(image);
    if (buffer == nullptr) return;
    // A buffer scale must divide the image.
    const int scale = image->width % static_cast<unsigned>(whole) == 0 && image->height % static_cast<unsigned>(whole) == 0 ? whole : 1;
    if (FCursorSurface == nullptr) FCursorSurface = wl_compositor_create_surface(FConnection.Compositor());
    if (wl_surface_get_version(FCursorSurface) >= WL_SURFACE_SET_BUFFER_SCALE_SINCE_VERSION) {
        wl_surface_set_buffer_scale(FCursorSurface, scale);
    }
    // Attach, damage and scale are pending state that takes effect together at the commit. The
    // buffer belongs to the theme and is not destroyed here.
    wl_surface_attach(FCursorSurface, buffer, 0, 0);
    wl_surface_damage(FCursorSurface, 0, 0, INT32_MAX, INT32_MAX);
    wl_surface_commit(FCursorSurface);
    wl_pointer_set_cursor(FPointer, serial, FCursorSurface, static_cast<int32_t>(image->hotspot_x) / scale,
                          static_cast<int32_t>(image->hotspot_y) / scale);
}

}  // namespace pickchar
