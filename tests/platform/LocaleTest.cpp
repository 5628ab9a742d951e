/*
 * Checks how locale names and environment variables become a language, a set of day names and
 * rules for comparing letters. The messages locale decides the language and the time locale the
 * day names, so several tests give the two different values to show that neither leaks into the
 * other. Tests that change the environment save it first and put it back, since it is shared by
 * the whole process. Results that depend on installed locales are checked against the system's own
 * data or fixed tables, and a missing locale is skipped or reported, depending on the test.
 */
#include "platform/core/Locale.h"

#include <array>
#include <clocale>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include <langinfo.h>
#include <locale.h>

#include <gtest/gtest.h>

namespace pickchar {
namespace {

TEST(PrimaryLanguageOf, TakesTheLanguagePartOfTheName) {
    struct Case { const char* name; TLanguageId expected; };
    // The language part ends at '_', '.' or '@' and is compared without regard to case. It has to
    // match as a whole: "jam" starts with "ja" and still gives LANG_NEUTRAL, while the full word
    // "japanese" is accepted.
    const Case cases[] = {
        {"ja_JP.UTF-8", LANG_JAPANESE}, {"ja", LANG_JAPANESE}, {"JA_jp.eucJP", LANG_JAPANESE},
        {"ja_JP@cjknarrow", LANG_JAPANESE}, {"japanese", LANG_JAPANESE},
        {"en_US.UTF-8", LANG_ENGLISH}, {"de_DE@euro", LANG_GERMAN}, {"de", LANG_GERMAN},
        {"C", LANG_NEUTRAL}, {"POSIX", LANG_NEUTRAL}, {"C.UTF-8", LANG_NEUTRAL}, {"", LANG_NEUTRAL},
        // Neither a longer code that starts like Japanese nor a bare territory.
        {"jv_ID", LANG_NEUTRAL}, {"jam", LANG_NEUTRAL}, {"_JP", LANG_NEUTRAL},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PrimaryLanguageOf(c.name), c.expected) << "locale name: '" << c.name << "'";
    }
}

// Sets the locale variables for one test and puts the old values back.
class LocaleEnvironment : public ::testing::Test {
protected:
    // Holds each variable the tests of this fixture set. One that is set but not listed here would
    // keep its value for the tests that follow.
    static constexpr const char* Names[] = {"LC_ALL", "LC_MESSAGES", "LC_TIME", "LANG"};

