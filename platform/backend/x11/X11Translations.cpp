#include "platform/backend/x11/X11Translations.h"

#include <cstdlib>

#include "platform/core/SysUtils.h"
#include "platform/backend/x11/X11Headers.h"

namespace pickchar {

static_assert(sizeof(unsigned long) == sizeof(KeySym), "the header passes key symbols as unsigned long");

TWord X11VirtualKey(unsigned long keysym) {
    if (keysym >= XK_a && keysym <= XK_z) return static_cast<TWord>('A' + (keysym - XK_a));
    if (keysym >= XK_A && keysym <= XK_Z) return static_cast<TWord>(keysym);
    if (keysym >= XK_0 && keysym <= XK_9) return static_cast<TWord>(keysym);
    if (keysym >= XK_F1 && keysym <= XK_F24) return static_cast<TWord>(VK_F1 + (keysym - XK_F1));
    if (keysym >= XK_KP_0 && keysym <= XK_KP_9) return static_cast<TWord>(0x60 + (keysym - XK_KP_0));
    switch (keysym) {
        case XK_space:
        case XK_KP_Space:
            return VK_SPACE;
        case XK_Return:
        case XK_KP_Enter:
            return VK_RETURN;
        case XK_Tab:
        case XK_ISO_Left_Tab:
        case XK_KP_Tab:
            return VK_TAB;
        case XK_BackSpace:
            return VK_BACK;
        case XK_Escape:
            return VK_ESCAPE;
        case XK_Delete:
        case XK_KP_Delete:
            return VK_DELETE;
        case XK_Insert:
        case XK_KP_Insert:
            return VK_INSERT;
        case XK_Home:
        case XK_KP_Home:
            return VK_HOME;
        case XK_End:
        case XK_KP_End:
            return VK_END;
        case XK_Prior:
        case XK_KP_Prior:
            return VK_PRIOR;
        case XK_Next:
        case XK_KP_Next:
            return VK_NEXT;
        case XK_Left:
        case XK_KP_Left:
            return VK_LEFT;
        case XK_Up:
        case XK_KP_Up:
            return VK_UP;
        case XK_Right:
        case XK_KP_Right:
            return VK_RIGHT;
        case XK_Down:
        case XK_KP_Down:
            return VK_DOWN;
        case XK_Clear:
        case XK_KP_Begin:
            return 0x0C;
        case XK_Shift_L:
        case XK_Shift_R:
            return VK_SHIFT;
        case XK_Control_L:
        case XK_Control_R:
            return VK_CONTROL;
        case XK_Alt_L:
        case XK_Alt_R:
        case XK_Meta_L:
        case XK_Meta_R:
        case XK_ISO_Level3_Shift:
            return VK_MENU;
        case XK_Pause:
            return 0x13;
        case XK_Caps_Lock:
            return 0x14;
        case XK_Cancel:
            return VK_CANCEL;
        case XK_Select:
            return 0x29;
        case XK_Print:
            return 0x2C;
        case XK_Execute:
            return VK_EXECUTE;
        case XK_Help:
            return 0x2F;
        case XK_Super_L:
            return 0x5B;
        case XK_Super_R:
            return 0x5C;
        case XK_Menu:
            return 0x5D;
        case XK_KP_Multiply:
            return 0x6A;
        case XK_KP_Add:
            return 0x6B;
        case XK_KP_Separator:
            return 0x6C;
        case XK_KP_Subtract:
            return 0x6D;
        case XK_KP_Decimal:
            return 0x6E;
        case XK_KP_Divide:
            return 0x6F;
        case XK_Num_Lock:
            return 0x90;
        case XK_Scroll_Lock:
            return 0x91;
        // The punctuation keys, by their unshifted and shifted US symbols.
        case XK_semicolon:
        case XK_colon:
            return 0xBA;
        case XK_equal:
        case XK_plus:
            return 0xBB;
        case XK_comma:
            return 0xBC;
        case XK_minus:
        case XK_underscore:
            return 0xBD;
        case XK_period:
        case XK_greater:
            return 0xBE;
        case XK_slash:
        case XK_question:
            return 0xBF;
        case XK_grave:
        case XK_asciitilde:
            return 0xC0;
        case XK_bracketleft:
        case XK_braceleft:
            return 0xDB;
        case XK_backslash:
        case XK_bar:
            return 0xDC;
        case XK_bracketright:
        case XK_braceright:
            return 0xDD;
        case XK_apostrophe:
        case XK_quotedbl:
            return 0xDE;
        case XK_less:  // the extra key of ISO keyboards
            return 0xE2;
        default:
            return 0;
    }
}

TShiftState X11ShiftState(unsigned state) {
    TShiftState shift;
    if ((state & ShiftMask) != 0) shift.Include(ssShift);
    if ((state & ControlMask) != 0) shift.Include(ssCtrl);
    if ((state & Mod1Mask) != 0) shift.Include(ssAlt);
    return shift;
}

TShiftState X11KeyShiftState(unsigned state, TWord key, bool pressed) {
    TShiftState shift = X11ShiftState(state);
    // X reports the state before the event; the layer reports it after.
    std::optional<TShiftStateItem> own;
    if (key == VK_SHIFT) own = ssShift;
    if (key == VK_CONTROL) own = ssCtrl;
    if (key == VK_MENU) own = ssAlt;
    if (own) {
        if (pressed)
            shift.Include(*own);
        else
            shift.Exclude(*own);
    }
    return shift;
}

unsigned X11LookupState(unsigned state, TWord key) {
    if ((key >= '0' && key <= '9') || key == VK_SPACE) return state & ~static_cast<unsigned>(ControlMask);
    return state;
}

std::string X11TypedChars(TWord key, TShiftState shift, std::string_view looked) {
    const bool letter = key >= 'A' && key <= 'Z';
    const bool digit = key >= '0' && key <= '9';
    const bool control = key == VK_RETURN || key == VK_ESCAPE || key == VK_BACK || key == VK_TAB;
    const bool keypad = key >= 0x60 && key <= 0x6F;
    const bool punctuation = key >= 0xBA && key <= 0xF5;
    // Key 0 is a key without a code of its own: a character of another
    // layout, or text an input method commits.
    const bool types = key == 0 || letter || digit || control || keypad || punctuation || key == VK_SPACE;
    if (!types) return {};
    if (control && shift.Contains(ssAlt)) return {};
    if (key == VK_TAB && shift.Contains(ssShift)) return {};
    return std::string(looked);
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

std::optional<std::string> Utf8ToLatin1(std::string_view utf8, std::optional<char> replacement) {
    std::string out;
    out.reserve(utf8.size());
    std::size_t pos = 0;
    while (pos < utf8.size()) {
        // A stray byte comes as 0xDC00 plus the byte, beyond U+00FF too.
        const char32_t c = NextTypedChar(utf8, pos);
        if (c <= 0xFF) {
            out += static_cast<char>(c);
        } else if (replacement) {
            out += *replacement;
        } else {
            return std::nullopt;
        }
    }
    return out;
}

bool TX11ClickTracker::Press(TMouseButton button, TPoint p, std::uint32_t time) {
    if (FLast && FLast->Button == button && static_cast<std::uint32_t>(time - FLast->Time) <= MaxInterval &&
        std::abs(p.X - FLast->Pos.X) <= MaxDistance && std::abs(p.Y - FLast->Pos.Y) <= MaxDistance) {
        FLast.reset();
        return true;
    }
    FLast = TPress{button, p, time};
    return false;
}

}  // namespace pickchar
