/*
 * Implements text helpers that share one view of what is UTF-8 and what is a stray byte.
 * DecodeUtf8 accepts well-formed sequences alone; NextTypedChar builds on it and gives a byte it
 * refuses a number of its own, and the counting, slicing and escaping functions step through text
 * with NextTypedChar. ByteType looks backwards from a position instead, which lets AnsiPos drop
 * matches that begin inside a character.
 */
#include "platform/core/SysUtils.h"

namespace pickchar {

std::string ExceptionMessage(const std::exception& e) {
    if (const auto* own = dynamic_cast<const Exception*>(&e)) return own->Message();
    return e.what();
}

std::string Format(std::string_view pattern, std::initializer_list<std::string_view> args) {
    std::string out;
    out.reserve(pattern.size() + 16);
    auto next = args.begin();
    // Only the pattern is scanned, so inserted text is not looked at again: "%s of %s" with the
    // single argument "a%s" gives "a%s of %s". A '%' at the end or before another letter is
    // copied.
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        if (c == '%' && i + 1 < pattern.size()) {
            const char d = pattern[i + 1];
            if (d == 's' && next != args.end()) {
                out.append(*next++);
                ++i;
                continue;
            }
            if (d == '%') {
                out.push_back('%');
                ++i;
                continue;
            }
        }
        out.push_back(c);
    }
    return out;
}

std::string Trim(std::string_view s) {
    std::size_t first = 0;
    std::size_t last = s.size();
    while (first < last && static_cast<unsigned char>(s[first]) <= 32) ++first;
    while (last > first && static_cast<unsigned char>(s[last - 1]) <= 32) --last;
    return std::string(s.substr(first, last - first));
}

namespace {

// Number of continuation bytes that a lead byte announces, or -1 when the
// byte cannot begin a multi-byte sequence.
int ContinuationCount(unsigned char b) {
    // 0xC0 and 0xC1 could only start overlong forms, and 0xF5 upwards would exceed 0x10FFFF, so
    // none of them counts as a lead byte.
    if (b >= 0xC2 && b <= 0xDF) return 1;
    if (b >= 0xE0 && b <= 0xEF) return 2;
    if (b >= 0xF0 && b <= 0xF4) return 3;
    return -1;
}

bool IsContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

}  // namespace

TMbcsByteType ByteType(std::string_view s, std::size_t index) {
    if (index >= s.size()) return TMbcsByteType::mbSingleByte;
    const auto b = static_cast<unsigned char>(s[index]);
    if (b < 0x80) return TMbcsByteType::mbSingleByte;
    if (!IsContinuation(b)) {
        return ContinuationCount(b) > 0 ? TMbcsByteType::mbLeadByte : TMbcsByteType::mbSingleByte;
    }
    // Walk back over at most three continuation bytes to the lead byte that
    // owns this one, if any.
    std::size_t start = index;
    int back = 0;
    while (start > 0 && back < 3 && IsContinuation(static_cast<unsigned char>(s[start - 1]))) {
        --start;
        ++back;
    }
    if (start == 0) return TMbcsByteType::mbSingleByte;
    const auto lead = static_cast<unsigned char>(s[start - 1]);
    const int count = ContinuationCount(lead);
    // `back` counts the continuation bytes between the lead and `index`, so the lead must announce
    // more than that. For the last byte of E2 82 AC it is 1, and 2 > 1 makes a trail byte; the
    // last byte of C3 A9 A9 fails 1 > 1 and is single.
    return (count > back) ? TMbcsByteType::mbTrailByte : TMbcsByteType::mbSingleByte;
}

std::size_t AnsiPos(std::string_view needle, std::string_view haystack) {
    if (needle.empty() || haystack.empty()) return std::string_view::npos;
    std::size_t from = 0;
    while (true) {
        const std::size_t at = haystack.find(needle, from);
        if (at == std::string_view::npos) return at;
        if (ByteType(haystack, at) != TMbcsByteType::mbTrailByte) return at;
        // Stepping one byte, not the needle's length, keeps overlapping occurrences within reach.
        from = at + 1;
    }
}

namespace {
// DecodeUtf8 refuses surrogates, so the numbers 0xDC80 to 0xDCFF cannot collide with a decoded
// character.
constexpr char32_t RawByteBase = 0xDC00;
}  // namespace

