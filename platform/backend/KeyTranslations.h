#pragma once
// The translations of input that every backend on key symbols shares (X11
// and Wayland use the same symbols): key symbols to virtual keys, the
// modifier a modifier key adds or drops, which keys type characters, and
// the double-click rule. Pure, so tests take them as they are.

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
