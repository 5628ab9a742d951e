/*
 * Composes typed Latin letters and turns them into hiragana. Filter sees a key press first: it
 * gathers letters in FComposition and, on a committing key, hands out their conversion. Preedit
 * runs the same conversion without ending the composition, while Reset also empties it. Presses
 * that were taken stay in FTaken until TakeRelease asks for them.
 */
#include "platform/backend/headless/HeadlessInputMethod.h"

#include <array>
#include <utility>

namespace pickchar {

namespace {

// The hiragana of the syllables it knows, other letters as they are.
std::string Convert(const std::string& romaji) {
    // Tried from the top, so the two-letter syllables have to stand before the single letters:
    // "kani" gives か and に, while with "n" ahead of "ni" it would give か, ん and い.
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

}  // namespace

bool THeadlessInputMethod::TakeRelease(TWord key) { return FTaken.erase(key) > 0; }

bool THeadlessInputMethod::Filter(const TKeyTranslation& key, std::string& commit) {
    commit.clear();
    if (key.Kind != TKeyTranslation::TKind::Down) return false;
    if (key.Shift.Contains(ssCtrl) || key.Shift.Contains(ssAlt)) return false;
    const char c = key.Chars.size() == 1 ? key.Chars[0] : '\0';
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
        // Setting bit 0x20 lowers an ASCII capital, 'K' (0x4B) to 'k' (0x6B), as the table has
        // small letters only.
        FComposition += static_cast<char>(c | 0x20);
    } else if (FComposition.empty()) {
        if (key.Key != VK_SPACE) return false;
        commit = "\u3000";
    } else if (key.Key == VK_RETURN || key.Key == VK_SPACE) {
        commit = Reset();
    } else if (key.Key == VK_BACK) {
        FComposition.pop_back();
    } else if (key.Key == VK_ESCAPE) {
        FComposition.clear();
    }
    FTaken.insert(key.Key);
    return true;
}

TComposition THeadlessInputMethod::Preedit() const {
    std::string text = Convert(FComposition);
    // A count of bytes: か alone puts it at 3 in UTF-8.
    const std::size_t cursor = text.size();
    return TComposition{std::move(text), cursor};
}

std::string THeadlessInputMethod::Reset() {
    std::string text = Convert(FComposition);
    FComposition.clear();
    return text;
}

}  // namespace pickchar
