// Stepping through the list and the Boolean Checked.

#include <string>
#include <vector>

#include "PickCharTestSupport.h"

namespace pickchar::test {
namespace {

// Makes the box hold `list`: a preset by type, or a hand-written text.
void UseList(TPickChar& box, TPickCharType type, const char* custom) {
    // The custom text is read only for pctCustom, which is why the preset cases can pass a null
    // pointer for it.
    if (type == pctCustom)
        box.SetSelectStr(custom);
    else
        box.SetBoxType(type);
}

using Checked = PickCharTest;

// Each character of the two strings is a selection to try. Day lists and custom lists read False
// only on their lowest character: of 9, B and a that is 9, so B and a read True. With letter
// pairs, N and F read False as well as 0.
TEST_F(Checked, ReadsByBoxType) {
    struct Case { TPickCharType type; const char* custom; const char* checked; const char* unchecked; };
    const Case cases[] = {
        {pctYesNo, nullptr, "1Y", "0N"},
        {pctTrueFalse, nullptr, "1T", "0F"},
        {pctOnOff, nullptr, "1", "0"},
        {pctDayOfWeek, nullptr, "234567", "1"},
        {pctLongDayNames, nullptr, "234567", "1"},
        {pctCustom, "B : b, a : x, 9 : n", "Ba", "9"},
        {pctCustom, "k : only", "", "k"},
    };
    for (const Case& c : cases) {
        TPickChar box(nullptr);
        UseList(box, c.type, c.custom);
        // An empty string means no selection reads True, as with the single entry k, which is
        // itself the lowest; the loop then does nothing.
        for (const char* p = c.checked; *p; ++p) {
            box.SetSelChar(static_cast<TChar>(*p));
            EXPECT_TRUE(box.Checked()) << "type " << static_cast<int>(c.type) << ", SelChar " << *p;
        }
        for (const char* p = c.unchecked; *p; ++p) {
            box.SetSelChar(static_cast<TChar>(*p));
            EXPECT_FALSE(box.Checked()) << "type " << static_cast<int>(c.type) << ", SelChar " << *p;
        }
    }
    // Typed letters are folded before Checked reads them.
    TPickChar box(nullptr);
    // No list is set here: a new box already holds the Yes/No list, so y selects Y and n selects
    // N.
    box.SetSelChar('y');
    EXPECT_TRUE(box.Checked());
    box.SetSelChar('n');
    EXPECT_FALSE(box.Checked());
}

// False selects the lowest character. True selects the highest in day and custom lists, but 1 and
// not Y or T where the list also has letters. A value the box already reads changes nothing and
// raises no click, so Y stays Y when True is written.
TEST_F(Checked, WritingSelectsTheMatchingEnd) {
    struct Case { TPickCharType type; const char* custom; TChar from; bool value; TChar expected; int clicks; };
    const Case cases[] = {
        {pctYesNo, nullptr, 'N', true, '1', 1},
        {pctYesNo, nullptr, 'Y', false, '0', 1},
        {pctYesNo, nullptr, 'Y', true, 'Y', 0},  // already checked
        {pctTrueFalse, nullptr, 'F', true, '1', 1},
        {pctTrueFalse, nullptr, 'T', false, '0', 1},
        {pctOnOff, nullptr, '0', true, '1', 1},
        {pctDayOfWeek, nullptr, '1', true, '7', 1},
        {pctDayOfWeek, nullptr, '4', false, '1', 1},
        {pctCustom, "1 : a, 2 : b, 3 : c", '1', true, '3', 1},
        {pctCustom, "1 : a, 2 : b, 3 : c", '2', false, '1', 1},
        {pctCustom, "1 : a, 2 : b, 3 : c", '2', true, '2', 0},
        // One entry: True selects it again, announced, and still reads False.
        {pctCustom, "k : only", 'k', true, 'k', 1},
    };
    for (const Case& c : cases) {
        TPickChar box(nullptr);
        UseList(box, c.type, c.custom);
        // Selected before the recorder is attached, so that only the click from SetChecked is
        // counted.
        box.SetSelChar(c.from);
        TClickRecorder clicks;
        clicks.Attach(box);
        box.SetChecked(c.value);
        const std::string where = "type " + std::to_string(static_cast<int>(c.type)) + " from " +
                                  static_cast<char>(c.from) + (c.value ? " to True" : " to False");
        EXPECT_EQ(box.SelChar(), c.expected) << where;
        EXPECT_EQ(clicks.Count, c.clicks) << where;
    }
}

using Stepping = PickCharTest;

// At an end of the list, pcmArrowWrap carries the step to the other end silently; without it the
// selection stays and the box beeps. In the list of B and a, the character below B is A, which
// ignoring case makes a, so stepping back from B reaches a without a beep. With pcmCaseSensitive
// there is no such match, and B stays with one beep.
TEST_F(Stepping, WalksTheListAndWrapsOrClampsAtTheEnds) {
    enum TDir { Next, Prev };
    struct Case {
        TPickCharType type;
        const char* custom;
        TPickCharModes modes;
        TChar from;
        TDir dir;
        TChar expected;
        int beeps;
    };
    const TPickCharModes wrap{pcmArrowWrap};
    const TPickCharModes none{};
    const Case cases[] = {
        {pctYesNo, nullptr, wrap, '0', Next, '1', 0},
        {pctYesNo, nullptr, wrap, '1', Next, 'N', 0},
        {pctYesNo, nullptr, wrap, 'N', Next, 'Y', 0},
        {pctYesNo, nullptr, wrap, 'Y', Next, '0', 0},
        {pctYesNo, nullptr, none, 'Y', Next, 'Y', 1},
        {pctYesNo, nullptr, wrap, '0', Prev, 'Y', 0},
        {pctYesNo, nullptr, none, '0', Prev, '0', 1},
        {pctYesNo, nullptr, none, 'Y', Prev, 'N', 0},
        {pctDayOfWeek, nullptr, wrap, '7', Next, '1', 0},
        {pctDayOfWeek, nullptr, none, '7', Next, '7', 1},
        {pctDayOfWeek, nullptr, none, '1', Prev, '1', 1},
        // The candidate past the end is folded before it is clamped.
        {pctCustom, "B : b, a : x", none, 'B', Prev, 'a', 0},
        {pctCustom, "B : b, a : x", TPickCharModes{pcmCaseSensitive}, 'B', Prev, 'B', 1},
        // The search never wraps through 0 or 255.
        {pctCustom, "! : first, ~ : last", none, '~', Next, '~', 1},
        {pctCustom, "! : first, ~ : last", none, '!', Prev, '!', 1},
        {pctCustom, "! : first, ~ : last", none, '!', Next, '~', 0},
        {pctCustom, "k : only", wrap, 'k', Next, 'k', 0},
        {pctCustom, "k : only", none, 'k', Next, 'k', 1},
    };
    for (const Case& c : cases) {
        TPickChar box(nullptr);
        UseList(box, c.type, c.custom);
        // The modes come before the selection because they decide whether a letter is folded when
        // it is selected.
        box.SetModes(c.modes);
        box.SetSelChar(c.from);
        TClickRecorder clicks;
        clicks.Attach(box);
        // The beep count runs on through all cases, so each case compares the difference.
        const int beeps = Beeps();
        if (c.dir == Next)
            box.SelectNext();
        else
            box.SelectPrev();
        const std::string where = std::string(c.dir == Next ? "SelectNext" : "SelectPrev") + " from " +
                                  static_cast<char>(c.from) + " in " + box.SelectStr() +
                                  " with modes " + std::to_string(c.modes.ToBits());
        EXPECT_EQ(box.SelChar(), c.expected) << where;
        EXPECT_EQ(Beeps() - beeps, c.beeps) << where;
        // This holds for a step that is stopped at an end too: from Y without wrapping, Y is
        // selected again, with one beep and one click.
        EXPECT_EQ(clicks.Count, 1) << "one announcement per step, " << where;
    }
}

// The codes rise from ! (33) through 0 (48), A (65) and a (97) to ~ (126), and the walk starts at
// the lowest. A and a are both listed, so each must be reached as an entry of its own. No modes
// are set, so the test also relies on a new box wrapping.
TEST_F(Stepping, RoundTheWholeListComesBackWhereItStarted) {
    TPickChar box(nullptr);
    box.SetSelectStr("! : a, 0 : b, A : c, a : d, ~ : e");
    std::string forward;
    std::string backward;
    for (int i = 0; i < 5; ++i) {
        box.SelectNext();
        forward += static_cast<char>(box.SelChar());
    }
    // The forward walk ended on !, so the first step back wraps to ~ and the fifth returns to !.
    for (int i = 0; i < 5; ++i) {
        box.SelectPrev();
        backward += static_cast<char>(box.SelChar());
    }
    EXPECT_EQ(forward, "0Aa~!");
    EXPECT_EQ(backward, "~aA0!");
    // Both walks pass an end of the list once, and neither wrap may beep. The total is compared
    // directly, so the count has to start at zero for this test.
    EXPECT_EQ(Beeps(), 0);
}

}  // namespace
}  // namespace pickchar::test
