#pragma once
// The translations of input that every backend on key symbols shares (X11
// and Wayland use the same symbols): key symbols to virtual keys, the
// modifier a modifier key adds or drops, which keys type characters, a key
// as the screen reader hears it, the keys held down, and the double-click
// rule. Pure, so tests take them as they are.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/Export.h"
#include "platform/graphics/Graphics.h"
#include "platform/core/Messages.h"

namespace pickchar {

// The virtual-key code of a key symbol (0 for a symbol without one).
// Letters of either case give 'A'..'Z'; ISO_Left_Tab gives Tab and KP_Enter
// gives Enter, so a key keeps its code whatever modifiers are held.
PICKCHAR_API TWord KeySymVirtualKey(std::uint32_t keysym);

// The modifiers of a key event, from those held before it: a modifier key
// includes itself while it is down and drops itself on its release, so
// Shift's own key-down reports ssShift.
PICKCHAR_API TShiftState KeyShiftState(TShiftState before, TWord key, bool pressed);

// Control with a digit or Space types the digit or the space on this
// system's keyboard, not a control code: the characters of those keys are
// looked up without Control.
PICKCHAR_API bool TypesWithoutControl(TWord key);

// What a key types, from the characters the keymap gives it (UTF-8): keys
// that type nothing here (Delete, the cursor and function keys) drop them;
// with Alt, Tab, Enter, Esc and Backspace type nothing, and Shift+Tab never
// types.
PICKCHAR_API std::string TypedChars(TWord key, TShiftState shift, std::string_view looked);

// X's eight modifiers in the order of their state bits (Shift is bit 0,
// Mod5 bit 7), by the names X and xkbcommon both give them: a keymap's
// modifier of a name is the X state bit of its place here.
inline constexpr std::array<const char*, 8> XModifierNames = {"Shift", "Lock", "Control", "Mod1",
                                                              "Mod2",  "Mod3", "Mod4",    "Mod5"};
inline constexpr std::uint32_t XShiftBit = 1U << 0;
inline constexpr std::uint32_t XControlBit = 1U << 2;
inline constexpr std::uint32_t XMod1Bit = 1U << 3;  // Alt

// X's state bits of the layer's modifiers: Shift, Control, and Alt as Mod1.
PICKCHAR_API std::uint32_t XModifierBits(TShiftState shift);

// The text a key stroke carries for the accessibility registry, as
// toolkits give it: the character of a key that types a graphic character,
// or any character typed with Control held (X's state bits `modifiers`);
// otherwise the key symbol's name ("space", "Tab", "KP_Enter"). `typed` is
// the character the key types at its level, 0 for none.
PICKCHAR_API std::string KeyStrokeText(char32_t typed, std::uint32_t modifiers, std::string_view symbolName);

// The virtual key each held key reported on its press, by key code: the
// release reports the same key even when the keyboard mapping changed
// meanwhile, and only keys whose press was reported. A loss of the keyboard
// focus forgets them, as their releases go to another window; each key
// carries the epoch it arrived in, since it is translated only when the
// form takes it from its queue, perhaps after a loss that came later.
class PICKCHAR_API THeldKeys {
public:
    THeldKeys() { FKeys.fill(-1); }
    // The epoch a key arriving now belongs to.
    std::uint64_t Epoch() const { return FEpoch; }
    void FocusLost();
    // A press of `code` that arrived in `epoch` reported `key`.
    void Pressed(std::uint32_t code, TWord key, std::uint64_t epoch);
    // The key a release of `code` reports, when its press was reported;
    // the key is no longer held then.
    std::optional<TWord> Released(std::uint32_t code);

private:
    std::array<int, 256> FKeys;  // -1 for keys not held
    std::uint64_t FEpoch = 0;
};

// Tells the second press of a double click from a first press: the same
// button again within MaxInterval, the layer's double-click time (by the
// window system's clock, which wraps after 2^32 ms), and within MaxDistance
// logical pixels on both axes. A third press starts over, as does a press
// of another button.
class PICKCHAR_API TClickTracker {
public:
    static constexpr std::uint32_t MaxInterval = 500;  // ms
    static constexpr int MaxDistance = 4;              // px

    // Records a press and answers whether it completes a double click.
    bool Press(TMouseButton button, TPoint p, std::uint32_t time);
    void Reset() { FLast.reset(); }

private:
    struct TPress {
        TMouseButton Button;
        TPoint Pos;
        std::uint32_t Time;
    };
    std::optional<TPress> FLast;  // a first press that a second may complete
};

}  // namespace pickchar
