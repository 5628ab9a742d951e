/*
 * Converts X's modifier bits and text encodings into the layer's forms, and keeps two small states
 * between events. TX11Preedit holds the composed text and caret in characters and turns them into
 * bytes only in Composition. TX11ResizeAnswers needs Asked called for a resize before its
 * configure event reaches IsOwnSize, which uses up the entries that event answers.
 */
#include "platform/backend/x11/X11Translations.h"

#include <algorithm>

#include "platform/core/SysUtils.h"
#include "platform/backend/x11/X11Headers.h"

namespace pickchar {

TShiftState X11ShiftState(unsigned state) {
    TShiftState shift;
    if ((state & ShiftMask) != 0) shift.Include(ssShift);
    if ((state & ControlMask) != 0) shift.Include(ssCtrl);
    if ((state & Mod1Mask) != 0) shift.Include(ssAlt);
    return shift;
}

// X reports the state before the event; the layer reports it after.
TShiftState X11KeyShiftState(unsigned state, TWord key, bool pressed) {
    return KeyShiftState(X11ShiftState(state), key, pressed);
}

unsigned X11LookupState(unsigned state, TWord key) {
    return TypesWithoutControl(key) ? state & ~static_cast<unsigned>(ControlMask) : state;
}

std::string Latin1ToUtf8(std::string_view latin1) {
    std::string out;
    out.reserve(latin1.size());
    for (char ch : latin1) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x80) {
            out += ch;
        } else {
            // Two bytes hold all of 0x80 to 0xFF: 0xE9 becomes 0xC3 0xA9.
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::optional<std::string> Utf8ToLatin1(std::string_view utf8, std::optional<char> replacement) {
    std::string out;
    out.reserve(utf8.size());
    std::size_t pos = 0;
    while (pos < utf8.size()) {
        // A stray byte comes as 0xDC00 plus the byte, beyond U+00FF too.
        const char32_t c = NextTypedChar(utf8, pos);
        if (c <= 0xFF) {
            out += static_cast<char>(c);
        } else if (replacement) {
            out += *replacement;
        } else {
            return std::nullopt;
        }
    }
    return out;
}

void TX11Preedit::Draw(int first, int length, std::u32string_view text, int caret) {
    const int size = Length();
    // The start is clamped first, so the count's upper limit cannot be negative: in 5 characters,
    // first 3 and length 10 replace the last 2.
    const int from = std::clamp(first, 0, size);
    const int count = std::clamp(length, 0, size - from);
    FText.replace(static_cast<std::size_t>(from), static_cast<std::size_t>(count), text);
    MoveCaret(caret);
}

void TX11Preedit::MoveCaret(int caret) { FCaret = std::clamp(caret, 0, Length()); }

void TX11Preedit::Clear() {
    FText.clear();
    FCaret = 0;
}

TComposition TX11Preedit::Composition() const {
    TComposition composition;
    for (std::size_t i = 0; i < FText.size(); ++i) {
        // The byte offset is the length written before the caret's character: after one two-byte
        // character, caret 1 becomes 2.
        if (static_cast<int>(i) == FCaret) composition.Cursor = composition.Text.size();
        composition.Text += TypedCharBytes(FText[i]);
    }
    // The loop never reaches a caret behind the last character, nor one in an empty text.
    if (FCaret >= Length()) composition.Cursor = composition.Text.size();
    return composition;
}

void TX11ResizeAnswers::Asked(unsigned long serial, int width, int height) {
    if (FAsked.size() == Remembered) FAsked.pop_front();
    FAsked.push_back(TAsked{serial, width, height});
}

// The answers come in the order of the requests; one that matches a resize
// answers it and every one before it.
bool TX11ResizeAnswers::IsOwnSize(unsigned long serial, int width, int height) {
    // The oldest match is taken. With 100x100, 200x200 and 300x300 asked, an event of 200x200
    // drops the first two and leaves the third waiting.
    const auto ours =
        std::find_if(FAsked.begin(), FAsked.end(), [&](const TAsked& a) { return a.Width == width && a.Height == height; });
    if (ours != FAsked.end()) {
        FAsked.erase(FAsked.begin(), ours + 1);
        return false;
    }
    // The event went out before the latest resize was done, so its size is out of date; the list
    // stays for the answers still to come.
    if (!FAsked.empty() && serial < FAsked.back().Serial) return false;
    FAsked.clear();
    return true;
}

}  // namespace pickchar
