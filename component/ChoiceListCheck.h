#pragma once
// The invariants of a pick box's choice list, checked from outside. The
// tests and the fuzz target take a snapshot after every SelectStr
// assignment: a taken one must leave the invariants true, a refused one
// must leave the snapshot as it was.

#include <array>
#include <bitset>
#include <string>

#include "component/PickChar.h"

namespace pickchar {

// The fields of a pick box that its list, selection and size consist of.
struct TPickCharSnapshot {
    std::array<std::string, 94> Items;
    std::bitset<256> ItemChars;
    TChar FirstChar = 0;
    TChar LastChar = 0;
    std::string LongestItem;
    TPickCharModes Modes;
    TChar SelChar = 0;
    std::string SelectStr;
    TPickCharType BoxType = pctCustom;
    int BoxWidth = 0;
    int Width = 0;
    int Height = 0;
    std::string Hint;
    TPickState PressState = pkIdle;
    bool Loading = false;

    friend bool operator==(const TPickCharSnapshot&, const TPickCharSnapshot&) = default;
};

TPickCharSnapshot TakeSnapshot(const TPickChar& box);

// Empty when every invariant holds; otherwise one line per broken one:
// - a character is listed exactly when it lies in '!'..'~' and has a
//   non-empty description;
// - FFirstChar and FLastChar are the lowest and highest listed character,
//   255 and 0 for an empty list;
// - descriptions and FLongestItem are trimmed, and FLongestItem has at
//   least as many bytes as every description (it only grows until the
//   list is cleared);
// - Modes holds only the six modes and never both Enter modes;
// - outside loading, a non-empty list has SelChar listed.
std::string CheckChoiceList(const TPickCharSnapshot& s);

// The fields in which two snapshots differ, for failure messages; empty
// when they are equal.
std::string DescribeDifference(const TPickCharSnapshot& before, const TPickCharSnapshot& after);

}  // namespace pickchar
