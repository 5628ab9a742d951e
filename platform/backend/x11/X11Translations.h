#pragma once
// The X11 backend's translations of X input, which need no display: key
// symbols to virtual keys, modifier states, the characters a key types, and
// the double-click rule. Free of Xlib, so tests take them as they are.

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
PICKCHAR_API TWord X11VirtualKey(unsigned long keysym);

// The modifiers of an X key or button state (ShiftMask, ControlMask and
// Mod1Mask as Alt). A modifier key includes itself while it is down and
// drops itself on its release, so Shift's own key-down reports ssShift.
PICKCHAR_API TShiftState X11ShiftState(unsigned state);
PICKCHAR_API TShiftState X11KeyShiftState(unsigned state, TWord key, bool pressed);

// The state to look a key's characters up with. X types control codes for
// Control with digits and Space; this system's keyboard types the digit or
// the space, so for those keys Control is left out of the lookup.
PICKCHAR_API unsigned X11LookupState(unsigned state, TWord key);

// What a key types, from the bytes X looked up (UTF-8): keys that type
// nothing here (Delete, the cursor and function keys) drop X's bytes; with
// Alt, Tab, Enter, Esc and Backspace type nothing, and Shift+Tab never types.
PICKCHAR_API std::string X11TypedChars(TWord key, TShiftState shift, std::string_view looked);

// Latin-1 bytes, as XLookupString gives them without an input method, as
// UTF-8.
PICKCHAR_API std::string Latin1ToUtf8(std::string_view latin1);
// UTF-8 text as Latin-1 bytes (X's STRING): each character beyond U+00FF,
// and each byte of no well-formed sequence, becomes `replacement`; without
// one, such a text has no Latin-1 form.
PICKCHAR_API std::optional<std::string> Utf8ToLatin1(std::string_view utf8,
                                                     std::optional<char> replacement = std::nullopt);

// Tells the second press of a double click from a first press: the same
// button again within MaxInterval (by the X server's clock, which wraps
// after 2^32 ms) and within MaxDistance pixels on both axes. A third press
// starts over, as does a press of another button.
class PICKCHAR_API TX11ClickTracker {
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
