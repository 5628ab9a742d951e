#pragma once
// The compositor's keymap through xkbcommon, and a key event as the
// compositor reported it: what a key means (its virtual key, modifiers and
// characters) and what the screen reader hears of it (its X symbol, X's
// modifier bits, its text). Free of Wayland's headers, so tests take them
// with a keymap of their own.
//
// Keys keep the keymap they came with, as a key may be taken from the
// form's queue after its keyboard is gone (a virtual keyboard that typed
// and left).

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/backend/Backend.h"
#include "platform/core/Export.h"

struct xkb_context;
struct xkb_keymap;
struct xkb_state;

namespace pickchar {

struct TXkbcommon;

// A compiled keymap and a state of its own to look keys up with.
class PICKCHAR_API TWaylandKeymap {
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
    // The key as the accessibility registry hears it, in X's terms; the
    // press or release and the time are the caller's.
    TKeyStroke Stroke(std::uint32_t keycode, const TMods& mods);

private:
    TWaylandKeymap(const TXkbcommon& xkb, xkb_keymap* keymap, xkb_state* state);
    void SetMods(const TMods& mods);
    std::uint32_t SymAtLevel(std::uint32_t keycode, std::uint32_t level) const;

    const TXkbcommon& FXkb;
    xkb_keymap* FKeymap;
    xkb_state* FState;
    TMods FMods;
    std::uint32_t FShift, FControl, FAlt;  // modifier indices
    // The modifier of each of X's state bits (XModifierNames), by index.
    std::array<std::uint32_t, 8> FXModifiers{};
};

// A key event as the compositor reported it.
class PICKCHAR_API TWaylandKey final : public TNativeKey {
public:
    TWaylandKey(std::shared_ptr<TWaylandKeymap> keymap, std::uint32_t keycode, TWaylandKeymap::TMods mods,
                bool pressed, std::uint32_t time, std::uint64_t focusEpoch)
        : Keymap(std::move(keymap)),
          Keycode(keycode),
          Mods(mods),
          Pressed(pressed),
          Time(time),
          FocusEpoch(focusEpoch) {}
    std::optional<TKeyStroke> Stroke() const override;
    const std::shared_ptr<TWaylandKeymap> Keymap;  // null without a keymap
    const std::uint32_t Keycode;                   // xkb's, which is X's: the evdev code + 8
    const TWaylandKeymap::TMods Mods;
    const bool Pressed;
    const std::uint32_t Time;  // milliseconds, on the compositor's clock
    // How often the window had lost the keyboard when it arrived: the
    // release of a key pressed before goes to another window.
    const std::uint64_t FocusEpoch;
};

}  // namespace pickchar
