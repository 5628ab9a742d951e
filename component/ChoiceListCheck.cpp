/*
 * Copies a pick box's state, protected fields included, into a plain snapshot, and then judges or
 * compares such copies as text. TakeSnapshot fills one from a live box; CheckChoiceList tests the
 * fields of one snapshot against each other, and DescribeDifference sets two side by side. Both
 * read the copies alone and add a message for each finding, so an empty result means that nothing
 * was found.
 */
#include "component/ChoiceListCheck.h"

#include <sstream>

namespace pickchar {

namespace {

// Reads the protected fields through pointers to members, which a derived
// class may form and apply to any pick box, also one the form reader made.
struct TPickCharFields : TPickChar {
    // The fields must be named through TPickCharFields: &TPickChar::FItems would fail the access
    // check for protected members. The pointer still has the type of the class that declares the
    // field, so `b` needs no cast.
    static TPickCharSnapshot Take(const TPickChar& b) {
        TPickCharSnapshot s;
        s.Items = b.*(&TPickCharFields::FItems);
        s.ItemChars = b.*(&TPickCharFields::FItemChars);
        s.FirstChar = b.*(&TPickCharFields::FFirstChar);
        s.LastChar = b.*(&TPickCharFields::FLastChar);
        s.LongestItem = b.*(&TPickCharFields::FLongestItem);
        s.PressState = b.*(&TPickCharFields::FPressState);
        return s;
    }
};

// Space lies outside the quoted range, so 65 gives 'A' and 32 gives #32.
std::string Printable(TChar c) {
    std::ostringstream out;
    if (c >= '!' && c <= '~')
        out << '\'' << static_cast<char>(c) << '\'';
    else
        out << '#' << static_cast<int>(c);
    return out.str();
}

// Tests the two ends only; control characters count as blanks. The casts matter where char is
// signed: a UTF-8 byte such as 0xE6 would be negative and pass for a blank.
bool IsTrimmed(const std::string& s) {
    return s.empty() || (static_cast<unsigned char>(s.front()) > 32 && static_cast<unsigned char>(s.back()) > 32);
}

}  // namespace

TPickCharSnapshot TakeSnapshot(const TPickChar& box) {
    // Has to come first, as it assigns the whole snapshot and would wipe out fields set before it.
    TPickCharSnapshot s = TPickCharFields::Take(box);
    s.Modes = box.Modes();
    s.SelChar = box.SelChar();
    s.SelectStr = box.SelectStr();
    s.BoxType = box.BoxType();
    s.BoxWidth = box.BoxWidth();
    s.Width = box.Width();
    s.Height = box.Height();
    s.Hint = box.Hint();
    s.Loading = box.ComponentState().Contains(TComponentStateItem::csLoading);
    return s;
}

std::string CheckChoiceList(const TPickCharSnapshot& s) {
    std::ostringstream out;
    int lowest = -1;
    int highest = -1;
    for (int c = 0; c < 256; ++c) {
        const auto ch = static_cast<TChar>(c);
        const bool member = s.ItemChars.test(static_cast<std::size_t>(c));
        const bool key = c >= '!' && c <= '~';
        // Besides reporting, this keeps the index below in range: a space would give -1.
        if (!key) {
            if (member) out << Printable(ch) << " is listed but cannot be a key\n";
            continue;
        }
        // Items starts at '!', so 'A' (65) is at index 32.
        const std::string& item = s.Items[static_cast<std::size_t>(c - '!')];
        if (member != !item.empty()) {
            out << Printable(ch) << (member ? " is listed without a description\n" : " has a description but is not listed\n");
        }
        if (!IsTrimmed(item)) out << "the description of " << Printable(ch) << " is not trimmed\n";
        // Lengths are in bytes. A FLongestItem longer than every description passes.
        if (item.size() > s.LongestItem.size()) {
            out << "the description of " << Printable(ch) << " is longer than FLongestItem\n";
        }
        if (member) {
            // Codes rise through the loop, so the first listed key is the lowest and the latest
            // one the highest.
            if (lowest < 0) lowest = c;
            highest = c;
        }
    }
    if (lowest < 0) {
        // An empty list is marked by crossed bounds, first above last.
        if (s.FirstChar != 255 || s.LastChar != 0) {
            out << "empty list with FFirstChar " << Printable(s.FirstChar) << " and FLastChar " << Printable(s.LastChar)
                << " instead of #255 and #0\n";
        }
    } else {
        if (s.FirstChar != lowest) out << "FFirstChar is " << Printable(s.FirstChar) << ", the lowest listed is " << Printable(static_cast<TChar>(lowest)) << '\n';
        if (s.LastChar != highest) out << "FLastChar is " << Printable(s.LastChar) << ", the highest listed is " << Printable(static_cast<TChar>(highest)) << '\n';
        // A box still loading may hold a selection that its list lacks; with an empty list the
        // selection is not tested at all.
        if (!s.Loading && !s.ItemChars.test(s.SelChar)) out << "SelChar " << Printable(s.SelChar) << " is not listed\n";
    }
    if (!IsTrimmed(s.LongestItem)) out << "FLongestItem is not trimmed\n";
    // The six modes fill bits 0 to 5, so a value of 0x40 is reported.
    if ((s.Modes.ToBits() & ~0x3Fu) != 0) out << "Modes holds bits beyond the six modes\n";
    if (s.Modes.Contains(pcmEnterChecked) && s.Modes.Contains(pcmEnterNext)) {
        out << "Modes holds both pcmEnterChecked and pcmEnterNext\n";
    }
    return out.str();
}

// Messages read from `a` to `b`, so pass the earlier snapshot first.
std::string DescribeDifference(const TPickCharSnapshot& a, const TPickCharSnapshot& b) {
    std::ostringstream out;
    for (std::size_t i = 0; i < a.Items.size(); ++i) {
        if (a.Items[i] != b.Items[i]) {
            out << "FItems[" << Printable(static_cast<TChar>(i + '!')) << "]: \"" << a.Items[i] << "\" -> \"" << b.Items[i] << "\"\n";
        }
    }
    if (a.ItemChars != b.ItemChars) out << "FItemChars differ\n";
    if (a.FirstChar != b.FirstChar) out << "FFirstChar: " << Printable(a.FirstChar) << " -> " << Printable(b.FirstChar) << '\n';
    if (a.LastChar != b.LastChar) out << "FLastChar: " << Printable(a.LastChar) << " -> " << Printable(b.LastChar) << '\n';
    if (a.LongestItem != b.LongestItem) out << "FLongestItem: \"" << a.LongestItem << "\" -> \"" << b.LongestItem << "\"\n";
    // The unary plus promotes a narrow integer, so that bits held in a byte print as a number and
    // not as a character.
    if (a.Modes != b.Modes) out << "Modes: " << +a.Modes.ToBits() << " -> " << +b.Modes.ToBits() << '\n';
    if (a.SelChar != b.SelChar) out << "SelChar: " << Printable(a.SelChar) << " -> " << Printable(b.SelChar) << '\n';
    if (a.SelectStr != b.SelectStr) out << "SelectStr: \"" << a.SelectStr << "\" -> \"" << b.SelectStr << "\"\n";
    if (a.BoxType != b.BoxType) out << "BoxType: " << static_cast<int>(a.BoxType) << " -> " << static_cast<int>(b.BoxType) << '\n';
    if (a.BoxWidth != b.BoxWidth) out << "BoxWidth: " << a.BoxWidth << " -> " << b.BoxWidth << '\n';
    if (a.Width != b.Width || a.Height != b.Height) out << "size: " << a.Width << "x" << a.Height << " -> " << b.Width << "x" << b.Height << '\n';
    if (a.Hint != b.Hint) out << "Hint: \"" << a.Hint << "\" -> \"" << b.Hint << "\"\n";
    if (a.PressState != b.PressState) out << "press state: " << static_cast<int>(a.PressState) << " -> " << static_cast<int>(b.PressState) << '\n';
    if (a.Loading != b.Loading) out << "loading flag differs\n";
    return out.str();
}

}  // namespace pickchar
