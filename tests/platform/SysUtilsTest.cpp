#include "platform/core/SysUtils.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pickchar {
namespace {

TEST(Format, ReplacesEachPlaceholderInOrderAndNeverExpandsArguments) {
    struct Case { const char* pattern; std::initializer_list<std::string_view> args; const char* expected; };
    const Case cases[] = {
        {"Invalid Char (%s : %s)", {"PickChar1", "x"}, "Invalid Char (PickChar1 : x)"},
        {"Invalid string (%s)", {""}, "Invalid string ()"},
        {"Invalid string (%s)", {"%s and %"}, "Invalid string (%s and %)"},
        {"%s%s", {"%s", "%d"}, "%s%d"},
        {"100%% of %s", {"x"}, "100% of x"},
        {"no args %s", {}, "no args %s"},
        {"trailing %", {}, "trailing %"},
        {"SelectStrが不正です (%s)", {"曜日"}, "SelectStrが不正です (曜日)"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Format(c.pattern, c.args), c.expected) << "pattern: " << c.pattern;
    }
}

TEST(Trim, RemovesSpacesAndControlBytesAtBothEndsOnly) {
    EXPECT_EQ(Trim("  Yes \t\r\n"), "Yes");
    EXPECT_EQ(Trim(std::string_view("\x01 a b \x1f", 7)), "a b");
    EXPECT_EQ(Trim("   "), "");
    EXPECT_EQ(Trim(""), "");
    EXPECT_EQ(Trim(" 日 "), "日");  // bytes above 127 are kept
    EXPECT_EQ(Trim(std::string_view("\0x\0", 3)), "x");
}

// What a terminal would act on, and bytes of no character, are shown as
// \xNN; the rest, letters of any script among it, as it is.
TEST(EscapeControls, ShowsControlCharactersAndStrayBytesEscaped) {
    struct Case {
        std::string Text;
        const char* Shown;
    };
    const Case cases[] = {
        {"1.5", "1.5"},
        {"\x1b]2;x\a\x1b[2J", "\\x1b]2;x\\x07\\x1b[2J"},  // retitles and clears a terminal
        {"\x01" "2", "\\x012"},
        {std::string("a\0b", 3), "a\\x00b"},
        {"tab\there\r\n", "tab\\x09here\\x0d\\x0a"},
        {"\x7f", "\\x7f"},
        {"\xc2\x9b" "31m", "\\xc2\\x9b31m"},  // U+009B, the one-character CSI
        {"\xff\xc3", "\\xff\\xc3"},              // no character
        {"日本 é", "日本 é"},
        {"a\\x41", "a\\\\x41"},                  // a backslash of the user's own stays told apart
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(EscapeControls(c.Text), c.Shown) << c.Shown;
}

TEST(ByteType, TellsLeadTrailAndSingleBytesOfUtf8) {
    const std::string s = "a日\xE2\x82";  // 'a', a three-byte character, a cut-off sequence
    EXPECT_EQ(ByteType(s, 0), TMbcsByteType::mbSingleByte);
    EXPECT_EQ(ByteType(s, 1), TMbcsByteType::mbLeadByte);
    EXPECT_EQ(ByteType(s, 2), TMbcsByteType::mbTrailByte);
    EXPECT_EQ(ByteType(s, 3), TMbcsByteType::mbTrailByte);
    EXPECT_EQ(ByteType(s, 4), TMbcsByteType::mbLeadByte);
    EXPECT_EQ(ByteType(s, 5), TMbcsByteType::mbTrailByte);
    // A stray continuation byte with no lead before it belongs to nothing.
    EXPECT_EQ(ByteType("\x82x", 0), TMbcsByteType::mbSingleByte);
    EXPECT_EQ(ByteType("a\x82", 1), TMbcsByteType::mbSingleByte);
}

TEST(AnsiPos, NeverMatchesFromInsideACharacter) {
    // "日" is E6 97 A5; a needle made of its last two bytes must not match inside it.
    EXPECT_EQ(AnsiPos("\x97\xA5", "日"), std::string::npos);
    // The same two bytes standing alone after the character are found there.
    EXPECT_EQ(AnsiPos("\x97\xA5", "日\x97\xA5"), 3u);
    EXPECT_EQ(AnsiPos("日", "x日日"), 1u);
    EXPECT_EQ(AnsiPos("", "abc"), std::string::npos);
    EXPECT_EQ(AnsiPos("abc", ""), std::string::npos);
    EXPECT_EQ(AnsiPos("b", "abcb"), 1u);
}

TEST(TypedChars, AreWholeUtf8CharactersAndAnyOtherByteAlone) {
    struct Case { std::string text; std::vector<char32_t> chars; };
    const Case cases[] = {
        {"a\xC3\xA9", {U'a', U'\u00E9'}},
        {"\xE6\x97\xA5\xF0\x9F\x98\x80", {U'\u65E5', U'\U0001F600'}},
        // Not UTF-8: a stray continuation, a cut sequence, an overlong form, a
        // surrogate, past U+10FFFF; each byte stands alone.
        {"\x80", {0xDC80}},
        {"\xC3", {0xDCC3}},
        {"\xE6\x97z", {0xDCE6, 0xDC97, U'z'}},
        {"\xC0\x80", {0xDCC0, 0xDC80}},
        {"\xE0\x80\x80", {0xDCE0, 0xDC80, 0xDC80}},
        {"\xED\xA0\x80", {0xDCED, 0xDCA0, 0xDC80}},
        {"\xF4\x90\x80\x80", {0xDCF4, 0xDC90, 0xDC80, 0xDC80}},
        {std::string("\0", 1), {0}},
    };
    for (const Case& c : cases) {
        std::vector<char32_t> chars;
        std::string back;
        for (std::size_t at = 0; at < c.text.size();) {
            chars.push_back(NextTypedChar(c.text, at));
            back += TypedCharBytes(chars.back());
        }
        EXPECT_EQ(chars, c.chars) << c.text;
        EXPECT_EQ(back, c.text) << "the bytes come back exactly";
    }
}

TEST(UpCase, FoldsOnlyAsciiLetters) {
    EXPECT_EQ(UpCase('a'), 'A');
    EXPECT_EQ(UpCase('z'), 'Z');
    EXPECT_EQ(UpCase('A'), 'A');
    EXPECT_EQ(UpCase('{'), '{');
    EXPECT_EQ(UpCase(0xE1), 0xE1);
}

}  // namespace
}  // namespace pickchar
