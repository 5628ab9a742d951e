#include "platform/backend/x11/X11Translations.h"

#include "platform/backend/x11/X11Headers.h"

namespace pickchar {

TShiftState X11ShiftState(unsigned state) {
    TShiftState shift;
    if ((state & ShiftMask) != 0) shift.Include(ssShift);
    if ((state & ControlMask) != 0) shift.Include(ssCtrl);
    if ((state & Mod1Mask) != 0) shift.Include(ssAlt);
    return shift;
}

// X reports the state before the event; the layer reports it after.
TShiftState X11KeyShiftState(unsigned state, TWord key, bool pressed) {
    return KeyShiftState(X11ShiftState(state), key, pressed);
}

unsigned X11LookupState(unsigned state, TWord key) {
    return TypesWithoutControl(key) ? state & ~static_cast<unsigned>(ControlMask) : state;
}

std::string Latin1ToUtf8(std::string_view latin1) {
    std::string out;
    out.reserve(latin1.size());
    for (char ch : latin1) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x80) {
            out += ch;
        } else {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

}  // namespace pickchar
