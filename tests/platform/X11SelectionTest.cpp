// The X11 clipboard's conversions, which need no display: what the owner
// answers for each target, the text of what another owner sent, the
// Latin-1 forms, and the pieces of a transfer in pieces (INCR).

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/backend/x11/X11Selection.h"
#include "platform/backend/x11/X11Translations.h"

namespace pickchar {
namespace {

using ::testing::ElementsAre;

// Atom numbers as a server might give them; only their difference matters.
TX11SelectionAtoms Atoms() {
    TX11SelectionAtoms atoms;
    atoms.Targets = 301;
    atoms.Multiple = 302;
    atoms.Timestamp = 303;
    atoms.Text = 304;
    atoms.Utf8String = 305;
    // The core protocol predefines STRING, ATOM and INTEGER with these fixed numbers; a server
    // hands out the five above at run time.
    atoms.String = 31;
    atoms.Atom = 4;
    atoms.Integer = 19;
    return atoms;
}

// Two characters of three UTF-8 bytes each, neither in Latin-1, so a Latin-1 form holds two
// replacements for them, not six.
const std::string Japanese = "\xE6\x97\xA5\xE6\x9C\xAC";  // 日本
const std::string Cafe = "caf\xC3\xA9";                     // café

TEST(X11ConvertClipboard, ListsItsTargetsWithTheTextFormsFirstUtf8) {
    const TX11SelectionAtoms a = Atoms();
    const std::optional<TX11SelectionData> targets = X11ConvertClipboard(a.Targets, "x", 0, a);
    ASSERT_TRUE(targets);
    EXPECT_EQ(targets->Type, a.Atom);
    EXPECT_EQ(targets->Format, 32);
    // ElementsAre compares the order too: UTF8_STRING has to come before TEXT and STRING, so that
    // a requestor taking the first text form it knows loses no characters.
    EXPECT_THAT(targets->Items, ElementsAre(a.Targets, a.Multiple, a.Timestamp, a.Utf8String, a.Text, a.String));

    // The third argument is the time that TIMESTAMP gives back, as one 32-bit item.
    const std::optional<TX11SelectionData> timestamp = X11ConvertClipboard(a.Timestamp, "x", 123456, a);
    ASSERT_TRUE(timestamp);
    EXPECT_EQ(timestamp->Type, a.Integer);
    EXPECT_EQ(timestamp->Format, 32);
    EXPECT_THAT(timestamp->Items, ElementsAre(123456UL));
}

// TEXT leaves the encoding to the owner, so the answer's type has to name the one used: STRING
// while the text fits Latin-1, UTF8_STRING once it doesn't. STRING itself can't switch and puts a
// '?' for each character it lacks.
TEST(X11ConvertClipboard, GivesTheTextInTheFormEachTargetAsksFor) {
    const TX11SelectionAtoms a = Atoms();
    struct TCase {
        unsigned long target;
        std::string text;
        unsigned long type;
        std::string bytes;
        const char* name;
    };
    const TCase cases[] = {
        {a.Utf8String, Japanese, a.Utf8String, Japanese, "UTF8_STRING, Japanese"},
        {a.Utf8String, "", a.Utf8String, "", "UTF8_STRING, empty"},
        {a.String, Cafe, a.String, "caf\xE9", "STRING, Latin-1"},
        {a.String, "a" + Japanese + "b", a.String, "a??b", "STRING, beyond Latin-1"},
        {a.Text, Cafe, a.String, "caf\xE9", "TEXT, Latin-1"},
        {a.Text, Japanese, a.Utf8String, Japanese, "TEXT, beyond Latin-1"},
    };
    for (const TCase& c : cases) {
        const std::optional<TX11SelectionData> data = X11ConvertClipboard(c.target, c.text, 0, a);
        ASSERT_TRUE(data) << c.name;
        EXPECT_EQ(data->Type, c.type) << c.name;
        EXPECT_EQ(data->Format, 8) << c.name;
        EXPECT_EQ(data->Bytes, c.bytes) << c.name;
    }
}

// MULTIPLE is refused here even though TARGETS lists it, so a caller can't rely on this function
// alone to answer every listed target. 999 matches none of the atoms above, and 0 is X's None.
TEST(X11ConvertClipboard, RefusesOtherTargets) {
    const TX11SelectionAtoms a = Atoms();
    for (const unsigned long target : {a.Multiple, 999UL, 0UL}) {
        EXPECT_FALSE(X11ConvertClipboard(target, "x", 0, a)) << target;
    }
}

// Type and format must both fit: UTF8_STRING in format 32 gives no text. An empty STRING is still
// a text, distinct from nullopt, and a byte that isn't valid UTF-8 becomes U+FFFD (EF BF BD).
TEST(X11ClipboardText, ReadsUtf8AndLatin1Only) {
    const TX11SelectionAtoms a = Atoms();
    struct TCase {
        unsigned long type;
        int format;
        std::string bytes;
        std::optional<std::string> text;
        const char* name;
    };
    const TCase cases[] = {
        {a.Utf8String, 8, Japanese, Japanese, "UTF8_STRING"},
        {a.Utf8String, 8, "caf\xE9", "caf\xEF\xBF\xBD", "UTF8_STRING with a stray byte"},
        {a.String, 8, "caf\xE9", Cafe, "STRING"},
        {a.String, 8, "", "", "an empty STRING"},
        {a.Utf8String, 32, "abcd", std::nullopt, "format 32"},
        {a.Atom, 8, "abcd", std::nullopt, "another type"},
    };
    for (const TCase& c : cases) EXPECT_EQ(X11ClipboardText(c.type, c.format, c.bytes, a), c.text) << c.name;
}

// Without a replacement the conversion is all or nothing: one character beyond Latin-1 or one
// broken sequence gives nullopt. With one, each such character or broken sequence becomes a single
// '?'.
TEST(Utf8ToLatin1, GivesLatin1WhereItCanAndTheReplacementElsewhere) {
    struct TCase {
        std::string utf8;
        std::optional<std::string> exact;
        std::string replaced;
        const char* name;
    };
    const TCase cases[] = {
        {"plain", "plain", "plain", "ASCII"},
        {Cafe + "\xC2\x80\xC3\xBF", "caf\xE9\x80\xFF", "caf\xE9\x80\xFF", "the upper half"},
        {"a" + Japanese, std::nullopt, "a??", "beyond Latin-1"},
        {"a\xE9", std::nullopt, "a?", "a stray byte"},
        {"\xC3", std::nullopt, "?", "a sequence cut short"},
        {"", "", "", "nothing"},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(Utf8ToLatin1(c.utf8), c.exact) << c.name;
        EXPECT_EQ(Utf8ToLatin1(c.utf8, '?'), c.replaced) << c.name;
    }
}

TEST(X11SelectionPieceBytes, StaysWithinTheServersRequestsAnd256KiB) {
    struct TCase {
        long units;
        std::size_t bytes;
    };
    // A unit is four bytes, and 100 bytes of the request stay free. 65535 units give 262140 - 100
    // = 262040, just under the cap of 262144; 4194303 units would give over 16 million, so the cap
    // decides. 0 units count as 1024.
    const TCase cases[] = {
        {65535, 65535 * 4 - 100},  // the core protocol's largest
        {4194303, 256 * 1024},     // with BIG-REQUESTS
        {1024, 4096 - 100},        // the least a server may have
        {0, 4096 - 100},           // a server that says nothing sensible
    };
    for (const TCase& c : cases) EXPECT_EQ(X11SelectionPieceBytes(c.units), c.bytes) << c.units;
}

// The pieces follow one another without gaps and end with one empty piece.
TEST(X11Pieces, CoverTheDataInOrderThenEndWithAnEmptyPiece) {
    constexpr std::size_t Piece = 1000;
    // The totals lie on both sides of a piece boundary, where a rounding mistake would drop or
    // repeat a byte.
    for (const std::size_t total : {std::size_t{0}, std::size_t{1}, Piece - 1, Piece, Piece + 1, 3 * Piece + 5}) {
        TX11Pieces pieces(total, Piece);
        std::size_t covered = 0;
        int count = 0;
        // Done() turns true only after the empty piece has been handed out, so even a total of 0
        // passes through the loop once. In INCR that empty piece tells the requestor that the
        // transfer is over.
        while (!pieces.Done()) {
            const TX11Pieces::TPiece piece = pieces.Next();
            // The largest total needs five pieces, so ten is ample, and the assertion stops a loop
            // that would otherwise hang the test.
            ASSERT_LT(count++, 10) << total << ": the pieces never end";
            EXPECT_EQ(piece.Offset, covered) << total;
            EXPECT_LE(piece.Length, Piece) << total;
            if (piece.Length == 0) {
                EXPECT_EQ(covered, total) << total << ": an empty piece before the end";
            }
            covered += piece.Length;
        }
        EXPECT_EQ(covered, total);
        // The data pieces, rounded up, plus the empty one: 1000 bytes make 1 + 1 = 2, 1001 make 2
        // + 1 = 3, and 3005 make 4 + 1 = 5.
        EXPECT_EQ(count, static_cast<int>((total + Piece - 1) / Piece) + 1) << total;
    }
}

}  // namespace
}  // namespace pickchar
