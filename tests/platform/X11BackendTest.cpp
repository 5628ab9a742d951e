// The X11 backend's translations of X input, which need no display: modifier
// states, the lookup state of a key, Latin-1 text, and what an input
// method's preedit callbacks draw. The translations it
// shares with the Wayland backend are tested in KeyTranslationsTest.cpp.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/backend/x11/X11Backend.h"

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

// What an input method's preedit callbacks draw adds up to the text the
// edit box shows, however far a server's numbers reach.
TEST(X11Preedit, DrawsPieceByPieceAndKeepsTheCaretInTheText) {
    struct TStep {
        int First, Length;
        std::u32string Text;
        int Caret;
        std::string Shown;
        std::size_t Cursor;  // bytes
    };
    const TStep steps[] = {
        {0, 0, U"k", 1, "k", 1},
        {0, 1, U"\u304B", 1, "\xE3\x81\x8B", 3},                        // か replaces k
        {1, 0, U"n", 2, "\xE3\x81\x8Bn", 4},
        {1, 1, U"\u306A", 1, "\xE3\x81\x8B\xE3\x81\xAA", 3},          // な, the caret between
        {0, 99, U"\u65E5", 7, "\xE6\x97\xA5", 3},                        // beyond the end: to it
        {-3, 0, U"a", -1, "a\xE6\x97\xA5", 0},
        {5, 2, U"", 1, "a\xE6\x97\xA5", 1},
        {0, 2, U"", 0, "", 0},
    };
    TX11Preedit preedit;
    for (const TStep& s : steps) {
        preedit.Draw(s.First, s.Length, s.Text, s.Caret);
        EXPECT_EQ(preedit.Composition(), (TComposition{s.Shown, s.Cursor})) << "drawing at " << s.First;
    }
    preedit.Draw(0, 0, U"abc", 3);
    preedit.MoveCaret(1);
    EXPECT_EQ(preedit.Composition().Cursor, 1u);
    preedit.MoveCaret(-4);
    EXPECT_EQ(preedit.Caret(), 0);
    preedit.Clear();
    EXPECT_EQ(preedit.Composition(), TComposition{});
}

// Each case is a series of the window's own resizes and configure events,
// and for each event whether it tells a size of the window system's own.
TEST(X11ResizeAnswers, TellsAnswersToTheWindowsOwnResizesFromNewSizes) {
    struct TStep {
        bool asked;  // a resize of ours; else a configure event
        unsigned long serial;
        int width;
        int height;
        bool own;  // for an event: the form takes its size
    };
    struct TCase {
        const char* name;
        std::vector<TStep> steps;
    };
    const TCase cases[] = {
        {"the answer to a resize", {{true, 10, 400, 750, false}, {false, 10, 400, 750, false}}},
        // The density went to 2 and back to 1 before the first answer came.
        {"an answer after a later resize",
         {{true, 10, 400, 750, false},
          {true, 12, 200, 375, false},
          {false, 10, 400, 750, false},
          {false, 12, 200, 375, false}}},
        {"several resizes of the same size, answered late",
         {{true, 10, 400, 750, false},
          {true, 12, 200, 375, false},
          {true, 14, 400, 750, false},
          {false, 10, 400, 750, false},
          {false, 12, 200, 375, false},
          {false, 14, 400, 750, false}}},
        {"a size from the window manager", {{false, 5, 300, 300, true}}},
        {"the manager's size after the answer",
         {{true, 10, 400, 750, false}, {false, 10, 400, 750, false}, {false, 11, 500, 750, true}}},
        {"a size older than the latest resize",
         {{true, 10, 400, 750, false}, {false, 9, 500, 750, false}, {false, 10, 400, 750, false}}},
        // A manager that holds the window to its own size answers with it.
        {"a resize the manager refused",
         {{true, 10, 400, 750, false}, {false, 11, 390, 740, true}, {false, 12, 400, 750, true}}},
    };
    for (const TCase& c : cases) {
        TX11ResizeAnswers answers;
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            const TStep& s = c.steps[i];
            if (s.asked)
                answers.Asked(s.serial, s.width, s.height);
            else
                EXPECT_EQ(answers.IsOwnSize(s.serial, s.width, s.height), s.own) << c.name << ", step " << i + 1;
        }
    }
}

}  // namespace
}  // namespace pickchar
