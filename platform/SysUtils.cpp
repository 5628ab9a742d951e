/*
 * Builds message text from exceptions and patterns, trims strings, and walks UTF-8 that may be
 * malformed. ByteType classifies one byte by looking back for its lead byte, and AnsiPos relies on
 * it to reject matches that begin inside a character. NextTypedChar and TypedCharBytes are
 * inverses: text decoded by the first comes back byte for byte from the second, broken bytes
 * included, because both use RawByteBase. No state is kept between calls.
 */
#include "platform/SysUtils.h"

namespace pickchar {

std::string ExceptionMessage(const std::exception& e) {
    if (const auto* own = dynamic_cast<const Exception*>(&e)) return own->Message();
    return e.what();
}

// Arguments are copied in without being scanned again, so a % inside one stays as it is.
// Format("%s: 5%%", {"a"}) gives "a: 5%".
std::string Format(std::string_view pattern, std::initializer_list<std::string_view> args) {
    std::string out;
    out.reserve(pattern.size() + 16);
    auto next = args.begin();
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        if (c == '%' && i + 1 < pattern.size()) {
            const char d = pattern[i + 1];
            // Once the arguments run out, a further %s falls through and is copied literally;
            // surplus arguments are ignored.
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

// Strips control characters as well as spaces. The unsigned cast keeps bytes from 0x80 up, which
// may be negative as char, from counting as blank. A wholly blank string gives an empty one.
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
    // The lead must announce more bytes than were stepped over. In E2 82 AC, index 2 has back = 1
    // and count = 2, so it is a trail byte; in C3 A9 A9, index 2 has count = 1 and stands alone.
    return (count > back) ? TMbcsByteType::mbTrailByte : TMbcsByteType::mbSingleByte;
}

std::size_t AnsiPos(std::string_view needle, std::string_view haystack) {
    if (needle.empty() || haystack.empty()) return std::string_view::npos;
    std::size_t from = 0;
    while (true) {
        const std::size_t at = haystack.find(needle, from);
        if (at == std::string_view::npos) return at;
        if (ByteType(haystack, at) != TMbcsByteType::mbTrailByte) return at;
        from = at + 1;
    }
}

namespace {
// Raw bytes map to 0xDC80..0xDCFF, inside the surrogate range that the decoder refuses, so they
// cannot collide with a decoded character.
constexpr char32_t RawByteBase = 0xDC00;
}  // namespace

// The caller must ensure pos < text.size(). Each call advances pos by at least one, so a loop over
// the text ends.
char32_t NextTypedChar(std::string_view text, std::size_t& pos) {
    const auto lead = static_cast<unsigned char>(text[pos]);
    if (lead < 0x80) {
        ++pos;
        return lead;
    }
    // The sequence's length by its lead byte, and the smallest code point
    // of that length: a shorter form of a smaller one is not UTF-8.
    std::size_t length = 0;
    char32_t least = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        least = 0x10000;
    }
    if (length != 0 && pos + length <= text.size()) {
        // The mask keeps the lead's payload bits: 0x1F, 0x0F or 0x07 for lengths 2, 3 and 4. E2 82
        // AC builds 0x2, 0x82, then 0x20AC.
        char32_t c = lead & (0x7Fu >> length);
        std::size_t i = 1;
        for (; i < length; ++i) {
            const auto b = static_cast<unsigned char>(text[pos + i]);
            if ((b & 0xC0u) != 0x80u) break;
            c = (c << 6) | (b & 0x3Fu);
        }
        if (i == length && c >= least && c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF)) {
            pos += length;
            return c;
        }
    }
    // Only the lead is consumed on failure, so a valid character right after a broken sequence is
    // still decoded.
    ++pos;
    return RawByteBase + lead;
}

std::string TypedCharBytes(char32_t c) {
    std::string out;
    // Tested first, since these values would otherwise be encoded as three bytes below.
    if (c >= RawByteBase + 0x80 && c <= RawByteBase + 0xFF) {
        out += static_cast<char>(c - RawByteBase);
    } else if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

}  // namespace pickchar
