// The choice list: the SelectStr grammar, StoreItem, the refusal of a text
// that lists nothing, the upkeep of Hint, and the SelChar setter.

#include <cstdint>
#include <random>
#include <stdexcept>
#include <string>

#include "PickCharTestSupport.h"

namespace pickchar::test {
namespace {

using namespace std::string_literals;

// Printable form of a byte string for failure messages.
std::string Show(const std::string& s) {
    // Bytes 32 to 126 other than the backslash pass unchanged and the rest become \xNN, so a tab
    // shows as \x09 and a zero byte as \x00 instead of vanishing from the message.
    std::string out = "\"";
    for (const char ch : s) {
        // Where char is signed, a byte such as 0xE6 is negative; without this cast it would reach
        // %02X as a negative int and print eight digits.
        const auto c = static_cast<unsigned char>(ch);
        if (c >= 32 && c < 127 && c != '\\') {
            out += static_cast<char>(c);
        } else {
            // An escape takes four characters and the terminator, so eight bytes hold the longest
            // one.
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X", c);
            out += buf;
        }
    }
    return out + "\"";
}


using Parse = PickCharTest;

// Feeds each text to a new box and compares the resulting list, longest entry, kept text,
// selection and type. The longest entry is a running record of the parse: it can name a
// description that a later pair replaced or removed.
TEST_F(Parse, ReadsTheGrammarExactlyAsWritten) {
    struct Case {
        std::string input;
        std::string list;     // "key=description ..." in code order
        std::string longest;  // FLongestItem afterwards
    };
    // Pairs are applied from left to right, and among equal lengths the first stays the longest:
    // "1 : One, 1 : Uno" leaves 1=Uno but keeps "One". A blank after the last colon counts as a
    // description and unlists the key, while a text ending at the colon makes no pair. That is why
    // "1 : One, 0 : Zero, 1 : " loses its 1 and the same text without the final space keeps it.
    const Case cases[] = {
        {"1 : Yes, 0 : No, Y : Yes, N : No", "0=No 1=Yes N=No Y=Yes", "Yes"},
        {"Y : Yes, N : No", "N=No Y=Yes", "Yes"},
        // The first byte after the colon is taken, a comma included.
        {"1:,0:No", "1=,0:No", ",0:No"},
        // Of several key bytes only the last counts.
        {"Yes : 1", "s=1", "1"},
        {"ab : c", "b=c", "c"},
        {"1 : Yes 0 : No", "1=Yes 0 : No", "Yes 0 : No"},
        {"a:x, A:y", "A=y a=x", "x"},
        {":: x", ":=x", "x"},
        {", : x", ",=x", "x"},
        {"1 : One, 1 : Uno", "1=Uno", "One"},
        {"1 : One, 0 : Zero, 1 : ", "0=Zero", "Zero"},
        {"1 : One, 0 : Zero, 1 :", "0=Zero 1=One", "Zero"},
        // A blank description unlists its key; the next pair still counts.
        {"1 : ,2 : x", "2=x", "x"},
        {"1  :  x  ,2:y", "1=x 2=y", "x"},
        {"~ : tilde, ! : bang", "!=bang ~=tilde", "tilde"},
        {"1 : Sun,  2 : Mon", "1=Sun 2=Mon", "Sun"},
        // Trimming takes control bytes too, but not DEL or bytes above 127.
        {"1 : \x01\tb\x7F, 2 : \t", "1=b\x7F", "b\x7F"},
        {"1 : 日本, 2 : 語", "1=日本 2=語", "日本"},
        // A byte above '~' is never a key; the byte after a lead byte can be.
        {"\x83\x41 : x", "A=x", "x"},
        {"日 : x, 2 : y", "2=y", "y"},
        // The parse stops at a zero byte.
        {"1 : One\0 2 : Two"s, "1=One", "One"},
        {"%s : %d, %", "s=%d", "%d"},
    };
    for (const Case& c : cases) {
        TPickCharProbe box(nullptr);
        // The first case is the very text a new box starts with, and assigning the text a box
        // already has does nothing. Without this other list in between, nothing would be parsed
        // and BoxType would still be pctYesNo.
        box.SetSelectStr("Q : start");
        box.SetSelectStr(c.input);
        EXPECT_EQ(box.ListText(), c.list) << "input " << Show(c.input);
        EXPECT_EQ(box.LongestItem(), c.longest) << "input " << Show(c.input);
        EXPECT_EQ(box.SelectStr(), c.input) << "the text is kept whole, input " << Show(c.input);
        // A new list selects its lowest code, whatever order the text gives: "Y : Yes, N : No"
        // selects N.
        EXPECT_EQ(box.SelChar(), box.FirstChar()) << "input " << Show(c.input);
        EXPECT_EQ(box.BoxType(), pctCustom) << "input " << Show(c.input);
        EXPECT_EQ(CheckChoiceList(TakeSnapshot(box)), "") << "input " << Show(c.input);
    }
}

TEST_F(Parse, TheWorkedExampleSelectsTheLowestCodeAndAnnouncesIt) {
    TPickCharProbe box(nullptr);
    box.SetSelectStr("Y : Yes, N : No");
    // Attached only after the first list is set, so that list's own announcement is not counted
    // below.
    TClickRecorder clicks;
    clicks.Attach(box);
    box.SetSelectStr("1 : Yes, 0 : No, Y : Yes, N : No");
    EXPECT_EQ(box.FirstChar(), '0');
    EXPECT_EQ(box.LastChar(), 'Y');
    EXPECT_EQ(box.SelChar(), '0');
    ASSERT_EQ(clicks.Count, 1);
    // The selection is announced before the new text is stored.
    EXPECT_EQ(clicks.Seen[0], "0|Y : Yes, N : No|0");
}

// A text that lists no character is refused and changes nothing at all:
// neither the list and its size nor the selection, type, text or Hint.
using Refusal = PickCharTest;

TEST_F(Refusal, ATextThatListsNothingChangesNothing) {
    // The texts fail in different ways: no colon, a key without a description, blank descriptions,
    // a tab where the key should be, no printable key. "1 : Yes, 1 : " lists a character and then
    // unlists it, so the outcome is judged at the end of the parse. The s suffix keeps the leading
    // zero byte, and the percent signs must come back unchanged in the message.
    const std::string refused[] = {
        "", "abc", "1 :", "1\t: x", "1 : ", "1 :  ,  2 : \t", "日 : x", "1 : Yes, 1 : ",
        "\0 1 : x"s, "%s%", ": ", ",,,",
    };
    for (const std::string& input : refused) {
        TPickCharProbe box(nullptr);
        box.SetName("PickChar1");
        box.SetModes({pcmAddHint, pcmArrowWrap});
        box.SetSelectStr("A : first, B : second one");
        // B is not the lowest code, so a refusal that wrongly reset the selection would show as A.
        box.SetSelChar('B');
        // Hint holds the old text while pcmAddHint is set, the one state in which a new list edits
        // Hint. An edit made before the refusal would therefore appear in the snapshot.
        box.SetHint("A : first, B : second one");
        TClickRecorder clicks;
        clicks.Attach(box);
        const TPickCharSnapshot before = TakeSnapshot(box);

        EXPECT_EQ(PickCharErrorOf([&] { box.SetSelectStr(input); }), "Invalid string (" + input + ")")
            << "input " << Show(input);
        EXPECT_EQ(DescribeDifference(before, TakeSnapshot(box)), "") << "input " << Show(input);
        EXPECT_EQ(clicks.Count, 0);

        // The old list still works.
        box.SetSelChar('a');
        EXPECT_EQ(box.SelChar(), 'A') << "input " << Show(input);
        box.SelectNext();
        EXPECT_EQ(box.SelChar(), 'B');
        box.SetChecked(false);
        EXPECT_EQ(box.SelChar(), 'A');
    }
}

TEST_F(Refusal, ARefusedPresetKeepsTheBoxType) {
    TLocaleInfo nameless = EnglishTestLocale();
    // Blank names make every pair of the day preset unlist its key, so the preset text itself
    // lists nothing and is refused like any other.
    nameless.ShortDayNames.fill(" ");
    InitBoxTypeStrings(nameless);
    TPickCharProbe box(nullptr);
    const TPickCharSnapshot before = TakeSnapshot(box);
    EXPECT_EQ(PickCharErrorOf([&] { box.SetBoxType(pctDayOfWeek); }),
              "Invalid string (" + BoxTypeStrings(pctDayOfWeek) + ")");
    EXPECT_EQ(DescribeDifference(before, TakeSnapshot(box)), "");
    EXPECT_EQ(box.BoxType(), pctYesNo);

    // A value outside the enumeration has no preset and is refused alike.
    EXPECT_EQ(PickCharErrorOf([&] { box.SetBoxType(static_cast<TPickCharType>(9)); }), "Invalid string ()");
    EXPECT_EQ(box.BoxType(), pctYesNo);
}

// Every byte string either rebuilds a sound list or is refused with nothing
// changed.
TEST_F(Refusal, NoByteStringCorruptsTheList) {
    // Space, colon and comma stand twice, making 6 of the 20 bytes separators, so whole pairs turn
    // up often. The zero byte is appended as a char because it has to be part of the string.
    const std::string alphabet = "  ::,,1aAY~!\t\x7F\x80\xE6\x97\xA5%"s + '\0';
    // The fixed seed gives the same inputs on every run, so a failing round can be repeated.
    std::mt19937 random(20241218);
    TPickCharProbe box(nullptr);
    box.SetName("PickChar1");
    box.SetModes({pcmAddHint});
    int taken = 0;
    for (int round = 0; round < 3000; ++round) {
        // Lengths run from 0 to 23, so the empty text is tried too.
        std::string input(random() % 24, ' ');
        for (char& c : input) c = alphabet[random() % alphabet.size()];
        // Every third round puts the current text into Hint so that its upkeep has something to
        // remove. This must come before the snapshot, or the change would count as damage by a
        // refused text.
        box.SetHint(round % 3 == 0 ? box.SelectStr() : "hint");
        const TPickCharSnapshot before = TakeSnapshot(box);
        try {
            box.SetSelectStr(input);
            ++taken;
            EXPECT_EQ(box.SelectStr(), input);
        } catch (const EPickCharError&) {
            EXPECT_EQ(DescribeDifference(before, TakeSnapshot(box)), "") << "refused input " << Show(input);
        }
        const std::string broken = CheckChoiceList(TakeSnapshot(box));
        // One box lives through all rounds, so the test stops at the first broken list; later
        // rounds would start from the damage.
        ASSERT_EQ(broken, "") << "after input " << Show(input);
    }
    EXPECT_GT(taken, 300) << "the inputs should exercise both outcomes";
}

TEST_F(Refusal, AnOnClickThatRaisesStillLeavesTextAndListTogether) {
    TPickCharProbe box(nullptr);
    box.SetModes({pcmAddHint});
    // The default text stands after "see: ", so the upkeep has to cut out just that part even
    // though the handler raises.
    box.SetHint("see: 1 : Yes, 0 : No, Y : Yes, N : No");
    box.SetOnClick([](TObject*) { throw std::runtime_error("handler failed"); });
    EXPECT_THROW(box.SetSelectStr("7 : seven, 8 : eight"), std::runtime_error);
    EXPECT_EQ(box.ListText(), "7=seven 8=eight");
    EXPECT_EQ(box.SelChar(), '7');
    EXPECT_EQ(box.SelectStr(), "7 : seven, 8 : eight");
    EXPECT_EQ(box.Hint(), "see: ");

    // The preset path has one more thing to finish when the handler raises: BoxType must name the
    // preset whose text and list are now in place.
    EXPECT_THROW(box.SetBoxType(pctOnOff), std::runtime_error);
    EXPECT_EQ(box.SelectStr(), "1 : ON, 0 : OFF");
    EXPECT_EQ(box.BoxType(), pctOnOff);
}

using StoreItem = PickCharOnFormTest;

TEST_F(StoreItem, RefusesAKeyOutsideThePrintableRange) {
    // Keys run from '!' (33) to '~' (126); 32 and 127 are the nearest values outside.
    for (TChar key : {TChar{0}, TChar{' '}, TChar{127}, TChar{200}}) {
        const TPickCharSnapshot before = TakeSnapshot(*Box);
        // The message is compared as a std::string, so for key 0 the zero byte inside the
        // parentheses is compared as well.
        EXPECT_EQ(PickCharErrorOf([&] { Box->StoreItem(key, "x"); }),
                  "Invalid Char (PickChar1 : "s + static_cast<char>(key) + ")")
            << "key " << int{key};
        EXPECT_EQ(DescribeDifference(before, TakeSnapshot(*Box)), "");
    }
}

TEST_F(StoreItem, ComparesTheRawTextWithTheTrimmedEntry) {
    ASSERT_EQ(Box->BoxType(), pctYesNo);
    Box->StoreItem('1', "Yes");
    EXPECT_EQ(Box->BoxType(), pctYesNo) << "an equal text changes nothing";
    Box->StoreItem('1', " Yes");
    EXPECT_EQ(Box->Items('1'), "Yes");
    EXPECT_EQ(Box->BoxType(), pctCustom) << "a text equal only once trimmed is stored again";

    // Puts the preset back, so that the next change to pctCustom can be seen.
    Box->SetBoxType(pctYesNo);
    Box->StoreItem('Q', "");
    EXPECT_EQ(Box->BoxType(), pctYesNo) << "an empty text for an unlisted key is equal to its entry";
    Box->StoreItem('Q', " ");
    EXPECT_EQ(Box->BoxType(), pctCustom) << "removing an unlisted key still makes the list custom";
    EXPECT_FALSE(Box->IsListed('Q'));
}

TEST_F(StoreItem, KeepsTheEndsOfTheListAndLetsTheLongestOnlyGrow) {
    Box->SetSelectStr("1 : a, 5 : bb, 9 : c");
    // Selects the middle entry, which stays listed while both ends are removed.
    Box->SetSelChar('5');
    Box->StoreItem('9', " ");
    EXPECT_EQ(Box->LastChar(), '5');
    Box->StoreItem('1', "\t");
    EXPECT_EQ(Box->FirstChar(), '5');
    EXPECT_EQ(CheckChoiceList(TakeSnapshot(*Box)), "");

    // Clears what the earlier calls left pending, so the repaint checked below comes from the new
    // entry.
    Settle();
    const int boxWidth = Box->BoxWidth();
    Box->StoreItem('7', "a longer one");
    EXPECT_EQ(Box->LongestItem(), "a longer one");
    EXPECT_GT(Box->BoxWidth(), boxWidth) << "sized at once";
    EXPECT_TRUE(Repainted());
    Box->StoreItem('7', " ");
    EXPECT_EQ(Box->LongestItem(), "a longer one") << "removal does not shorten it";
    // Here an empty text differs from the entry "bb", so it removes the key; for an unlisted key
    // it would change nothing.
    Box->StoreItem('5', "");
    // The ends of an empty list are crossed, 255 above 0, so no character lies between them.
    EXPECT_EQ(Box->FirstChar(), 255);
    EXPECT_EQ(Box->LastChar(), 0);
    EXPECT_EQ(CheckChoiceList(TakeSnapshot(*Box)), "");
}

using HintUpkeep = PickCharTest;

TEST_F(HintUpkeep, ANewListTakesTheOldTextOutOfHint) {
    struct Case { std::string previous; std::string hint; std::string expected; };
    // Only the first occurrence goes: "x1 : ay1 : az" becomes "xy1 : az". In the fifth case the
    // old text's bytes do occur in Hint, but from the second byte of 日, so they do not match; in
    // the last they open the Hint and are removed.
    const Case cases[] = {
        {"1 : a", "1 : a", ""},
        {"1 : a", "x1 : ay1 : az", "xy1 : az"},
        {"1 : a", "no list here", "no list here"},
        {"1 : a", "", ""},
        // The old text is never found from inside a character.
        {"\x97\xA5 1:x", "日 1:x", "日 1:x"},
        {"\x97\xA5 1:x", "\x97\xA5 1:x!", "!"},
    };
    for (const Case& c : cases) {
        TPickCharProbe box(nullptr);
        box.SetSelectStr(c.previous);
        box.SetModes({pcmAddHint});
        // Set after the previous list, so that only the final assignment can edit it.
        box.SetHint(c.hint);
        box.SetSelectStr("2 : b");
        EXPECT_EQ(box.Hint(), c.expected) << "previous " << Show(c.previous) << ", hint " << Show(c.hint);
    }
    TPickCharProbe plain(nullptr);
    plain.SetHint(plain.SelectStr());
    plain.SetSelectStr("2 : b");
    EXPECT_EQ(plain.Hint(), "1 : Yes, 0 : No, Y : Yes, N : No") << "without pcmAddHint Hint is left alone";
}

// The descriptions a program reads: the trimmed entry of a listed
// character, empty for any other byte, and for the selection what the box
// shows.
using Descriptions = PickCharTest;

TEST_F(Descriptions, ReadTheListAsItStandsForAnyByte) {
    TPickCharProbe box(nullptr);
    box.SetSelectStr("S : Small,  M : Medium , L :  Large 日本, x : ");
    const struct {
        TChar Key;
        const char* Description;
    } cases[] = {
        {'M', "Medium"}, {'S', "Small"}, {'L', "Large 日本"},
        // Not listed: a letter of the other case, a blank description, a
        // byte no list can hold.
        {'m', ""}, {'x', ""}, {'A', ""}, {' ', ""}, {0, ""}, {'~', ""}, {0x7F, ""}, {0xE6, ""}, {255, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(box.Items(c.Key), c.Description) << "key #" << int{c.Key};

    // L (76) comes before M (77) and S (83), so it is selected although the text names it third.
    EXPECT_EQ(box.SelChar(), 'L');
    EXPECT_EQ(box.SelItem(), "Large 日本");
    box.SetSelChar('m');  // folded to M
    EXPECT_EQ(box.SelItem(), "Medium");

    // A new list replaces the old descriptions whole.
    box.SetSelectStr("1 : On, 0 : Off");
    EXPECT_EQ(box.Items('M'), "");
    EXPECT_EQ(box.SelItem(), "Off");
    // A refused list leaves the old one.
    EXPECT_THROW(box.SetSelectStr("nothing"), EPickCharError);
    EXPECT_EQ(box.Items('1'), "On");
    EXPECT_EQ(box.SelItem(), "Off");
}

using Selection = PickCharOnFormTest;

TEST_F(Selection, FoldsOrClampsEveryCharacterAgainstTheList) {
    struct Case { bool caseSensitive; TChar input; TChar expected; int beeps; };
    // The list is 0, 1, N, Y. A character above Y goes to Y and one below 0 goes to 0. 'A' (65)
    // lies between '0' (48) and 'Y' (89) but is neither listed nor foldable, so it goes to 0.
    // Folding is silent; each clamp beeps once.
    const Case cases[] = {
        {false, 'y', 'Y', 0}, {false, 'n', 'N', 0}, {false, 'Y', 'Y', 0}, {false, '1', '1', 0},
        {false, '0', '0', 0},
        {true, 'y', 'Y', 1},   // "y" lies above "Y"
        {false, 'Z', 'Y', 1}, {false, 'z', 'Y', 1},
        // Inside the range but not listed: the lowest, not the nearest.
        {false, 'A', '0', 1}, {false, '5', '0', 1}, {false, 'X', '0', 1},
        {false, 0, '0', 1}, {false, '!', '0', 1}, {false, 255, 'Y', 1}, {false, 0xE6, 'Y', 1},
    };
    for (const Case& c : cases) {
        Box->SetModes(c.caseSensitive ? TPickCharModes{pcmCaseSensitive} : TPickCharModes{});
        TClickRecorder clicks;
        clicks.Attach(*Box);
        Settle();
        const int beeps = Beeps();
        // All cases share one box, so some select what is already selected, as 'Z' does right
        // after 'Y'; even these must announce and repaint.
        Box->SetSelChar(c.input);
        EXPECT_EQ(Box->SelChar(), c.expected) << "input #" << int{c.input} << (c.caseSensitive ? " case-sensitive" : "");
        EXPECT_EQ(Beeps() - beeps, c.beeps) << "input #" << int{c.input};
        EXPECT_EQ(clicks.Count, 1) << "input #" << int{c.input};
        EXPECT_EQ(Form->ChangedCount, 1) << "input #" << int{c.input};
        EXPECT_TRUE(Repainted());
    }
}

TEST_F(Selection, FoldsToALowerCaseEntryToo) {
    Box->SetSelectStr("y : yes, n : no");
    Box->SetSelChar('Y');
    EXPECT_EQ(Box->SelChar(), 'y');
    // With folding off, 'N' (78) is simply below 'n' (110), so the clamp and not the fold leads to
    // 'n'.
    Box->SetModes({pcmCaseSensitive});
    Box->SetSelChar('N');
    EXPECT_EQ(Box->SelChar(), 'n') << "clamped to the lowest, 'n'";
}

TEST_F(Selection, AStepHoldsBackTheAnnouncementButNotTheBeep) {
    TClickRecorder clicks;
    clicks.Attach(*Box);
    Box->SetPressState(pkStepping);
    Box->SetSelChar('1');
    // Z is clamped to Y, which accounts for the single beep; the selection of 1 before it is
    // silent.
    Box->SetSelChar('Z');
    EXPECT_EQ(Box->SelChar(), 'Y');
    EXPECT_EQ(clicks.Count, 0);
    EXPECT_EQ(Form->ChangedCount, 0);
    EXPECT_EQ(Beeps(), 1);
    EXPECT_TRUE(Repainted());

    Box->SetPressState(pkDisabled);
    Box->SetSelChar('0');
    EXPECT_EQ(clicks.Count, 1) << "a disabled box still announces what code selects";
}

TEST_F(Selection, WhileLoadingAnyByteIsTakenSilently) {
    TClickRecorder clicks;
    clicks.Attach(*Box);
    Box->SetLoadingFlag(true);
    // Q is not in the list, yet it is neither folded nor clamped while the box is loading.
    Box->SetSelChar('Q');
    EXPECT_EQ(Box->SelChar(), 'Q');
    Box->SetSelectStr("7 : seven");
    EXPECT_EQ(Box->SelChar(), 'Q') << "a new list selects nothing while loading";
    EXPECT_EQ(clicks.Count, 0);
    EXPECT_EQ(Beeps(), 0);
    Box->SetLoadingFlag(false);
}

TEST_F(Selection, AnEmptyListRefusesEverySelection) {
    // Blank texts unlist the four default keys one by one; a text for SetSelectStr could not do
    // this, as one that lists nothing is refused.
    for (const char c : {'0', '1', 'N', 'Y'}) Box->StoreItem(static_cast<TChar>(c), " ");
    ASSERT_EQ(Box->FirstChar(), 255);
    TClickRecorder clicks;
    clicks.Attach(*Box);
    Settle();
    const TChar before = Box->SelChar();
    EXPECT_EQ(PickCharErrorOf([&] { Box->SetSelChar('1'); }), "Invalid SelectStr (PickChar1)");
    EXPECT_EQ(PickCharErrorOf([&] { Box->SelectNext(); }), "Invalid SelectStr (PickChar1)");
    EXPECT_EQ(PickCharErrorOf([&] { Box->SelectPrev(); }), "Invalid SelectStr (PickChar1)");
    // Asks for the opposite of the present state, so the call cannot succeed by having nothing to
    // change.
    EXPECT_EQ(PickCharErrorOf([&] { Box->SetChecked(!Box->Checked()); }), "Invalid SelectStr (PickChar1)");
    EXPECT_EQ(Box->SelChar(), before);
    EXPECT_EQ(clicks.Count, 0);
    EXPECT_EQ(Beeps(), 0);
    EXPECT_FALSE(Repainted());

    // A list that lists something brings the box back.
    Box->SetSelectStr("5 : five");
    EXPECT_EQ(Box->SelChar(), '5');
}

TEST_F(Selection, ReassigningTheSameTextDoesNothing) {
    Box->SetModes({pcmAddHint});
    Box->SetHint("h");
    TClickRecorder clicks;
    clicks.Attach(*Box);
    Settle();
    Box->SetSelectStr(Box->SelectStr());
    EXPECT_EQ(clicks.Count, 0);
    // Any other text would have made the type pctCustom, so pctYesNo shows that the assignment
    // stopped at the comparison.
    EXPECT_EQ(Box->BoxType(), pctYesNo);
    EXPECT_EQ(Box->Hint(), "h");
    EXPECT_FALSE(Repainted());

    // Reselecting the selected character announces it again.
    Box->SetSelChar(Box->SelChar());
    EXPECT_EQ(clicks.Count, 1);
}

}  // namespace
}  // namespace pickchar::test
