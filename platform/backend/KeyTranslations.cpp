/*
 * Turns key symbols into virtual keys, modifiers and text, and remembers just enough between
 * events to match releases with presses and to pair clicks. The virtual key from KeySymVirtualKey
 * is what KeyShiftState, TypedChars and THeldKeys work on, so the codes it returns must stay
 * within the ranges TypedChars tests. The free functions keep no state. THeldKeys and
 * TClickTracker do, and their answers depend on events reaching them in order.
 */
#include "platform/backend/KeyTranslations.h"

#include <xkbcommon/xkbcommon-keysyms.h>

#include <cstdlib>
#include <utility>

#include "platform/core/SysUtils.h"

namespace pickchar {

// The contiguous runs of symbols are mapped by offset first, and the switch takes the single
// symbols that are left.
TWord KeySymVirtualKey(std::uint32_t keysym) {
    // Folds lower case onto the capitals: XKB_KEY_c is 2 past XKB_KEY_a, so it gives 'A' + 2 =
    // 'C'.
    if (keysym >= XKB_KEY_a && keysym <= XKB_KEY_z) return static_cast<TWord>('A' + (keysym - XKB_KEY_a));
    if (keysym >= XKB_KEY_A && keysym <= XKB_KEY_Z) return static_cast<TWord>(keysym);
    if (keysym >= XKB_KEY_0 && keysym <= XKB_KEY_9) return static_cast<TWord>(keysym);
    if (keysym >= XKB_KEY_F1 && keysym <= XKB_KEY_F24) return static_cast<TWord>(VK_F1 + (keysym - XKB_KEY_F1));
    // Keypad digits stay distinct from the top row: XKB_KEY_KP_7 gives 0x67, not '7'. With Num
    // Lock off the same keys arrive as KP_Home, KP_Up and so on, and share the codes of the cursor
    // keys below.
    if (keysym >= XKB_KEY_KP_0 && keysym <= XKB_KEY_KP_9) return static_cast<TWord>(0x60 + (keysym - XKB_KEY_KP_0));
    switch (keysym) {
        case XKB_KEY_space:
        case XKB_KEY_KP_Space:
            return VK_SPACE;
        case XKB_KEY_Return:
        case XKB_KEY_KP_Enter:
            return VK_RETURN;
        case XKB_KEY_Tab:
        case XKB_KEY_ISO_Left_Tab:
        case XKB_KEY_KP_Tab:
            return VK_TAB;
        case XKB_KEY_BackSpace:
            return VK_BACK;
        case XKB_KEY_Escape:
            return VK_ESCAPE;
        case XKB_KEY_Delete:
        case XKB_KEY_KP_Delete:
            return VK_DELETE;
        case XKB_KEY_Insert:
        case XKB_KEY_KP_Insert:
            return VK_INSERT;
        case XKB_KEY_Home:
        case XKB_KEY_KP_Home:
            return VK_HOME;
        case XKB_KEY_End:
        case XKB_KEY_KP_End:
            return VK_END;
        case XKB_KEY_Prior:
        case XKB_KEY_KP_Prior:
            return VK_PRIOR;
        case XKB_KEY_Next:
        case XKB_KEY_KP_Next:
            return VK_NEXT;
        case XKB_KEY_Left:
        case XKB_KEY_KP_Left:
            return VK_LEFT;
        case XKB_KEY_Up:
        case XKB_KEY_KP_Up:
            return VK_UP;
        case XKB_KEY_Right:
        case XKB_KEY_KP_Right:
            return VK_RIGHT;
        case XKB_KEY_Down:
        case XKB_KEY_KP_Down:
            return VK_DOWN;
        case XKB_KEY_Clear:
        case XKB_KEY_KP_Begin:
            return 0x0C;
        // Left and right share one code, the one KeyShiftState compares with.
        case XKB_KEY_Shift_L:
        case XKB_KEY_Shift_R:
            return VK_SHIFT;
        case XKB_KEY_Control_L:
        case XKB_KEY_Control_R:
            return VK_CONTROL;
        case XKB_KEY_Alt_L:
        case XKB_KEY_Alt_R:
        case XKB_KEY_Meta_L:
        case XKB_KEY_Meta_R:
        case XKB_KEY_ISO_Level3_Shift:
            return VK_MENU;
        case XKB_KEY_Pause:
            return 0x13;
        case XKB_KEY_Caps_Lock:
            return 0x14;
        case XKB_KEY_Cancel:
            return VK_CANCEL;
        case XKB_KEY_Select:
            return 0x29;
        case XKB_KEY_Print:
            return 0x2C;
        case XKB_KEY_Execute:
            return VK_EXECUTE;
        case XKB_KEY_Help:
            return 0x2F;
        case XKB_KEY_Super_L:
            return 0x5B;
        case XKB_KEY_Super_R:
            return 0x5C;
        case XKB_KEY_Menu:
            return 0x5D;
        case XKB_KEY_KP_Multiply:
            return 0x6A;
        case XKB_KEY_KP_Add:
            return 0x6B;
        case XKB_KEY_KP_Separator:
            return 0x6C;
        case XKB_KEY_KP_Subtract:
            return 0x6D;
        case XKB_KEY_KP_Decimal:
            return 0x6E;
        case XKB_KEY_KP_Divide:
            return 0x6F;
        case XKB_KEY_Num_Lock:
            return 0x90;
        case XKB_KEY_Scroll_Lock:
            return 0x91;
        // The punctuation keys, by their unshifted and shifted US symbols.
        case XKB_KEY_semicolon:
        case XKB_KEY_colon:
            return 0xBA;
        case XKB_KEY_equal:
        case XKB_KEY_plus:
            return 0xBB;
        case XKB_KEY_comma:
            return 0xBC;
        case XKB_KEY_minus:
        case XKB_KEY_underscore:
            return 0xBD;
        case XKB_KEY_period:
        case XKB_KEY_greater:
            return 0xBE;
        case XKB_KEY_slash:
        case XKB_KEY_question:
            return 0xBF;
        case XKB_KEY_grave:
        case XKB_KEY_asciitilde:
            return 0xC0;
        case XKB_KEY_bracketleft:
        case XKB_KEY_braceleft:
            return 0xDB;
        case XKB_KEY_backslash:
        case XKB_KEY_bar:
            return 0xDC;
        case XKB_KEY_bracketright:
        case XKB_KEY_braceright:
            return 0xDD;
        case XKB_KEY_apostrophe:
        case XKB_KEY_quotedbl:
            return 0xDE;
        case XKB_KEY_less:  // the extra key of ISO keyboards
            return 0xE2;
        // Not a failure: TypedChars lets key 0 type, so a letter such as adiaeresis, which has no
        // case here, still delivers its character.
        default:
            return 0;
    }
}

// Works on its own copy of the set. With Control held, pressing Shift turns {ssCtrl} into
// {ssShift, ssCtrl}, and releasing it gives {ssCtrl} again; a key that is no modifier returns the
// set unchanged.
TShiftState KeyShiftState(TShiftState before, TWord key, bool pressed) {
    std::optional<TShiftStateItem> own;
    if (key == VK_SHIFT) own = ssShift;
    if (key == VK_CONTROL) own = ssCtrl;
    if (key == VK_MENU) own = ssAlt;
    if (own) {
        if (pressed)
            before.Include(*own);
        else
            before.Exclude(*own);
    }
    return before;
}

bool TypesWithoutControl(TWord key) { return (key >= '0' && key <= '9') || key == VK_SPACE; }

// Decides by the kind of key and never looks into `looked`, which is returned whole or not at all.
std::string TypedChars(TWord key, TShiftState shift, std::string_view looked) {
    const bool letter = key >= 'A' && key <= 'Z';
    const bool digit = key >= '0' && key <= '9';
    const bool control = key == VK_RETURN || key == VK_ESCAPE || key == VK_BACK || key == VK_TAB;
    // The keypad digits and operators as KeySymVirtualKey numbers them.
    const bool keypad = key >= 0x60 && key <= 0x6F;
    const bool punctuation = key >= 0xBA && key <= 0xF5;
    // Key 0 is a key without a code of its own: a character of another
    // layout, or text an input method commits.
    const bool types = key == 0 || letter || digit || control || keypad || punctuation || key == VK_SPACE;
    if (!types) return {};
    // Only these four keys are silenced by Alt; letters, digits and punctuation keep their
    // characters, which matters for layouts that reach symbols through ISO_Level3_Shift, reported
    // as VK_MENU.
    if (control && shift.Contains(ssAlt)) return {};
    if (key == VK_TAB && shift.Contains(ssShift)) return {};
    return std::string(looked);
}

// Shift with Alt gives 1 | 8 = 9. Lock and the other modifiers have no counterpart here and stay
// 0.
std::uint32_t XModifierBits(TShiftState shift) {
    std::uint32_t bits = 0;
    if (shift.Contains(ssShift)) bits |= XShiftBit;
    if (shift.Contains(ssCtrl)) bits |= XControlBit;
    if (shift.Contains(ssAlt)) bits |= XMod1Bit;
    return bits;
}

namespace {

// A character that shows a mark: not a space, nor a control character.
bool IsGraphic(char32_t c) { return c > 0x20 && c != 0x7F && !(c >= 0x80 && c <= 0xA0); }

}  // namespace

// 'y' gives "y". A space is not graphic, so it gives the name "space", but with Control held it
// gives the character itself. Without a typed character the name is used whatever the modifiers.
std::string KeyStrokeText(char32_t typed, std::uint32_t modifiers, std::string_view symbolName) {
    if (typed != 0 && (IsGraphic(typed) || (modifiers & XControlBit) != 0)) return TypedCharBytes(typed);
    return std::string(symbolName);
}

void THeldKeys::FocusLost() {
    // Makes presses still waiting in a queue stale: one that arrived in epoch 3 no longer matches
    // once this is 4, so Pressed ignores it.
    ++FEpoch;
    FKeys.fill(-1);
}

void THeldKeys::Pressed(std::uint32_t code, TWord key, std::uint64_t epoch) {
    // Codes past the table are ignored rather than written out of bounds. A repeated press
    // replaces the key recorded before.
    if (code < FKeys.size() && epoch == FEpoch) FKeys[code] = key;
}

std::optional<TWord> THeldKeys::Released(std::uint32_t code) {
    // The table holds int rather than TWord so that -1 can mean "not held" while key 0 remains a
    // key that can be held.
    if (code >= FKeys.size() || FKeys[code] < 0) return std::nullopt;
    // Reads and clears in one step, so a second release of the same code reports nothing.
    return static_cast<TWord>(std::exchange(FKeys[code], -1));
}

bool TClickTracker::Press(TMouseButton button, TPoint p, std::uint32_t time) {
    // Unsigned subtraction keeps the interval right when the clock wraps: from 0xFFFFFF00 to
    // 0x00000064 is 0x164, or 356 ms, which is within the limit.
    if (FLast && FLast->Button == button && static_cast<std::uint32_t>(time - FLast->Time) <= MaxInterval &&
        std::abs(p.X - FLast->Pos.X) <= MaxDistance && std::abs(p.Y - FLast->Pos.Y) <= MaxDistance) {
        // Forgetting the pair makes a third quick press count as a first one.
        FLast.reset();
        return true;
    }
    // A press that completes nothing becomes the one the next press is measured against.
    FLast = TPress{button, p, time};
    return false;
}

}  // namespace pickchar
