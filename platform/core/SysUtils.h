#pragma once
// Basic services of the component layer: the base exception, message
// formatting, byte-level trimming and the byte type of a position in a
// UTF-8 string.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "platform/core/Export.h"

namespace pickchar {

// Root of every object that can be the Sender of an event.
class PICKCHAR_API TObject {
public:
    TObject() = default;
    TObject(const TObject&) = delete;
    TObject& operator=(const TObject&) = delete;
    virtual ~TObject() = default;
};

// Base of every exception the layer and its components raise; the message
// is always a finished text. Message() keeps every byte of it, a zero byte
// quoted from a choice list included; what() ends at such a byte.
class PICKCHAR_API Exception : public std::runtime_error {
public:
    explicit Exception(const std::string& message) : std::runtime_error(message), FMessage(message) {}
    const std::string& Message() const { return FMessage; }

private:
    std::string FMessage;
};

// The whole message of any exception: Message() of the layer's own, what()
// of every other.
PICKCHAR_API std::string ExceptionMessage(const std::exception& e);

// Replaces each "%s" of `pattern`, in order, with the next argument. The
// arguments are inserted literally: a "%s" or "%" inside an argument is never
// expanded. A "%s" without an argument left stays as it is; "%%" gives "%".
PICKCHAR_API std::string Format(std::string_view pattern, std::initializer_list<std::string_view> args);

// Removes the bytes of value 32 or less (spaces and control bytes) at both ends.
PICKCHAR_API std::string Trim(std::string_view s);

// `s` fit to be shown on a terminal inside a message: control characters
// (C0, DEL, C1) and bytes that belong to no UTF-8 character become \xNN, a
// backslash becomes \\; every other character stays as it is. A value the
// user gave can then neither retitle nor clear the terminal it is shown on.
PICKCHAR_API std::string EscapeControls(std::string_view s);

enum class TMbcsByteType { mbSingleByte, mbLeadByte, mbTrailByte };

// The role of the byte at `index` in the UTF-8 text `s`: an ASCII byte or a
// byte that cannot start or continue a sequence counts as a single byte.
// A continuation byte is a trail byte only when a lead byte before it
// announces it, so a search never matches from inside a character.
PICKCHAR_API TMbcsByteType ByteType(std::string_view s, std::size_t index);

// Position of the first byte-exact occurrence of `needle` in `haystack` that
// does not begin on a trail byte, or npos. An empty needle or haystack is
// never found.
PICKCHAR_API std::size_t AnsiPos(std::string_view needle, std::string_view haystack);

// Typed characters travel as one number each: the code point of a
// well-formed UTF-8 sequence, or, for a byte that belongs to none, 0xDC00
// plus the byte (a lone surrogate, which no UTF-8 text holds), so the bytes
// come back exactly. NextTypedChar reads the character at `pos` and moves
// `pos` past it; `pos` must lie inside `text`.
PICKCHAR_API char32_t NextTypedChar(std::string_view text, std::size_t& pos);
// The bytes a typed character stands for.
PICKCHAR_API std::string TypedCharBytes(char32_t c);
// How many typed characters `text` holds, and where the first `count` of
// them end (the text's end when it holds fewer).
PICKCHAR_API std::size_t TypedCharCount(std::string_view text);
PICKCHAR_API std::size_t TypedCharsEnd(std::string_view text, std::size_t count);

// How many bytes `before` and `after` share at their start and at their
// end, each taken back to a character's start of UTF-8 text and the two
// never overlapping: what lies between them is what changed. Inline, for
// the accessibility module, which calls none of the layer's functions.
inline std::pair<std::size_t, std::size_t> CommonEnds(std::string_view before, std::string_view after) {
    const auto continuation = [](char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; };
    const std::size_t most = before.size() < after.size() ? before.size() : after.size();
    std::size_t prefix = 0;
    while (prefix < most && before[prefix] == after[prefix]) ++prefix;
    while (prefix > 0 && prefix < before.size() && continuation(before[prefix])) --prefix;
    std::size_t suffix = 0;
    while (suffix < most - prefix && before[before.size() - 1 - suffix] == after[after.size() - 1 - suffix]) ++suffix;
    while (suffix > 0 && continuation(before[before.size() - suffix])) --suffix;
    return {prefix, suffix};
}

// The layer's own UTF-8 coding, which the form reader and writer share with
// the typed characters; not exported. DecodeUtf8 gives the code point of the
// well-formed sequence at `s[i]` and its length: nothing for an ASCII byte, a
// stray byte, an overlong form or a surrogate. AppendUtf8 appends the
// sequence of `cp`.
std::optional<std::pair<std::uint32_t, std::size_t>> DecodeUtf8(std::string_view s, std::size_t i);
void AppendUtf8(std::string& out, std::uint32_t cp);

// Folds 'a'..'z' to 'A'..'Z'; every other byte, those above 127 included, is
// returned unchanged.
constexpr unsigned char UpCase(unsigned char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - 32) : c;
}

}  // namespace pickchar
