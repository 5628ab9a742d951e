// The presets, built from a locale, the BoxType setter, and the language of
// the messages.

#include <functional>
#include <string>

#include "PickCharTestSupport.h"

namespace pickchar::test {
namespace {

// Covers the table of preset list texts from being filled to being used by a box.
// InitBoxTypeStrings fills it from a locale, BoxTypeStrings reads it back and SetBoxType gives one
// of its texts to a box. The table is shared, so what a test reads depends on the last
// InitBoxTypeStrings call before it. The tests on a form then compare the list, the selection, the
// OnClick and the repainting after a change of type, and finally the error messages, whose
// language follows the same call. Texts are compared exactly, including the two spaces after each
// comma in the day lists.
const char* const EnglishDays = "1 : Sun,  2 : Mon,  3 : Tue,  4 : Wed,  5 : Thu,  6 : Fri,  7 : Sat";
const char* const EnglishLongDays =
    "1 : Sunday,  2 : Monday,  3 : Tuesday,  4 : Wednesday,  5 : Thursday,  6 : Friday,  7 : Saturday";
const char* const JapaneseDays = "1 : 日,  2 : 月,  3 : 火,  4 : 水,  5 : 木,  6 : 金,  7 : 土";
const char* const JapaneseLongDays =
    "1 : 日曜日,  2 : 月曜日,  3 : 火曜日,  4 : 水曜日,  5 : 木曜日,  6 : 金曜日,  7 : 土曜日";
const char* const EnglishTrueFalse = "1 : True, 0 : False, T : True, F : False";
// Only the texts are translated; the keys stay 1, 0, T and F, so typed characters mean the same in
// both languages.
const char* const JapaneseTrueFalse = "1 : 真, 0 : 偽, T : 真, F : 偽";

using Presets = PickCharTest;

// The table is rebuilt on every pass, so each case also shows that nothing of the previous locale
// remains: after German, the case without a language must bring the English day names back.
TEST_F(Presets, AreBuiltFromTheLocaleGiven) {
    struct Case {
        const char* locale;
        TLocaleInfo info;
        const char* trueFalse;
        const char* days;
        const char* longDays;
    };
    // Language and day names vary separately here. The names go into the day lists as given, the
    // first one under key 1 ("1 : So"), while True and False stay English for a language other
    // than Japanese.
    TLocaleInfo german = EnglishTestLocale();
    german.PrimaryLanguage = LANG_GERMAN;
    german.ShortDayNames = {"So", "Mo", "Di", "Mi", "Do", "Fr", "Sa"};
    german.LongDayNames = {"Sonntag", "Montag", "Dienstag", "Mittwoch", "Donnerstag", "Freitag", "Samstag"};
    TLocaleInfo neutral = EnglishTestLocale();
    neutral.PrimaryLanguage = LANG_NEUTRAL;
    const Case cases[] = {
        {"English", EnglishTestLocale(), EnglishTrueFalse, EnglishDays, EnglishLongDays},
        {"Japanese", JapaneseTestLocale(), JapaneseTrueFalse, JapaneseDays, JapaneseLongDays},
        {"German", german, EnglishTrueFalse,
         "1 : So,  2 : Mo,  3 : Di,  4 : Mi,  5 : Do,  6 : Fr,  7 : Sa",
         "1 : Sonntag,  2 : Montag,  3 : Dienstag,  4 : Mittwoch,  5 : Donnerstag,  6 : Freitag,  7 : Samstag"},
        {"no language", neutral, EnglishTrueFalse, EnglishDays, EnglishLongDays},
    };
    for (const Case& c : cases) {
        InitBoxTypeStrings(c.info);
        EXPECT_EQ(BoxTypeStrings(pctCustom), "") << c.locale;
        // This text and the ON/OFF one are the same in every case, so they stand here and not in
        // the table of cases.
        EXPECT_EQ(BoxTypeStrings(pctYesNo), "1 : Yes, 0 : No, Y : Yes, N : No") << c.locale;
        EXPECT_EQ(BoxTypeStrings(pctTrueFalse), c.trueFalse) << c.locale;
        EXPECT_EQ(BoxTypeStrings(pctOnOff), "1 : ON, 0 : OFF") << c.locale;
        EXPECT_EQ(BoxTypeStrings(pctDayOfWeek), c.days) << c.locale;
        EXPECT_EQ(BoxTypeStrings(pctLongDayNames), c.longDays) << c.locale;
        // A raw number in place of a named type must also read as an empty text.
        EXPECT_EQ(BoxTypeStrings(static_cast<TPickCharType>(6)), "") << c.locale;
    }
}

TEST_F(Presets, TheRealLocalesGiveTheirOwnNames) {
    struct Case { const char* name; const char* trueFalse; const char* days; const char* longDays; };
    const Case cases[] = {
        {"ja_JP.UTF-8", JapaneseTrueFalse, JapaneseDays, JapaneseLongDays},
        {"en_US.UTF-8", EnglishTrueFalse, EnglishDays, EnglishLongDays},
        {"de_DE.UTF-8", EnglishTrueFalse, "1 : So,  2 : Mo,  3 : Di,  4 : Mi,  5 : Do,  6 : Fr,  7 : Sa",
         "1 : Sonntag,  2 : Montag,  3 : Dienstag,  4 : Mittwoch,  5 : Donnerstag,  6 : Freitag,  7 : Samstag"},
    };
    // All locales are looked up before the first is used. GTEST_SKIP leaves the test at once, so
    // one missing locale skips the whole test instead of ending it halfway through its checks.
    for (const Case& c : cases) {
        if (!LocaleInstalled(c.name)) GTEST_SKIP() << c.name << " is not installed (LOCPATH=build/locales)";
    }
    for (const Case& c : cases) {
        InitBoxTypeStrings(LocaleInfoFor(c.name));
        EXPECT_EQ(BoxTypeStrings(pctTrueFalse), c.trueFalse) << c.name;
        EXPECT_EQ(BoxTypeStrings(pctDayOfWeek), c.days) << c.name;
        EXPECT_EQ(BoxTypeStrings(pctLongDayNames), c.longDays) << c.name;

        // Every preset of this locale is a list a box takes.
        TPickChar box(nullptr);
        // One box takes the presets in turn, so each must replace the list of the one before. An
        // empty result from CheckChoiceList is the passing one.
        for (TPickCharType t : {pctTrueFalse, pctOnOff, pctDayOfWeek, pctLongDayNames, pctYesNo}) {
            box.SetBoxType(t);
            EXPECT_EQ(box.BoxType(), t) << c.name;
            EXPECT_EQ(box.SelectStr(), BoxTypeStrings(t)) << c.name;
            EXPECT_EQ(CheckChoiceList(TakeSnapshot(box)), "") << c.name;
        }
    }
}

TEST_F(Presets, TheUnitIsReadyBeforeAnyBoxExists) {
    // The fixture rebuilt the table; the unit's own initialization had built
    // it from the user's locale before main.
    InitBoxTypeStrings(UserLocale());
    // The user's locale can be anything, so the day names are only checked for being there, while
    // True/False has just two possible texts.
    EXPECT_FALSE(BoxTypeStrings(pctDayOfWeek).empty());
    EXPECT_FALSE(BoxTypeStrings(pctLongDayNames).empty());
    EXPECT_EQ(BoxTypeStrings(pctTrueFalse), UserLocale().IsJapanese() ? JapaneseTrueFalse : EnglishTrueFalse);
}

// Reading after the release must still work and give empty texts. The shared table stays empty
// afterwards, so a later test depends on its being filled again.
TEST_F(Presets, FinalizationReleasesTheStrings) {
    DoneBoxTypeStrings();
    for (std::size_t t = 0; t < PickCharTypeCount; ++t) {
        EXPECT_EQ(BoxTypeStrings(static_cast<TPickCharType>(t)), "") << "type " << t;
    }
}

using BoxTypeSetter = PickCharOnFormTest;

// ListText is expected in the order of the character codes, not in that of the preset: "1 : Yes, 0
// : No, Y : Yes, N : No" becomes 0, 1, N, Y, and the selection goes to 0.
TEST_F(BoxTypeSetter, AppliesEachPresetAndSelectsItsLowestCharacter) {
    struct Case { TPickCharType type; const char* list; TChar selected; };
    const Case cases[] = {
        {pctYesNo, "0=No 1=Yes N=No Y=Yes", '0'},
        {pctTrueFalse, "0=False 1=True F=False T=True", '0'},
        {pctOnOff, "0=OFF 1=ON", '0'},
        {pctDayOfWeek, "1=Sun 2=Mon 3=Tue 4=Wed 5=Thu 6=Fri 7=Sat", '1'},
        {pctLongDayNames, "1=Sunday 2=Monday 3=Tuesday 4=Wednesday 5=Thursday 6=Friday 7=Saturday", '1'},
    };
    for (const Case& c : cases) {
        // The key x is in none of the presets, so the selection has to move in each case. The
        // recorder is attached after this assignment and therefore counts only what SetBoxType
        // causes.
        Box->SetSelectStr("x : hand-written");
        TClickRecorder clicks;
        clicks.Attach(*Box);
        Settle();
        Box->SetBoxType(c.type);
        SCOPED_TRACE(BoxTypeStrings(c.type));
        EXPECT_EQ(Box->BoxType(), c.type);
        EXPECT_EQ(Box->ListText(), c.list);
        EXPECT_EQ(Box->SelChar(), c.selected);
        EXPECT_EQ(Box->SelectStr(), BoxTypeStrings(c.type));
        // An assertion that ends the test, because the first recorded click is read next and must
        // exist.
        ASSERT_EQ(clicks.Count, 1);
        // The OnClick runs before the text and the type are stored.
        EXPECT_EQ(clicks.Seen[0], std::string(1, static_cast<char>(c.selected)) + "|x : hand-written|0");
        EXPECT_EQ(Form->ChangedCount, 1);
        EXPECT_TRUE(Repainted());
    }
}

TEST_F(BoxTypeSetter, ChangesOnlyTheTypeWhenTheListIsAlreadyThere) {
    TClickRecorder clicks;
    clicks.Attach(*Box);

    Box->SetBoxType(pctYesNo);
    // Going to pctCustom leaves the list alone; only the type changes.
    Box->SetBoxType(pctCustom);
    EXPECT_EQ(Box->BoxType(), pctCustom);
    EXPECT_EQ(Box->SelectStr(), "1 : Yes, 0 : No, Y : Yes, N : No");

    Box->SetSelectStr("1 : ON, 0 : OFF");
    // Moves the selection off 0, the lowest character, so that a wrongly reapplied preset would
    // show as a jump back to 0.
    Box->SetSelChar('1');
    // Drops the clicks of the preparation above, so the zero expected below concerns SetBoxType
    // alone.
    clicks.Count = 0;
    Settle();
    Box->SetBoxType(pctOnOff);
    EXPECT_EQ(Box->BoxType(), pctOnOff);
    EXPECT_EQ(Box->SelChar(), '1') << "the selection does not move";
    EXPECT_EQ(clicks.Count, 0);
    EXPECT_FALSE(Repainted());

    // A text other than the preset's turns the type back to custom.
    Box->SetSelectStr("1 : ON, 0 : OFF ");
    // The single trailing space is enough, since the text must equal the preset's exactly.
    EXPECT_EQ(Box->BoxType(), pctCustom);
}

// Which message each fault raises, and in which language.
using MessageLanguage = PickCharOnFormTest;

// One box lives through both languages, so a message fixed when the box was made would fail in one
// of them.
TEST_F(MessageLanguage, FollowsTheLocaleEachTimeAMessageIsMade) {
    struct Fault { const char* what; std::function<void(TPickCharProbe&)> raise; const char* english; const char* japanese; };
    const Fault faults[] = {
        {"a list that lists nothing", [](TPickCharProbe& b) { b.SetSelectStr("abc"); },
         "Invalid string (abc)", "無効文字列です (abc)"},
        {"an empty text", [](TPickCharProbe& b) { b.SetSelectStr(""); }, "Invalid string ()", "無効文字列です ()"},
        {"placeholders in the text", [](TPickCharProbe& b) { b.SetSelectStr("%s %% %"); },
         "Invalid string (%s %% %)", "無効文字列です (%s %% %)"},
        {"a key outside the range", [](TPickCharProbe& b) { b.StoreItem(' ', "x"); },
         "Invalid Char (PickChar1 :  )", "無効文字です (PickChar1 :  )"},
        {"a selection on an empty list",
         [](TPickCharProbe& b) {
             // Storing an empty text removes an item. These are the four keys of the list set
             // before each fault, so the selection that follows meets an empty list.
             for (const char c : {'0', '1', 'N', 'Y'}) b.StoreItem(static_cast<TChar>(c), "");
             b.SetSelChar('1');
         },
         "Invalid SelectStr (PickChar1)", "SelectStrが不正です (PickChar1)"},
    };
    for (const Fault& f : faults) {
        for (bool japanese : {false, true}) {
            InitBoxTypeStrings(japanese ? JapaneseTestLocale() : EnglishTestLocale());
            Box->SetSelectStr("1 : Yes, 0 : No, Y : Yes, N : No");
            EXPECT_EQ(PickCharErrorOf([&] { f.raise(*Box); }), japanese ? f.japanese : f.english)
                << f.what << (japanese ? ", Japanese" : ", English");
            // A different text makes the assignment at the start of the next pass a real change,
            // even after a fault that removed the items one by one.
            Box->SetSelectStr("Z : reset");
        }
    }
}

}  // namespace
}  // namespace pickchar::test