    // Each test starts with all four variables unset, so its result does not depend on the machine
    // it runs on.
    void SetUp() override {
        for (std::size_t i = 0; i < std::size(Names); ++i) {
            const char* v = std::getenv(Names[i]);
            // The text is copied because the pointer from getenv may not outlive the changes to
            // the environment below. An empty optional means unset, which is kept apart from a
            // variable set to an empty string.
            FSaved[i] = v ? std::optional<std::string>(v) : std::nullopt;
            unsetenv(Names[i]);
        }
    }
    void TearDown() override {
        for (std::size_t i = 0; i < std::size(Names); ++i) {
            if (FSaved[i])
                setenv(Names[i], FSaved[i]->c_str(), 1);
            else
                unsetenv(Names[i]);
        }
    }
    // Null removes the variable and "" sets it to an empty text; the cases below need both, as
    // they are different states of the environment with the same expected result.
    static void Set(const char* name, const char* value) {
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }

private:
    // Runs parallel to Names: the entry at an index belongs to the variable of the same index.
    std::optional<std::string> FSaved[std::size(Names)];
};

TEST_F(LocaleEnvironment, MessagesAndTimeFollowTheirOwnPrecedence) {
    struct Case { const char* all; const char* messages; const char* time; const char* lang; const char* expectedMessages; const char* expectedTime; };
    // LC_ALL comes first, then the category's own variable, then LANG, and "C" when none has a
    // value. In the third row LC_MESSAGES=C wins over a Japanese LANG, while the time locale is
    // taken from LC_TIME.
    const Case cases[] = {
        {nullptr, nullptr, nullptr, nullptr, "C", "C"},
        {nullptr, nullptr, nullptr, "ja_JP.UTF-8", "ja_JP.UTF-8", "ja_JP.UTF-8"},
        {nullptr, "C", "de_DE.UTF-8", "ja_JP.UTF-8", "C", "de_DE.UTF-8"},
        {"en_US.UTF-8", "ja_JP.UTF-8", "de_DE.UTF-8", "ja_JP.UTF-8", "en_US.UTF-8", "en_US.UTF-8"},
        // An empty variable counts as unset.
        {"", "", "", "ja_JP.UTF-8", "ja_JP.UTF-8", "ja_JP.UTF-8"},
        {"", "", "", "", "C", "C"},
    };
    // All four variables are set or removed for each row, so nothing remains from the row before.
    for (const Case& c : cases) {
        Set("LC_ALL", c.all);
        Set("LC_MESSAGES", c.messages);
        Set("LC_TIME", c.time);
        Set("LANG", c.lang);
        SCOPED_TRACE(::testing::Message() << "LC_ALL=" << (c.all ? c.all : "(unset)") << " LC_MESSAGES="
                                          << (c.messages ? c.messages : "(unset)") << " LC_TIME="
                                          << (c.time ? c.time : "(unset)") << " LANG=" << (c.lang ? c.lang : "(unset)"));
        EXPECT_EQ(MessagesLocaleName(), c.expectedMessages);
        EXPECT_EQ(TimeLocaleName(), c.expectedTime);
    }
}

TEST_F(LocaleEnvironment, JapaneseMessagesNeedTheMessagesLocaleNotTheTimeLocale) {
    Set("LANG", "en_US.UTF-8");
    // A Japanese time locale alone must not make the program Japanese: the messages locale still
    // comes from LANG, which is English, until LC_MESSAGES overrides it below.
    Set("LC_TIME", "ja_JP.UTF-8");
    EXPECT_FALSE(LocaleFromEnvironment().IsJapanese());
    Set("LC_MESSAGES", "ja_JP.UTF-8");
    EXPECT_TRUE(LocaleFromEnvironment().IsJapanese());
}

TEST(LocaleInfoFor, FallsBackToEnglishDayNamesWhenTheLocaleIsNotInstalled) {
    // Besides a locale that does not exist, these are the C locale, an empty name and names with
    // path parts. All of them give English day names and leave the Japanese messages language as
    // it is.
    for (const char* name : {"xx_NOWHERE.UTF-8", "C", "", "../../etc/passwd", "ja_JP/../../x"}) {
        const TLocaleInfo info = LocaleInfoFor("ja_JP.UTF-8", name);
        EXPECT_EQ(info.ShortDayNames, EnglishLocale().ShortDayNames) << "time locale: '" << name << "'";
        EXPECT_EQ(info.LongDayNames, EnglishLocale().LongDayNames) << "time locale: '" << name << "'";
        EXPECT_TRUE(info.IsJapanese()) << "the language comes from the messages locale only";
    }
}

// The C locale's names are taken as English without opening it; they are
// what the locale itself holds. The system's C.UTF-8 is asked, outside
// LOCPATH (glibc's newlocale would also keep the search path it builds
// from LOCPATH, which the leak checker reports).
TEST(LocaleInfoFor, GivesTheCLocalesOwnDayNames) {
    const char* path = std::getenv("LOCPATH");
    // Copied before unsetenv, after which the pointer may no longer be valid.
    const std::optional<std::string> savedPath = path ? std::optional<std::string>(path) : std::nullopt;
    unsetenv("LOCPATH");
    for (const char* name : {"C", "POSIX", "C.UTF-8"}) {
        const locale_t loc = newlocale(LC_TIME_MASK, name, nullptr);
        if (loc == nullptr) continue;  // C.UTF-8 not installed
        const TLocaleInfo info = LocaleInfoFor("C", name);
        // ABDAY_1 and DAY_1 stand for Sunday and the following days come after them in order, so
        // index 0 of both arrays must be Sunday.
        for (int i = 0; i < 7; ++i) {
            const auto day = static_cast<std::size_t>(i);
            // An EXPECT and not an ASSERT, so that a difference does not leave the test before the
            // locale is freed and LOCPATH is restored.
            EXPECT_EQ(info.ShortDayNames[day], nl_langinfo_l(ABDAY_1 + i, loc)) << name << ", day " << i;
            EXPECT_EQ(info.LongDayNames[day], nl_langinfo_l(DAY_1 + i, loc)) << name << ", day " << i;
        }
        freelocale(loc);
    }
    if (savedPath) setenv("LOCPATH", savedPath->c_str(), 1);
}

TEST(LocaleInfoFor, ReadsTheDayNamesOfInstalledLocalesSundayFirst) {
    struct Case {
        const char* name;
        TLanguageId language;
        std::array<std::string, 7> shortNames;
        std::array<std::string, 7> longNames;
    };
    const Case cases[] = {
        {"ja_JP.UTF-8", LANG_JAPANESE, {"日", "月", "火", "水", "木", "金", "土"},
         {"日曜日", "月曜日", "火曜日", "水曜日", "木曜日", "金曜日", "土曜日"}},
        {"en_US.UTF-8", LANG_ENGLISH, EnglishLocale().ShortDayNames, EnglishLocale().LongDayNames},
        {"de_DE.UTF-8", LANG_GERMAN, {"So", "Mo", "Di", "Mi", "Do", "Fr", "Sa"},
         {"Sonntag", "Montag", "Dienstag", "Mittwoch", "Donnerstag", "Freitag", "Samstag"}},
    };
    // Looked at for all locales before the first comparison, because GTEST_SKIP leaves the test:
    // it is either run for the three of them or not at all.
    for (const Case& c : cases) {
        if (!LocaleInstalled(c.name)) GTEST_SKIP() << c.name << " is not installed (LOCPATH=build/locales)";
    }
    for (const Case& c : cases) {
        // With one argument the name serves for both messages and time, so the language and the
        // day names are expected from the same locale.
        const TLocaleInfo info = LocaleInfoFor(c.name);
        EXPECT_EQ(info.PrimaryLanguage, c.language) << c.name;
        EXPECT_EQ(info.ShortDayNames, c.shortNames) << c.name;
        EXPECT_EQ(info.LongDayNames, c.longNames) << c.name;
    }
}

TEST(SameCharIgnoringCase, FoldsEveryCharacterByTheLocalesCaseMappings) {
    // Whole code points rather than encoded text, which also allows a value like 0xDCC3 that is no
    // valid character.
    struct Case { const char* locale; char32_t a, b; bool same; };
    const Case cases[] = {
        {"C", U'p', U'P', true},        {"C", U'p', U'q', false},
        // The C locale folds only ASCII; the UTF-8 texts fold by Unicode.
        {"C", U'\u00E9', U'\u00C9', true},  // é É
        {"C", U'\u00E9', U'\u00E0', false}, // é à
        {"C", U'\u03B1', U'\u0391', true},  // α Α
        {"C", U'\uFF41', U'\uFF21', true},  // fullwidth a A
        {"C", U'\U0001D49C', U'\U0001D49C', true},  // a letter without case is itself
        {"de_DE.UTF-8", U'\u00FC', U'\u00DC', true},  // ü Ü
        {"no_such_locale.UTF-8", U'\u00E9', U'\u00C9', true},
        {"C", U'i', U'I', true},
        // In Turkish, i and I are different letters: İ is the capital of i, I of ı.
        {"tr_TR.UTF-8", U'i', U'I', false},    {"tr_TR.UTF-8", U'i', U'\u0130', true},
        {"tr_TR.UTF-8", U'\u0131', U'I', true},
        // A raw byte that is no character is only itself.
        {"C", 0xDCC3, 0xDCC3, true},            {"C", 0xDCC3, U'\u00C3', false},
    };
    for (const Case& c : cases) {
        // Without its data the Turkish locale could not give its own rules for i and I, so the
        // rows would fail for a misleading reason. The failure names the cause instead, and the
        // loop goes on with the other rows.
        if (std::string_view(c.locale) == "tr_TR.UTF-8" && !LocaleInstalled(c.locale)) {
            ADD_FAILURE() << "tr_TR.UTF-8 is not generated in LOCPATH (scripts/test makes it)";
            continue;
        }
        EXPECT_EQ(SameCharIgnoringCase(c.a, c.b, c.locale), c.same)
            << c.locale << ": U+" << std::hex << static_cast<unsigned>(c.a) << " U+" << static_cast<unsigned>(c.b);
    }
}

TEST(LocaleInfoFor, LeavesTheProcessLocaleAlone) {
    // Called with null, setlocale only asks for the current setting. The answer is copied, because
    // later calls may overwrite the text it points to.
    const std::string before = std::setlocale(LC_ALL, nullptr);
    (void)LocaleInfoFor("de_DE.UTF-8");
    (void)LocaleInfoFor("ja_JP.UTF-8");
    (void)UserLocale();
    (void)SameCharIgnoringCase(U'\u00E9', U'\u00C9');
    (void)SameCharIgnoringCase(U'i', U'I', "tr_TR.UTF-8");
    EXPECT_EQ(std::setlocale(LC_ALL, nullptr), before);
}

}  // namespace
}  // namespace pickchar
