#pragma once
// The keyboard of the Wayland backend: the compositor's keymap through
// xkbcommon, the modifiers, each key reported untranslated to the window
// that has the keyboard focus, and key repeat, which the client does itself
// (Wayland sends no repeated presses) by a timer among the layer's wait
// sources, at the rate and delay of the compositor's repeat_info.
//
// The keymap is compiled when the first key needs it, not when the
// compositor sends it: a program that only shows a window never pays for
// it. Keys keep the keymap they came with, as a key may be taken from the
// form's queue after its keyboard is gone (a virtual keyboard that typed
// and left).

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/backend/Backend.h"
#include "platform/backend/WaitSources.h"
#include "platform/backend/wayland/WaylandTranslations.h"
#include "platform/backend/wayland/WaylandHeaders.h"

struct xkb_context;
struct xkb_keymap;
struct xkb_state;

namespace pickchar {

struct TXkbcommon;

class TWaylandSeat;
class TWaylandWindow;

// A compiled keymap and a state of its own to look keys up with.
class TWaylandKeymap {
public:
    struct TMods {
        std::uint32_t Depressed = 0;
        std::uint32_t Latched = 0;
        std::uint32_t Locked = 0;
        std::uint32_t Group = 0;
        friend bool operator==(const TMods&, const TMods&) = default;
    };
    struct TLookup {
        TWord Key = 0;
        TShiftState Shift;  // before the key, as the modifiers stood
        std::string Chars;  // what the keymap types for it (UTF-8)
    };

    // Null, with the reason in `error`, when the text is no keymap.
    static std::shared_ptr<TWaylandKeymap> Compile(const TXkbcommon& xkb, xkb_context* context, std::string_view text,
                                                   std::string& error);
    ~TWaylandKeymap();
    TWaylandKeymap(const TWaylandKeymap&) = delete;
    TWaylandKeymap& operator=(const TWaylandKeymap&) = delete;

    TLookup Lookup(std::uint32_t keycode, const TMods& mods);
    TShiftState ShiftOf(const TMods& mods);
    bool Repeats(std::uint32_t keycode) const;

private:
    TWaylandKeymap(const TXkbcommon& xkb, xkb_keymap* keymap, xkb_state* state);
    void SetMods(const TMods& mods);
    std::uint32_t SymAtLevel(std::uint32_t keycode, std::uint32_t level) const;

    const TXkbcommon& FXkb;
    xkb_keymap* FKeymap;
    xkb_state* FState;
    TMods FMods;
    std::uint32_t FShift, FControl, FAlt;  // modifier indices
};

// A key event as the compositor reported it.
class TWaylandKey final : public TNativeKey {
public:
    TWaylandKey(std::shared_ptr<TWaylandKeymap> keymap, std::uint32_t keycode, TWaylandKeymap::TMods mods,
                bool pressed, std::uint64_t focusEpoch)
        : Keymap(std::move(keymap)), Keycode(keycode), Mods(mods), Pressed(pressed), FocusEpoch(focusEpoch) {}
    const std::shared_ptr<TWaylandKeymap> Keymap;  // null without a keymap
    const std::uint32_t Keycode;                   // xkb's: the evdev code + 8
    const TWaylandKeymap::TMods Mods;
    const bool Pressed;
    // How often the window had lost the keyboard when it arrived: the
    // release of a key pressed before goes to another window.
    const std::uint64_t FocusEpoch;
};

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
    void Report(std::uint32_t keycode, bool pressed);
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
};

}  // namespace pickchar
