#include "platform/core/Locale.h"

#include <iconv.h>
#include <langinfo.h>
#include <locale.h>

#include <cstdlib>
#include <cwctype>
#include <optional>
#include <utility>

#if defined(__SANITIZE_ADDRESS__)
#define PICKCHAR_LSAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PICKCHAR_LSAN 1
#endif
#endif
#if defined(PICKCHAR_LSAN)
#include <sanitizer/lsan_interface.h>
#endif

namespace pickchar {

namespace {

// glibc's newlocale (2.36) never frees the search path it builds from
// LOCPATH, a few dozen bytes a call. The leak checker is told to look away
// for the length of that call only, so our own leaks still show.
locale_t NewLocale(int mask, const char* name) {
#if defined(PICKCHAR_LSAN)
    __lsan_disable();
    locale_t loc = newlocale(mask, name, nullptr);
    __lsan_enable();
    return loc;
#else
    return newlocale(mask, name, nullptr);
#endif
}

struct TLanguageName {
    std::string_view Code;
    TLanguageId Id;
};

// ISO 639-1 codes of the languages that have a primary language
// identifier, and the glibc aliases that name a language in full.
constexpr TLanguageName LanguageTable[] = {
    {"ar", 0x01}, {"bg", 0x02}, {"ca", 0x03}, {"zh", LANG_CHINESE}, {"cs", 0x05}, {"da", 0x06},
    {"de", LANG_GERMAN}, {"el", 0x08}, {"en", LANG_ENGLISH}, {"es", LANG_SPANISH}, {"fi", 0x0B},
    {"fr", LANG_FRENCH}, {"he", 0x0D}, {"hu", 0x0E}, {"is", 0x0F}, {"it", LANG_ITALIAN},
    {"ja", LANG_JAPANESE}, {"ko", LANG_KOREAN}, {"nl", 0x13}, {"nb", 0x14}, {"nn", 0x14}, {"no", 0x14},
    {"pl", 0x15}, {"pt", 0x16}, {"ro", 0x18}, {"ru", 0x19}, {"hr", 0x1A}, {"sk", 0x1B}, {"sq", 0x1C},
    {"sv", 0x1D}, {"th", 0x1E}, {"tr", 0x1F}, {"ur", 0x20}, {"id", 0x21}, {"uk", 0x22}, {"be", 0x23},
    {"sl", 0x24}, {"et", 0x25}, {"lv", 0x26}, {"lt", 0x27}, {"vi", 0x2A},
    {"japanese", LANG_JAPANESE}, {"german", LANG_GERMAN}, {"english", LANG_ENGLISH},
    {"french", LANG_FRENCH}, {"spanish", LANG_SPANISH}, {"italian", LANG_ITALIAN},
    {"korean", LANG_KOREAN}, {"chinese", LANG_CHINESE},
};

constexpr char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

// Empty counts as unset, as POSIX asks of the locale variables.
std::optional<std::string> EnvValue(const char* name) {
    const char* v = std::getenv(name);
    if (v == nullptr || *v == '\0') return std::nullopt;
    return std::string(v);
}

std::string FirstSet(const char* first, const char* second) {
    for (const char* name : {first, second, "LANG"}) {
        if (auto v = EnvValue(name)) return *v;
    }
    return "C";
}

// Owns a locale object for the lifetime of a lookup.
class TLocaleHandle {
public:
    explicit TLocaleHandle(const std::string& name)
        : FLocale(NewLocale(LC_CTYPE_MASK | LC_TIME_MASK, name.c_str())) {}
    ~TLocaleHandle() {
        if (FLocale != nullptr) freelocale(FLocale);
    }
    TLocaleHandle(const TLocaleHandle&) = delete;
    TLocaleHandle& operator=(const TLocaleHandle&) = delete;
    locale_t Get() const { return FLocale; }

private:
    locale_t FLocale;
};

// A name the locale system would take: not empty, no path, no NUL, so a
// stray environment value cannot make newlocale read a file of its choice.
bool PlausibleLocaleName(std::string_view name) {
    if (name.empty() || name.size() > 255) return false;
    for (char c : name) {
        if (c == '\0' || c == '/') return false;
    }
    return name != "." && name != "..";
}

// The C locale, under any of its names: always there, and its day names
// are the English ones whatever its code set.
bool IsCLocaleName(std::string_view name) { return name == "C" || name == "POSIX" || name.starts_with("C."); }

bool IsAscii(std::string_view s) {
    for (char c : s) {
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    }
    return true;
}

// Converts from the locale's codeset to UTF-8; nullopt when iconv cannot.
std::optional<std::string> ToUtf8(std::string_view text, const char* codeset) {
    if (IsAscii(text)) return std::string(text);
    iconv_t cd = iconv_open("UTF-8", codeset);
    if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
    std::string in(text);
    std::string out(in.size() * 4 + 4, '\0');
    char* inPtr = in.data();
    std::size_t inLeft = in.size();
    char* outPtr = out.data();
    std::size_t outLeft = out.size();
    const std::size_t rc = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    iconv_close(cd);
    if (rc == static_cast<std::size_t>(-1) || inLeft != 0) return std::nullopt;
    out.resize(out.size() - outLeft);
    return out;
}

bool IsUtf8Codeset(std::string_view codeset) {
    return codeset == "UTF-8" || codeset == "utf-8" || codeset == "UTF8" || codeset == "utf8";
}

// Reads the seven names of `first` .. `first + 6` into `names`; false when
// one is missing or cannot be converted.
bool ReadNames(locale_t loc, nl_item first, const char* codeset, std::array<std::string, 7>& names) {
    for (int i = 0; i < 7; ++i) {
        const char* raw = nl_langinfo_l(first + i, loc);
        if (raw == nullptr || *raw == '\0') return false;
        std::optional<std::string> name =
            IsUtf8Codeset(codeset) ? std::optional<std::string>(raw) : ToUtf8(raw, codeset);
        if (!name || name->empty()) return false;
        names[static_cast<std::size_t>(i)] = std::move(*name);
    }
    return true;
}

}  // namespace

TLanguageId PrimaryLanguageOf(std::string_view localeName) {
    std::string language;
    for (char c : localeName) {
        if (c == '_' || c == '.' || c == '@' || c == '-') break;
        language.push_back(LowerAscii(c));
    }
    for (const TLanguageName& entry : LanguageTable) {
        if (entry.Code == language) return entry.Id;
    }
    return LANG_NEUTRAL;
}

bool LocaleInstalled(std::string_view localeName) {
    if (!PlausibleLocaleName(localeName)) return false;
    return TLocaleHandle(std::string(localeName)).Get() != nullptr;
}

const TLocaleInfo& EnglishLocale() {
    static const TLocaleInfo english{
        LANG_ENGLISH,
        {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"},
        {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"},
    };
    return english;
}

TLocaleInfo LocaleInfoFor(std::string_view messagesLocale, std::string_view timeLocale) {
    TLocaleInfo info;
    info.PrimaryLanguage = PrimaryLanguageOf(messagesLocale);
    info.ShortDayNames = EnglishLocale().ShortDayNames;
    info.LongDayNames = EnglishLocale().LongDayNames;
    // Opening C.UTF-8 would map the code-set converters' cache, only to
    // read the names above.
    if (!PlausibleLocaleName(timeLocale) || IsCLocaleName(timeLocale)) return info;

    const TLocaleHandle loc{std::string(timeLocale)};
    if (loc.Get() == nullptr) return info;
    const char* codeset = nl_langinfo_l(CODESET, loc.Get());
    if (codeset == nullptr) codeset = "";
    // Both sets come from the locale or neither, so a half-converted locale
    // never mixes languages.
    std::array<std::string, 7> shortNames;
    std::array<std::string, 7> longNames;
    if (ReadNames(loc.Get(), ABDAY_1, codeset, shortNames) && ReadNames(loc.Get(), DAY_1, codeset, longNames)) {
        info.ShortDayNames = std::move(shortNames);
        info.LongDayNames = std::move(longNames);
    }
    return info;
}

std::string MessagesLocaleName() { return FirstSet("LC_ALL", "LC_MESSAGES"); }
std::string TimeLocaleName() { return FirstSet("LC_ALL", "LC_TIME"); }

TLocaleInfo LocaleFromEnvironment() { return LocaleInfoFor(MessagesLocaleName(), TimeLocaleName()); }

std::string UninstalledLocaleName() {
    for (const std::string& name : {TimeLocaleName(), MessagesLocaleName()}) {
        if (IsCLocaleName(name)) continue;
        if (!LocaleInstalled(name)) return name;
    }
    return {};
}

std::string CtypeLocaleName() { return FirstSet("LC_ALL", "LC_CTYPE"); }

namespace {

// The case mappings of one LC_CTYPE, or of C.UTF-8 in its stead.
class TCaseMappings {
public:
    explicit TCaseMappings(std::string_view name) {
        if (PlausibleLocaleName(name)) FLocale = NewLocale(LC_CTYPE_MASK, std::string(name).c_str());
        const char* codeset = FLocale != nullptr ? nl_langinfo_l(CODESET, FLocale) : nullptr;
        if (codeset == nullptr || std::string_view(codeset) != "UTF-8") {
            if (FLocale != nullptr) freelocale(FLocale);
            FLocale = NewLocale(LC_CTYPE_MASK, "C.UTF-8");
        }
    }
    ~TCaseMappings() {
        if (FLocale != nullptr) freelocale(FLocale);
    }
    TCaseMappings(const TCaseMappings&) = delete;
    TCaseMappings& operator=(const TCaseMappings&) = delete;

    bool Same(char32_t a, char32_t b) const {
        if (a == b) return true;
        // Without C.UTF-8 either, only ASCII letters fold.
        if (FLocale == nullptr) return a < 0x80 && b < 0x80 && LowerAscii(static_cast<char>(a)) == LowerAscii(static_cast<char>(b));
        const auto wa = static_cast<wint_t>(a);
        const auto wb = static_cast<wint_t>(b);
        return towupper_l(wa, FLocale) == towupper_l(wb, FLocale) || towlower_l(wa, FLocale) == towlower_l(wb, FLocale);
    }

private:
    locale_t FLocale = nullptr;
};

}  // namespace

bool SameCharIgnoringCase(char32_t a, char32_t b) {
    static const TCaseMappings user(CtypeLocaleName());
    return user.Same(a, b);
}

bool SameCharIgnoringCase(char32_t a, char32_t b, std::string_view localeName) {
    return TCaseMappings(localeName).Same(a, b);
}

const TLocaleInfo& UserLocale() {
    static const TLocaleInfo user = LocaleFromEnvironment();
    return user;
}

}  // namespace pickchar
