#pragma once
// The keyboard of the Wayland backend: the compositor's keymap through
// xkbcommon, the modifiers, each key reported untranslated to the window
// that has the keyboard focus, and key repeat, which the client does itself
// (Wayland sends no repeated presses) by a timer among the layer's wait
// sources, at the rate and delay of the compositor's repeat_info.
//
// The keymap is compiled when the first key needs it, not when the
// compositor sends it: a program that only shows a window never pays for
// it.

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/backend/Backend.h"
#include "platform/backend/WaitSources.h"
#include "platform/backend/wayland/WaylandKeymap.h"
#include "platform/backend/wayland/WaylandTranslations.h"
#include "platform/backend/wayland/WaylandHeaders.h"

namespace pickchar {

class TWaylandSeat;
class TWaylandWindow;

class TWaylandKeyboard final : private TWaitSource {
public:
    TWaylandKeyboard(TWaylandSeat& seat, wl_keyboard* keyboard, std::uint32_t version);
    ~TWaylandKeyboard() override;
    TWaylandKeyboard(const TWaylandKeyboard&) = delete;
    TWaylandKeyboard& operator=(const TWaylandKeyboard&) = delete;

    // The modifiers held now, for pointer events.
    TShiftState Modifiers();
    TWaylandWindow* Focus() const { return FFocus; }
    void WindowGone(TWaylandWindow& window);

private:
    static void Keymap(void* data, wl_keyboard*, uint32_t format, int32_t fd, uint32_t size);
    static void Enter(void* data, wl_keyboard*, uint32_t serial, wl_surface* surface, wl_array*);
    static void Leave(void* data, wl_keyboard*, uint32_t serial, wl_surface* surface);
    static void Key(void* data, wl_keyboard*, uint32_t serial, uint32_t time, uint32_t key, uint32_t state);
    static void Modifiers(void* data, wl_keyboard*, uint32_t serial, uint32_t depressed, uint32_t latched,
                          uint32_t locked, uint32_t group);
    static void RepeatInfo(void* data, wl_keyboard*, int32_t rate, int32_t delay);
    static const wl_keyboard_listener Listener;

    // The keymap, compiled on first use; null when the compositor sent none
    // that compiles.
    const std::shared_ptr<TWaylandKeymap>& CompiledKeymap();
    void Report(std::uint32_t keycode, bool pressed, std::uint32_t time);
    void StopRepeat();
    void Prepare(std::vector<pollfd>& fds, int& timeoutMs) override;
    void Dispatch(std::span<const pollfd> fds) override;

    TWaylandSeat& FSeat;
    wl_keyboard* FKeyboard;
    std::uint32_t FVersion;
    xkb_context* FContext = nullptr;
    std::string FKeymapText;  // until compiled
    std::shared_ptr<TWaylandKeymap> FKeymap;
    bool FKeymapFailed = false;
    TWaylandKeymap::TMods FMods;
    TWaylandWindow* FFocus = nullptr;
    TKeyRepeat FRepeat;
    bool FRepeatWaiting = false;  // registered as a wait source
    // The compositor's time of the last key and when it came by the steady
    // clock: a repeat, which the compositor never sends, is timed from it.
    std::uint32_t FKeyTime = 0;
    std::chrono::milliseconds FKeyTimeAt{0};
};

}  // namespace pickchar
