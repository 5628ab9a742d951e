#include "platform/backend/headless/HeadlessInputMethod.h"

#include <array>
#include <utility>

namespace pickchar {

std::string THeadlessInputMethod::Convert(const std::string& romaji) {
    static constexpr std::array<std::pair<const char*, const char*>, 16> syllables{{
        {"ka", "か"}, {"ki", "き"}, {"ku", "く"}, {"ke", "け"}, {"ko", "こ"},
        {"na", "な"}, {"ni", "に"}, {"nu", "ぬ"}, {"ne", "ね"}, {"no", "の"},
        {"a", "あ"}, {"i", "い"}, {"u", "う"}, {"e", "え"}, {"o", "お"}, {"n", "ん"},
    }};
    std::string out;
    for (std::size_t i = 0; i < romaji.size();) {
        bool found = false;
        for (const auto& [latin, kana] : syllables) {
            const std::string_view l(latin);
            if (romaji.compare(i, l.size(), l) != 0) continue;
            out += kana;
            i += l.size();
            found = true;
            break;
        }
        if (!found) out += romaji[i++];
    }
    return out;
}

bool THeadlessInputMethod::Take(TWord key) {
    FTaken.insert(key);
    return true;
}

bool THeadlessInputMethod::TakeRelease(TWord key) { return FTaken.erase(key) > 0; }

bool THeadlessInputMethod::Filter(const TKeyTranslation& key, std::string& commit) {
    commit.clear();
    switch (key.Kind) {
        case TKeyTranslation::TKind::Up:
            return TakeRelease(key.Key);
        case TKeyTranslation::TKind::Down:
            break;
        default:
            return false;
    }
    if (key.Shift.Contains(ssCtrl) || key.Shift.Contains(ssAlt)) return false;
    if (key.Chars.size() == 1) {
        const char c = key.Chars[0];
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
            FComposition += static_cast<char>(c | 0x20);
            return Take(key.Key);
        }
    }
    if (FComposition.empty()) {
        if (key.Key != VK_SPACE) return false;
        commit = "\u3000";
        return Take(key.Key);
    }
    switch (key.Key) {
        case VK_RETURN:
        case VK_SPACE:
            commit = Reset();
            break;
        case VK_BACK:
            FComposition.pop_back();
            break;
        case VK_ESCAPE:
            FComposition.clear();
            break;
        default:
            break;
    }
    return Take(key.Key);
}

std::string THeadlessInputMethod::Reset() {
    std::string text = Convert(FComposition);
    FComposition.clear();
    return text;
}

}  // namespace pickchar