// `i` must lie inside `s`, as the first byte is read without a check.
std::optional<std::pair<std::uint32_t, std::size_t>> DecodeUtf8(std::string_view s, std::size_t i) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    std::size_t len = 0;
    if (b0 >= 0xC2 && b0 <= 0xDF)
        len = 2;
    else if (b0 >= 0xE0 && b0 <= 0xEF)
        len = 3;
    else if (b0 >= 0xF0 && b0 <= 0xF4)
        len = 4;
    else
        return std::nullopt;
    // The smallest code point of each length: a shorter form of a smaller
    // one is not UTF-8.
    static constexpr std::uint32_t kLeadMask[] = {0, 0, 0x1F, 0x0F, 0x07};
    static constexpr std::uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    // The mask strips the length marker, then each continuation byte adds six bits: C3 A9 gives 3,
    // then 3 * 64 + 0x29 = 0xE9.
    std::uint32_t cp = b0 & kLeadMask[len];
    if (i + len > s.size()) return std::nullopt;
    for (std::size_t k = 1; k < len; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0U) != 0x80U) return std::nullopt;
        cp = (cp << 6) | (b & 0x3FU);
    }
    // Lead and continuation bytes can look right and still give a bad value: E0 80 80 decodes to
    // 0, ED A0 80 to the surrogate 0xD800 and F4 90 80 80 to 0x110000.
    if (cp < kSmallest[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
    return std::pair{cp, len};
}

void AppendUtf8(std::string& out, std::uint32_t cp) {
    auto byte = [&out](std::uint32_t b) { out.push_back(static_cast<char>(static_cast<unsigned char>(b))); };
    if (cp < 0x80) {
        byte(cp);
    } else if (cp < 0x800) {
        byte(0xC0 | (cp >> 6));
        byte(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        byte(0xE0 | (cp >> 12));
        byte(0x80 | ((cp >> 6) & 0x3F));
        byte(0x80 | (cp & 0x3F));
    } else {
        byte(0xF0 | (cp >> 18));
        byte(0x80 | ((cp >> 12) & 0x3F));
        byte(0x80 | ((cp >> 6) & 0x3F));
        byte(0x80 | (cp & 0x3F));
    }
}

char32_t NextTypedChar(std::string_view text, std::size_t& pos) {
    const auto lead = static_cast<unsigned char>(text[pos]);
    if (lead < 0x80) {
        ++pos;
        return lead;
    }
    if (const auto decoded = DecodeUtf8(text, pos)) {
        pos += decoded->second;
        return decoded->first;
    }
    // Just one byte is consumed, so those after it get their own chance: E2 82 41 gives 0xDCE2,
    // 0xDC82 and 'A'.
    ++pos;
    return RawByteBase + lead;
}

std::string TypedCharBytes(char32_t c) {
    std::string out;
    if (c >= RawByteBase + 0x80 && c <= RawByteBase + 0xFF)
        out += static_cast<char>(c - RawByteBase);
    else
        AppendUtf8(out, c);
    return out;
}

std::size_t TypedCharCount(std::string_view text) {
    std::size_t count = 0;
    for (std::size_t at = 0; at < text.size(); ++count) NextTypedChar(text, at);
    return count;
}

std::size_t TypedCharsEnd(std::string_view text, std::size_t count) {
    std::size_t at = 0;
    for (; count > 0 && at < text.size(); --count) NextTypedChar(text, at);
    return at;
}

std::string EscapeControls(std::string_view s) {
    static constexpr char Hex[] = "0123456789abcdef";
    std::string out;
    out.reserve(s.size());
    auto escape = [&](std::string_view bytes) {
        for (const char b : bytes) {
            // Where char is signed, a byte from 0x80 up would otherwise be negative and its
            // shifted value would index outside Hex.
            const auto c = static_cast<unsigned char>(b);
            out += "\\x";
            out += Hex[c >> 4];
            out += Hex[c & 15];
        }
    };
    // Steps by character, not by byte, so the 0x80 within E2 80 A6 is left alone while C2 85, the
    // control U+0085, becomes \xc2\x85.
    for (std::size_t at = 0; at < s.size();) {
        const std::size_t start = at;
        const char32_t c = NextTypedChar(s, at);
        const std::string_view bytes = s.substr(start, at - start);
        // Doubling keeps a backslash that was in the text distinguishable from an escape made
        // here.
        if (c == '\\')
            out += "\\\\";
        else if (c < 0x20 || (c >= 0x7F && c <= 0x9F) || (c >= RawByteBase && c <= RawByteBase + 0xFF))
            escape(bytes);
        else
            out += bytes;
    }
    return out;
}

}  // namespace pickchar
