#pragma once
// The user's locale as the components see it: the primary language of the
// messages locale and the day names of the time locale. Read through
// newlocale, never setlocale, so asking changes nothing in the process.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/core/Export.h"

namespace pickchar {

// Primary language identifiers, the numbers messages and presets test
// against (Japanese is 0x11).
using TLanguageId = std::uint16_t;
constexpr TLanguageId LANG_NEUTRAL = 0x00;
constexpr TLanguageId LANG_CHINESE = 0x04;
constexpr TLanguageId LANG_GERMAN = 0x07;
constexpr TLanguageId LANG_ENGLISH = 0x09;
constexpr TLanguageId LANG_SPANISH = 0x0A;
constexpr TLanguageId LANG_FRENCH = 0x0C;
constexpr TLanguageId LANG_ITALIAN = 0x10;
constexpr TLanguageId LANG_JAPANESE = 0x11;
constexpr TLanguageId LANG_KOREAN = 0x12;

struct PICKCHAR_API TLocaleInfo {
    // LANG_NEUTRAL when the locale names no language (unset, "C", "POSIX")
    // or one this table does not know.
    TLanguageId PrimaryLanguage = LANG_NEUTRAL;
    // UTF-8, index 0 = Sunday … 6 = Saturday; never empty.
    std::array<std::string, 7> ShortDayNames;
    std::array<std::string, 7> LongDayNames;

    bool IsJapanese() const { return PrimaryLanguage == LANG_JAPANESE; }
};

// The primary language a locale name such as "ja_JP.UTF-8" or "de_DE@euro"
// stands for: its language part ("ja"), case ignored.
PICKCHAR_API TLanguageId PrimaryLanguageOf(std::string_view localeName);

// Whether the locale's data is installed (LOCPATH is honoured).
PICKCHAR_API bool LocaleInstalled(std::string_view localeName);

// The locale information of named locales: the language from
// `messagesLocale`, the day names from `timeLocale`, in English when that
// locale is not installed or its names cannot be converted to UTF-8.
PICKCHAR_API TLocaleInfo LocaleInfoFor(std::string_view messagesLocale, std::string_view timeLocale);
inline TLocaleInfo LocaleInfoFor(std::string_view localeName) { return LocaleInfoFor(localeName, localeName); }

// The names the environment gives now: messages from LC_ALL, else
// LC_MESSAGES, else LANG; time from LC_ALL, else LC_TIME, else LANG. An
// empty variable counts as unset; with none set the locale is "C".
PICKCHAR_API std::string MessagesLocaleName();
PICKCHAR_API std::string TimeLocaleName();

// The name LC_CTYPE takes now: LC_ALL, else LC_CTYPE, else LANG, else "C".
PICKCHAR_API std::string CtypeLocaleName();

// Whether two typed characters (code points, as NextTypedChar gives them)
// are the same without regard to case, by the case mappings of a locale's
// LC_CTYPE: equal, or equal once both are upper-cased or once both are
// lower-cased (so Turkish dotted and dotless i follow a Turkish locale).
// The layer's texts are UTF-8 whatever the locale, so a locale whose
// character set is not UTF-8 (the C locale among them, which folds only
// ASCII) or that is not installed lends the Unicode mappings of C.UTF-8;
// glibc's wide characters are Unicode in every locale. The first form uses
// the user's LC_CTYPE, read from the environment once, at the first call.
PICKCHAR_API bool SameCharIgnoringCase(char32_t a, char32_t b);
PICKCHAR_API bool SameCharIgnoringCase(char32_t a, char32_t b, std::string_view localeName);

// The locale the environment names now.
PICKCHAR_API TLocaleInfo LocaleFromEnvironment();

// The first of the time and messages locales the environment names now
// whose data is not installed, or empty; "C", "POSIX" and "C.<codeset>"
// always count as installed. With such a locale the messages still follow
// its language, but the day names fall back to English.
PICKCHAR_API std::string UninstalledLocaleName();

// The user's locale, read from the environment once, at the first call.
PICKCHAR_API const TLocaleInfo& UserLocale();

// English day names, the fallback.
PICKCHAR_API const TLocaleInfo& EnglishLocale();

}  // namespace pickchar
