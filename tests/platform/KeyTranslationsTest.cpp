// The translations of input that the backends on key symbols share: key
// symbols to virtual keys, the characters a key types, the text the screen
// reader hears, the keys held down, and the double-click rule.
// (KeyShiftState is tested through X11KeyShiftState; the stroke's text with
// real keymaps in WaylandKeymapTest.)

#include <gtest/gtest.h>

#include <xkbcommon/xkbcommon-keysyms.h>

#include <string>
#include <vector>

#include "platform/backend/KeyTranslations.h"

namespace pickchar {
namespace {

// KeySymVirtualKey folds several symbols onto one key: both cases of a letter give the capital's
// code, and left and right modifiers give the same one. The keypad's digits keep codes of their
// own, 0x60 to 0x69, apart from '0' to '9'.
TEST(KeySymVirtualKey, MapsKeySymbolsToVirtualKeys) {
    struct TCase {
        std::uint32_t keysym;
        // Zero stands for a symbol that has no virtual key, so callers must be ready for it.
        TWord vk;
        const char* name;
    };
    // The rows sit at the ends of each range (a and z, 0 and 9, F1 and F12). The symbols for grave
    // (0x60) and braceleft (0x7B) lie directly outside a to z (0x61 to 0x7A), so a letter range
    // one too wide at either end would fail here. In 0x10065E5 the character U+65E5 is added to
    // 0x1000000, the form of key symbols for Unicode characters.
    const TCase cases[] = {
        {XKB_KEY_space, 32, "space"},
        {XKB_KEY_Return, 13, "Return"},
        {XKB_KEY_KP_Enter, 13, "KP_Enter"},
        {XKB_KEY_a, 'A', "a"},
        {XKB_KEY_z, 'Z', "z"},
        {XKB_KEY_A, 'A', "A"},
        {XKB_KEY_Z, 'Z', "Z"},
        {XKB_KEY_0, '0', "0"},
        {XKB_KEY_9, '9', "9"},
        {XKB_KEY_Tab, 9, "Tab"},
        {XKB_KEY_ISO_Left_Tab, 9, "ISO_Left_Tab"},
        {XKB_KEY_Left, 37, "Left"},
        {XKB_KEY_Up, 38, "Up"},
        {XKB_KEY_Right, 39, "Right"},
        {XKB_KEY_Down, 40, "Down"},
        {XKB_KEY_KP_Left, 37, "KP_Left"},
        {XKB_KEY_Escape, 27, "Escape"},
        {XKB_KEY_BackSpace, 8, "BackSpace"},
        {XKB_KEY_Delete, VK_DELETE, "Delete"},
        {XKB_KEY_KP_Delete, VK_DELETE, "KP_Delete"},
        {XKB_KEY_Insert, VK_INSERT, "Insert"},
        {XKB_KEY_Home, VK_HOME, "Home"},
        {XKB_KEY_End, VK_END, "End"},
        {XKB_KEY_Prior, VK_PRIOR, "Prior"},
        {XKB_KEY_Next, VK_NEXT, "Next"},
        {XKB_KEY_F1, VK_F1, "F1"},
        {XKB_KEY_F12, VK_F1 + 11, "F12"},
        {XKB_KEY_Shift_L, 16, "Shift_L"},
        {XKB_KEY_Shift_R, 16, "Shift_R"},
        {XKB_KEY_Control_L, 17, "Control_L"},
        {XKB_KEY_Control_R, 17, "Control_R"},
        {XKB_KEY_Alt_L, 18, "Alt_L"},
        {XKB_KEY_Alt_R, 18, "Alt_R"},
        {XKB_KEY_KP_0, 0x60, "KP_0"},
        {XKB_KEY_KP_9, 0x69, "KP_9"},
        {XKB_KEY_Cancel, VK_CANCEL, "Cancel"},
        {XKB_KEY_Execute, VK_EXECUTE, "Execute"},
        {XKB_KEY_comma, 0xBC, "comma"},
        {XKB_KEY_grave, 0xC0, "grave (just below a)"},
        {XKB_KEY_braceleft, 0xDB, "braceleft (just above z)"},
        {XKB_KEY_adiaeresis, 0, "adiaeresis"},
        {XKB_KEY_exclam, 0, "exclam (never unshifted on a US keyboard)"},
        {0, 0, "NoSymbol"},
        {0x10065E5, 0, "a Unicode key symbol"},
    };
    for (const TCase& c : cases) EXPECT_EQ(KeySymVirtualKey(c.keysym), c.vk) << c.name;
}

// TypedChars acts as a filter: in each row the text comes back either unchanged or empty, decided
// by the virtual key together with the shift state.
TEST(TypedChars, KeepsWhatTypesAndDropsWhatDoesNot) {
    struct TCase {
        TWord key;
        TShiftState shift;
        // UTF-8, with control characters as single bytes, such as \x01 for Ctrl+a.
        std::string looked;
        std::string expected;
        const char* name;
    };
    // The same text can pass or be dropped. "\r" types with Enter alone but not with Alt held, and
    // "\t" types with Tab but not with Shift+Tab. Delete is dropped although its text is not
    // empty. Alt does not silence a letter, so Alt+c still delivers "c". A key without a virtual
    // key (0) keeps its text, here the two bytes of U+00E4.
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
    for (const TCase& c : cases) EXPECT_EQ(TypedChars(c.key, c.shift, c.looked), c.expected) << c.name;
}

// The edges of "a graphic character": the spaces and control characters of
// both halves of Latin-1 go by the symbol's name, unless Control typed them.
TEST(KeyStrokeText, TheGraphicCharacterElseTheSymbolsName) {
    struct TCase {
        // Zero when the stroke types no character; the result is then the symbol's name, which may
        // itself be empty.
        char32_t typed;
        std::uint32_t modifiers;
        const char* name;
        std::string expected;
    };
    // U+0021 and U+00A1 are the first characters past the spaces of their halves, and come back as
    // UTF-8, the second as C2 A1. Only Control lets a control character through: "\r" gives
    // "Return" without it and the byte itself with it. Mod1 has no such effect, and Control with
    // nothing typed still gives the name.
    const TCase cases[] = {
        {U'!', 0, "exclam", "!"},
        {U'\u00a1', 0, "exclamdown", "\xc2\xa1"},
        {U'\u6c34', 0, "U6C34", "\xe6\xb0\xb4"},
        {U' ', 0, "space", "space"},
        {U'\u00a0', 0, "nobreakspace", "nobreakspace"},
        {U'\x7f', 0, "Delete", "Delete"},
        {U'\x85', 0, "U0085", "U0085"},
        {U'\r', 0, "Return", "Return"},
        {U'\r', XControlBit, "Return", "\r"},
        {U'\x01', XControlBit | XShiftBit, "a", "\x01"},
        {U' ', XMod1Bit, "space", "space"},
        {0, XControlBit, "F1", "F1"},
        {0, 0, "", ""},
    };
    // The cast prints the code point as a number, since C++20 deletes the stream operator that
    // would take a char32_t.
    for (const TCase& c : cases)
        EXPECT_EQ(KeyStrokeText(c.typed, c.modifiers, c.name), c.expected)
            << "U+" << std::hex << static_cast<std::uint32_t>(c.typed) << " " << c.name;
}

// The values are the X protocol's mask bits: Shift 1, Control 4, Mod1 8. Bit 2 is Lock, which none
// of these states sets. A mouse button in the state, such as ssLeft, adds no bit.
TEST(XModifierBits, ShiftControlAndAltAsMod1) {
    EXPECT_EQ(XModifierBits({}), 0U);
    EXPECT_EQ(XModifierBits({ssShift, ssCtrl, ssAlt}), 1U | 4U | 8U);
    EXPECT_EQ(XModifierBits({ssAlt, ssLeft}), 8U);
}

// Each case is a series of presses and, for each, whether it completes a
// double click.
TEST(ClickTracker, TellsDoubleClicksByButtonTimeAndDistance) {
    // The presses of one case run in order on one tracker, so each expectation depends on those
    // before it.
    struct TPressCase {
        TMouseButton button;
        TPoint p;
        std::uint32_t time;
        bool doubleClick;
    };
    struct TCase {
        const char* name;
        std::vector<TPressCase> presses;
    };
    constexpr TMouseButton L = TMouseButton::mbLeft;
    constexpr TMouseButton R = TMouseButton::mbRight;
    // Both limits are inclusive: 500 in time, and 4 in x and y taken separately, so a move from
    // {10, 10} to {14, 6} still counts. A press that completes a pair cannot begin the next, while
    // one that fails to pair becomes the new first press. Times subtract as unsigned 32-bit
    // numbers: 0x10 minus 0xFFFFFF00 is 0x110, or 272, within the limit, whereas 999 minus 1000
    // wraps to a huge gap.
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
        // A new tracker for each case keeps the last press of one from pairing with the first of
        // the next.
        TClickTracker tracker;
        for (std::size_t i = 0; i < c.presses.size(); ++i) {
            const TPressCase& p = c.presses[i];
            EXPECT_EQ(tracker.Press(p.button, p.p, p.time), p.doubleClick) << c.name << ", press " << i + 1;
        }
    }
}

TEST(ClickTracker, ResetForgetsTheFirstPress) {
    TClickTracker tracker;
    EXPECT_FALSE(tracker.Press(TMouseButton::mbLeft, {5, 5}, 100));
    tracker.Reset();
    // Only 50 after the first press, this would complete a double click had Reset not forgotten
    // it. It counts as a first press instead, which the one at 200 then completes.
    EXPECT_FALSE(tracker.Press(TMouseButton::mbLeft, {5, 5}, 150));
    EXPECT_TRUE(tracker.Press(TMouseButton::mbLeft, {5, 5}, 200));
}

// THeldKeys remembers the virtual key given at the press, so the release reports that one without
// translating again. Reporting it also clears the entry, and a release with no press recorded
// yields nullopt.
TEST(HeldKeys, AReleaseReportsThePressedKeyOnce) {
    THeldKeys held;
    EXPECT_EQ(held.Released(38), std::nullopt);
    held.Pressed(38, 'A', held.Epoch());
    EXPECT_EQ(held.Released(38), std::optional<TWord>('A'));
    EXPECT_EQ(held.Released(38), std::nullopt);
    // Codes beyond the table are never held.
    held.Pressed(300, 'B', held.Epoch());
    EXPECT_EQ(held.Released(300), std::nullopt);
}

TEST(HeldKeys, ALossOfTheFocusForgetsKeysAndPressesFromBeforeIt) {
    THeldKeys held;
    // The epoch is read when a press arrives and handed back once the press is translated, which
    // lets THeldKeys tell whether the focus was lost in between.
    const std::uint64_t before = held.Epoch();
    held.Pressed(38, 'A', before);
    held.FocusLost();
    EXPECT_NE(held.Epoch(), before);
    EXPECT_EQ(held.Released(38), std::nullopt);
    // A press that arrived before the loss, translated after it.
    held.Pressed(39, 'S', before);
    // The stale epoch makes Pressed ignore the key. Recorded, it would count as held although its
    // press belongs to the time before the loss. The same press with the current epoch is accepted
    // below.
    EXPECT_EQ(held.Released(39), std::nullopt);
    held.Pressed(39, 'S', held.Epoch());
    EXPECT_EQ(held.Released(39), std::optional<TWord>('S'));
}

}  // namespace
}  // namespace pickchar
