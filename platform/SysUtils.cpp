#include "platform/SysUtils.h"

namespace pickchar {

std::string ExceptionMessage(const std::exception& e) {
    if (const auto* own = dynamic_cast<const Exception*>(&e)) return own->Message();
    return e.what();
}

std::string Format(std::string_view pattern, std::initializer_list<std::string_view> args) {
    std::string out;
    out.reserve(pattern.size() + 16);
    auto next = args.begin();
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

}  // namespace pickchar
