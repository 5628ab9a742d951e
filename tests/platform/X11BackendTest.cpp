// The X11 backend's translations of X input, which need no display: key
// symbols to virtual keys, modifier states, the characters a key types,
// and the double-click rule.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/backend/x11/X11Backend.h"

// Key symbol values only; the rest of Xlib stays out of the tests.
#include <X11/keysym.h>

namespace pickchar {
namespace {

// The core protocol's modifier bits.
constexpr unsigned ShiftBit = 1U << 0;
// Caps Lock, which sets its bit for as long as it is on and not only while the key is held.
constexpr unsigned LockBit = 1U << 1;
constexpr unsigned ControlBit = 1U << 2;
// The bit that the expectations below read as Alt.
constexpr unsigned Mod1Bit = 1U << 3;
constexpr unsigned Mod2Bit = 1U << 4;  // Num Lock on most keymaps

TEST(X11VirtualKey, MapsKeySymbolsToVirtualKeys) {
    struct TCase {
        // Xlib's KeySym is an unsigned long; the type is spelled out because only the symbol
        // values are included.
        unsigned long keysym;
        TWord vk;
        const char* name;
    };
    // Both cases of a letter give the upper-case code, and left and right modifiers share one
    // code. Grave (0x60) and braceleft (0x7B) lie directly beside the range a to z, so a bound
    // that is off by one shows up. Unicode key symbols are 0x1000000 plus the code point: cut to
    // 16 bits, the last one would become 0x65E5 instead of the expected 0.
    const TCase cases[] = {
        {XK_space, 32, "space"},
        {XK_Return, 13, "Return"},
        {XK_KP_Enter, 13, "KP_Enter"},
        {XK_a, 'A', "a"},
        {XK_z, 'Z', "z"},
        {XK_A, 'A', "A"},
        {XK_Z, 'Z', "Z"},
        {XK_0, '0', "0"},
        {XK_9, '9', "9"},
        {XK_Tab, 9, "Tab"},
        {XK_ISO_Left_Tab, 9, "ISO_Left_Tab"},
        {XK_Left, 37, "Left"},
        {XK_Up, 38, "Up"},
        {XK_Right, 39, "Right"},
        {XK_Down, 40, "Down"},
        {XK_KP_Left, 37, "KP_Left"},
        {XK_Escape, 27, "Escape"},
        {XK_BackSpace, 8, "BackSpace"},
        {XK_Delete, VK_DELETE, "Delete"},
        {XK_KP_Delete, VK_DELETE, "KP_Delete"},
        {XK_Insert, VK_INSERT, "Insert"},
        {XK_Home, VK_HOME, "Home"},
        {XK_End, VK_END, "End"},
        {XK_Prior, VK_PRIOR, "Prior"},
        {XK_Next, VK_NEXT, "Next"},
        {XK_F1, VK_F1, "F1"},
        {XK_F12, VK_F1 + 11, "F12"},
        {XK_Shift_L, 16, "Shift_L"},
        {XK_Shift_R, 16, "Shift_R"},
        {XK_Control_L, 17, "Control_L"},
        {XK_Control_R, 17, "Control_R"},
        {XK_Alt_L, 18, "Alt_L"},
        {XK_Alt_R, 18, "Alt_R"},
        {XK_KP_0, 0x60, "KP_0"},
        {XK_KP_9, 0x69, "KP_9"},
        {XK_Cancel, VK_CANCEL, "Cancel"},
        {XK_Execute, VK_EXECUTE, "Execute"},
        {XK_comma, 0xBC, "comma"},
        {XK_grave, 0xC0, "grave (just below a)"},
        {XK_braceleft, 0xDB, "braceleft (just above z)"},
        {XK_adiaeresis, 0, "adiaeresis"},
        {XK_exclam, 0, "exclam (never unshifted on a US keyboard)"},
        {0, 0, "NoSymbol"},
        {0x10065E5, 0, "a Unicode key symbol"},
    };
    for (const TCase& c : cases) EXPECT_EQ(X11VirtualKey(c.keysym), c.vk) << c.name;
}

TEST(X11ShiftState, ReadsShiftControlAndAltAndIgnoresTheLocks) {
    struct TCase {
        unsigned state;
        TShiftState expected;
    };
    // The last case has both locks on, a state of 2 | 16 = 18, and still has to compare equal to
    // the empty set.
    const TCase cases[] = {
        {0, {}},
        {ShiftBit, {ssShift}},
        {ControlBit, {ssCtrl}},
        {Mod1Bit, {ssAlt}},
        {ShiftBit | ControlBit | Mod1Bit, {ssShift, ssCtrl, ssAlt}},
        {LockBit | Mod2Bit, {}},
    };
    for (const TCase& c : cases) EXPECT_EQ(X11ShiftState(c.state), c.expected) << "state " << c.state;
}

// X reports the modifiers as they were just before the event. Pressing Shift therefore arrives
// with its bit still clear, and releasing it with the bit still set. X11KeyShiftState has to add
// the key's own modifier on a press and take it away on a release, while an ordinary key such as A
// leaves the state as reported.
TEST(X11ShiftState, AModifierKeyCountsItselfWhileDown) {
    struct TCase {
        unsigned state;
        TWord key;
        bool pressed;
        TShiftState expected;
    };
    const TCase cases[] = {
        {0, VK_SHIFT, true, {ssShift}},
        {ShiftBit, VK_SHIFT, false, {}},
        {0, VK_CONTROL, true, {ssCtrl}},
        {ControlBit, VK_CONTROL, false, {}},
        {ShiftBit, VK_MENU, true, {ssShift, ssAlt}},
        {Mod1Bit, VK_MENU, false, {}},
        {ShiftBit, 'A', true, {ssShift}},
        {ShiftBit, 'A', false, {ssShift}},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(X11KeyShiftState(c.state, c.key, c.pressed), c.expected)
            << "state " << c.state << ", key " << c.key << (c.pressed ? " pressed" : " released");
    }
}

// Ctrl+a types 1 (X does that itself), but Ctrl+2 and Ctrl+Space type the
// digit and the space, not X's NUL.
TEST(X11LookupState, LeavesControlOutOnlyForDigitsAndSpace) {
    // Only the Control bit goes: 4 | 1 becomes 1, so Shift still selects the shifted character of
    // the key.
    EXPECT_EQ(X11LookupState(ControlBit | ShiftBit, '2'), ShiftBit);
    EXPECT_EQ(X11LookupState(ControlBit, VK_SPACE), 0U);
    EXPECT_EQ(X11LookupState(ControlBit, 'A'), ControlBit);
    EXPECT_EQ(X11LookupState(ControlBit | Mod1Bit, VK_RETURN), ControlBit | Mod1Bit);
}

TEST(X11TypedChars, KeepsWhatTypesAndDropsWhatDoesNot) {
    struct TCase {
        TWord key;
        TShiftState shift;
        // What the key lookup returned for the press, in UTF-8.
        std::string looked;
        // Empty when the key types nothing even though the lookup returned a character.
        std::string expected;
        const char* name;
    };
    // The key and the shift state decide, not the character alone: a carriage return passes for
    // Enter and is dropped for Alt+Enter, and a tab passes only without Shift. Delete is dropped
    // although X gives it 0x7F. The key 0x61 is the keypad's 1 and not the letter a, and key 0,
    // which has no virtual key, still types its character.
    const TCase cases[] = {
        {'A', {}, "a", "a", "a"},
        {'A', {ssCtrl}, "\x01", "\x01", "Ctrl+a"},
        {'C', {ssAlt}, "c", "c", "Alt+c"},
        {'1', {ssShift}, "!", "!", "Shift+1"},
        {VK_SPACE, {}, " ", " ", "Space"},
        {VK_RETURN, {}, "\r", "\r", "Enter"},
        {VK_RETURN, {ssAlt}, "\r", "", "Alt+Enter"},
        {VK_ESCAPE, {ssAlt}, "\x1b", "", "Alt+Esc"},
        {VK_BACK, {}, "\b", "\b", "Backspace"},
        {VK_TAB, {}, "\t", "\t", "Tab"},
        {VK_TAB, {ssShift}, "\t", "", "Shift+Tab on a keymap without ISO_Left_Tab"},
        {VK_DELETE, {}, "\x7f", "", "Delete"},
        {VK_HOME, {}, "", "", "Home"},
        {VK_F1, {}, "", "", "F1"},
        {0x61, {}, "1", "1", "keypad 1"},
        {0xBC, {}, ",", ",", "comma"},
        {0, {}, "\xc3\xa4", "\xc3\xa4", "a key of another layout"},
    };
    for (const TCase& c : cases) EXPECT_EQ(X11TypedChars(c.key, c.shift, c.looked), c.expected) << c.name;
}

TEST(Latin1ToUtf8, EncodesTheUpperHalfInTwoBytes) {
    EXPECT_EQ(Latin1ToUtf8("abc \r\t"), "abc \r\t");
    EXPECT_EQ(Latin1ToUtf8("\x80"), "\xc2\x80");
    // The top two bits go into the first byte and the low six into the second: 0xE4 gives 0xC0 | 3
    // = 0xC3 and 0x80 | 0x24 = 0xA4.
    EXPECT_EQ(Latin1ToUtf8("\xe4"), "\xc3\xa4");
    // The escape ends before y, which is no hex digit, so the input is three characters and the
    // bytes around the encoded one must stay as they are.
    EXPECT_EQ(Latin1ToUtf8("x\xffy"), "x\xc3\xbfy");
    EXPECT_EQ(Latin1ToUtf8(""), "");
}

// Each case is a series of presses and, for each, whether it completes a
// double click.
TEST(X11ClickTracker, TellsDoubleClicksByButtonTimeAndDistance) {
    struct TPressCase {
        TMouseButton button;
        TPoint p;
        // Server time in milliseconds. It is 32 bits wide and starts again at 0 after about 49.7
        // days.
        std::uint32_t time;
        bool doubleClick;
    };
    struct TCase {
        const char* name;
        std::vector<TPressCase> presses;
    };
    constexpr TMouseButton L = TMouseButton::mbLeft;
    constexpr TMouseButton R = TMouseButton::mbRight;
    // Both limits are inclusive: 500 ms, and 4 pixels on each axis separately, so a move by (4,
    // -4) still counts. A completed double click is forgotten, which makes the third press a first
    // one again. A press of the other button replaces the remembered one, so the left press at
    // 1200 finds no partner. Unsigned subtraction carries the time over the wrap, 0x10 -
    // 0xFFFFFF00 = 0x110 or 272 ms, and turns 999 - 1000 into a huge gap far past the limit.
    const TCase cases[] = {
        {"two quick presses", {{L, {10, 10}, 1000, false}, {L, {10, 10}, 1200, true}}},
        {"at the time limit", {{L, {10, 10}, 1000, false}, {L, {10, 10}, 1500, true}}},
        {"past the time limit", {{L, {10, 10}, 1000, false}, {L, {10, 10}, 1501, false}}},
        {"at the distance limit", {{L, {10, 10}, 1000, false}, {L, {14, 6}, 1100, true}}},
        {"past the distance limit in x", {{L, {10, 10}, 1000, false}, {L, {15, 10}, 1100, false}}},
        {"past the distance limit in y", {{L, {10, 10}, 1000, false}, {L, {10, 5}, 1100, false}}},
        {"a third press starts over",
         {{L, {10, 10}, 1000, false},
          {L, {10, 10}, 1100, true},
          {L, {10, 10}, 1200, false},
          {L, {10, 10}, 1300, true}}},
        {"another button between",
         {{L, {10, 10}, 1000, false}, {R, {10, 10}, 1100, false}, {L, {10, 10}, 1200, false}}},
        {"the right button too", {{R, {10, 10}, 1000, false}, {R, {10, 10}, 1100, true}}},
        {"a slow pair, then a quick one",
         {{L, {10, 10}, 1000, false}, {L, {10, 10}, 2000, false}, {L, {10, 10}, 2100, true}}},
        {"across the wrap of the server clock",
         {{L, {10, 10}, 0xFFFFFF00U, false}, {L, {10, 10}, 0x00000010U, true}}},
        {"a time before the last press", {{L, {10, 10}, 1000, false}, {L, {10, 10}, 999, false}}},
    };
    for (const TCase& c : cases) {
        // A new tracker for each case, since a press remembered from the case before could
        // complete a double click in this one.
        TX11ClickTracker tracker;
        for (std::size_t i = 0; i < c.presses.size(); ++i) {
            const TPressCase& p = c.presses[i];
            EXPECT_EQ(tracker.Press(p.button, p.p, p.time), p.doubleClick) << c.name << ", press " << i + 1;
        }
    }
}

TEST(X11ClickTracker, ResetForgetsTheFirstPress) {
    TX11ClickTracker tracker;
    EXPECT_FALSE(tracker.Press(TMouseButton::mbLeft, {5, 5}, 100));
    tracker.Reset();
    // Only 50 ms after the first press at the same place, so without the reset this would be a
    // double click. It counts as a new first press, which the one at 200 then completes.
    EXPECT_FALSE(tracker.Press(TMouseButton::mbLeft, {5, 5}, 150));
    EXPECT_TRUE(tracker.Press(TMouseButton::mbLeft, {5, 5}, 200));
}

}  // namespace
}  // namespace pickchar
