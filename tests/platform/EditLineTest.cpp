// The line an edit box lays out: caret stops that never split a grapheme,
// pieces that an edit measures again only where it changed and that add up
// to what a fresh layout gives, stand-ins that keep every offset, and the
// words a double click selects.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/graphics/EditLine.h"
#include "platform/graphics/Graphics.h"
#include "platform/graphics/Surface.h"
#include "platform/graphics/TextEngine.h"

namespace pickchar {
namespace {

using ::testing::ElementsAreArray;

// Checks one laid-out line through its answers: caret stops, x positions, the stop nearest a
// point, word bounds and drawing. Assign gives the line its font and text, and later queries refer
// to the text assigned last. Indices are byte offsets into the UTF-8 text, from 0 up to and
// including its size. The expected values come from outside the line under test: offsets counted
// by hand, the text engine's width of the whole string, a newly built line, or what TextOut draws.
const std::string Acute = "\xCC\x81";                                  // U+0301, combining
// Two code points of 4 bytes each, so 8 bytes make one grapheme.
const std::string ThumbsUpMedium = "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD";  // 👍 with a skin tone
// Three emoji of 4 bytes and two joiners of 3 bytes: 18 bytes and a single grapheme.
const std::string Family = "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7";  // 👨‍👩‍👧
const std::string FlagJapan = "\xF0\x9F\x87\xAF\xF0\x9F\x87\xB5";      // 🇯🇵
const std::string Nihongo = "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E";    // 日本語
const std::string Shalom = "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D";          // שלום

// Starts at 0 and ends at the text's size, so empty text gives just {0}. The loop ends only
// because NextStop moves forward each time.
std::vector<std::size_t> Stops(const TEditLine& line) {
    std::vector<std::size_t> stops{0};
    for (std::size_t i = 0; i < line.Text().size();) stops.push_back(i = line.NextStop(i));
    return stops;
}

TEST(EditLineTest, CaretStopsNeverSplitAGrapheme) {
    struct TCase {
        std::string Text;
        std::vector<std::size_t> Stops;
        const char* Name;
    };
    const TCase cases[] = {
        {"", {0}, "nothing"},
        {"ab c", {0, 1, 2, 3, 4}, "letters and a space"},
        {"e" + Acute + "x", {0, 3, 4}, "a combining mark"},
        {"e" + Acute + Acute, {0, 5}, "two combining marks"},
        {ThumbsUpMedium + "!", {0, 8, 9}, "an emoji with a skin tone"},
        {Family, {0, 18}, "an emoji sequence joined by ZWJ"},
        {FlagJapan + FlagJapan, {0, 8, 16}, "two flags"},
        {Nihongo, {0, 3, 6, 9}, "ideographs"},
    };
    TFont font;
    for (const TCase& c : cases) {
        TEditLine line;
        line.Assign(font, c.Text);
        EXPECT_THAT(Stops(line), ElementsAreArray(c.Stops)) << c.Name;
        // Backwards gives the same stops, and every byte between two stops
        // belongs to the one before.
        std::vector<std::size_t> back{line.Text().size()};
        for (std::size_t i = line.Text().size(); i > 0;) back.push_back(i = line.PrevStop(i));
        std::reverse(back.begin(), back.end());
        EXPECT_THAT(back, ElementsAreArray(c.Stops)) << c.Name;
        // Written as k + 1 < size, so the single stop of the empty text gives no round. For the
        // thumb with "!" the bytes 0 to 7 all lead back to stop 0, and only byte 0 is a stop
        // itself.
        for (std::size_t k = 0; k + 1 < c.Stops.size(); ++k) {
            for (std::size_t i = c.Stops[k]; i < c.Stops[k + 1]; ++i) {
                EXPECT_EQ(line.StopAtOrBefore(i), c.Stops[k]) << c.Name << " at " << i;
                EXPECT_EQ(line.IsCaretStop(i), i == c.Stops[k]) << c.Name << " at " << i;
            }
        }
    }
}

TEST(EditLineTest, ThePiecesAddUpToTheWholeLine) {
    TFont font;
    TTextEngine& engine = TTextEngine::Instance();
    // The same font request that the line is given, so both measure with the same face.
    const int face = engine.FaceOf(font.FaceRequest());
    for (const std::string& text :
         {std::string("The quick brown fox jumps over the lazy dog."), std::string("two  spaces and  more   "),
          Nihongo + Nihongo + " and " + Nihongo}) {
        TEditLine line;
        line.Assign(font, text);
        // The line measures in pieces and the engine in one go; rounding or kerning lost where two
        // pieces meet would show here.
        EXPECT_EQ(line.Width(), engine.TextWidth(face, text)) << text;
        EXPECT_EQ(line.CaretX(text.size()), line.Width()) << text;
        int x = 0;
        for (const std::size_t stop : Stops(line)) {
            EXPECT_GE(line.CaretX(stop), x) << text << " at " << stop << ": left to right";
            x = line.CaretX(stop);
        }
    }
}

// Each edit reuses what it did not touch; whatever it reused, the line is
// the one a fresh layout of the new text gives.
TEST(EditLineTest, AnEditedLineIsTheLineOfItsNewText) {
    TFont font;
    // A fixed seed repeats the same edits in each run, so the step named in a failure can be
    // reached again.
    std::mt19937 random(23);
    // Holds pieces that may change how their neighbours are laid out: spaces, an accent,
    // ideographs, an emoji, a tab, a byte that is no text and a right-to-left letter.
    const std::vector<std::string> pieces = {"a", "b", " ", "  ", "word", "e" + Acute, Nihongo, "\xE3\x81\x8B",
                                             ThumbsUpMedium, ".", "\t", "\xFF", "\xD7\xA9"};
    std::string text = "The quick brown fox " + Nihongo + " jumps";
    TEditLine edited;
    edited.Assign(font, text);
    for (int step = 0; step < 300; ++step) {
        // The + 1 lets the end of the text be chosen and keeps the divisor from being 0 when the
        // text is empty. Snapping to a stop makes sure that an edit does not cut a grapheme.
        const std::size_t at = edited.StopAtOrBefore(random() % (text.size() + 1));
        // About one step in three removes a grapheme. At the end of the text nothing follows to be
        // removed, so that step inserts instead.
        if (random() % 3 == 0 && at < text.size()) {
            text.erase(at, edited.NextStop(at) - at);
        } else {
            text.insert(at, pieces[random() % pieces.size()]);
        }
        // Assigns to the line that still holds the previous layout, while the new line below
        // starts from nothing.
        edited.Assign(font, text);
        TEditLine fresh;
        fresh.Assign(font, text);
        // These are ASSERTs because each later step builds on this text; the first difference is
        // the useful one.
        ASSERT_EQ(edited.Text(), fresh.Text()) << "step " << step;
        ASSERT_EQ(edited.Width(), fresh.Width()) << "step " << step << ": " << text;
        const std::vector<std::size_t> stops = Stops(fresh);
        ASSERT_THAT(Stops(edited), ElementsAreArray(stops)) << "step " << step << ": " << text;
        for (const std::size_t stop : stops) {
            ASSERT_EQ(edited.CaretX(stop), fresh.CaretX(stop)) << "step " << step << " at " << stop << ": " << text;
        }
    }
}

TEST(EditLineTest, BytesThatAreNoTextKeepTheirPlaces) {
    TFont font;
    TEditLine line;
    // The pieces are 4, 1, 3 and 3 bytes, 11 in all. "c" is in a literal of its own because after
    // \x97 it would be read as another hex digit.
    const std::string text = std::string("a\tb\x01", 4) + std::string(1, '\0') + "\xFF\xE6\x97" + "c\r\n";
    line.Assign(font, text);
    ASSERT_EQ(line.Text().size(), text.size());
    // Control characters, the zero byte among them, turn into a space each and bytes that are not
    // UTF-8 into a question mark each. The cut character has 2 bytes and gives two marks, so
    // offsets stay the same.
    EXPECT_EQ(line.Text(), "a b  ???c  ");
    EXPECT_EQ(Stops(line).size(), text.size() + 1) << "each byte is a grapheme of its own";
}

TEST(EditLineTest, RightToLeftTextRunsFromTheRight) {
    TFont font;
    TEditLine line;
    line.Assign(font, Shalom + " abc");
    // The Hebrew word's first letter stands at its right end, the space after it.
    EXPECT_GT(line.CaretX(0), line.CaretX(2));
    // Offsets 0 and 8 share the word's right edge: the word begins there, and the text after it
    // goes on from there.
    EXPECT_EQ(line.CaretX(0), line.CaretX(Shalom.size()));
    // Offset 2 is inside the word, so its x belongs to one stop; the shared edge could not be
    // traced back to a single offset.
    EXPECT_EQ(line.StopAt(line.CaretX(2)), 2u);
    EXPECT_EQ(line.CaretX(line.Text().size()), line.Width());
}

TEST(EditLineTest, APointFindsTheNearestStop) {
    TFont font;
    TEditLine line;
    line.Assign(font, "ab cd");
    for (const std::size_t stop : Stops(line)) {
        EXPECT_EQ(line.StopAt(line.CaretX(stop)), stop);
        // One pixel to the right must still be nearer to this stop than to the next, which holds
        // while a character is more than 2 pixels wide.
        EXPECT_EQ(line.StopAt(line.CaretX(stop) + 1), stop) << "just right of " << stop;
    }
    // Points beyond either end give the first or the last stop.
    EXPECT_EQ(line.StopAt(-50), 0u);
    EXPECT_EQ(line.StopAt(line.Width() + 50), 5u);
}

TEST(EditLineTest, WordsAndTheBlanksBetweenThem) {
    TFont font;
    TEditLine line;
    const std::string text = "quick brown  fox";
    line.Assign(font, text);
    struct TCase {
        std::size_t Index;
        std::pair<std::size_t, std::size_t> Word;
    };
    // The bounds are half-open and a run of blanks counts as a word: offset 11 gives {11, 13}, not
    // "brown" before it. At the end of the text the result is empty.
    const TCase cases[] = {{0, {0, 5}}, {3, {0, 5}}, {5, {5, 6}}, {6, {6, 11}}, {11, {11, 13}}, {12, {11, 13}},
                           {13, {13, 16}}, {16, {16, 16}}};
    for (const TCase& c : cases) EXPECT_EQ(line.WordAt(c.Index), c.Word) << "at " << c.Index;
    EXPECT_EQ(line.NextWordStart(0), 6u);
    EXPECT_EQ(line.NextWordStart(6), 13u);
    // No word follows "fox", so the end of the text is returned.
    EXPECT_EQ(line.NextWordStart(13), 16u);
    EXPECT_EQ(line.PrevWordStart(16), 13u);
    EXPECT_EQ(line.PrevWordStart(13), 6u);
    // From inside a word the search stops at that word's own start, while from a start, as above,
    // it goes to the word before.
    EXPECT_EQ(line.PrevWordStart(3), 0u);
}

// Only the pieces that reach into the clip are drawn, and they are drawn
// where the whole line's text would be.
TEST(EditLineTest, DrawsAsTheWholeTextWouldWithinTheClip) {
    TFont font;
    const std::string text = "The quick brown fox jumps over the lazy dog";
    TEditLine line;
    line.Assign(font, text);
    auto draw = [&](bool asLine, TRect clip) {
        auto surface = std::make_unique<TSurface>(200, 20);
        // The origin puts the text's start 60 pixels left of the surface, so the first pieces are
        // out of sight.
        TDeviceContext dc(surface.get(), TPoint{-60, 0}, clip);
        TCanvas canvas;
        canvas.SetHandle(&dc);
        canvas.Font()->Assign(font);
        canvas.Brush()->SetStyle(TBrushStyle::bsClear);
        if (asLine) {
            canvas.DrawEditLine(0, 2, line);
        } else {
            canvas.TextOut(0, 2, text);
        }
        // The canvas lets go of the context before both are destroyed; the surface alone outlives
        // the call.
        canvas.SetHandle(nullptr);
        return surface;
    };
    // The second clip begins and ends within the text, so pieces that cross its edges have to be
    // drawn and cut there.
    for (const TRect clip : {Rect(0, 0, 200, 20), Rect(30, 0, 90, 20)}) {
        const auto a = draw(true, clip);
        const auto b = draw(false, clip);
        int differing = 0;
        int ink = 0;
        for (int y = 0; y < 20; ++y) {
            for (int x = 0; x < 200; ++x) {
                differing += a->Pixel(x, y) != b->Pixel(x, y) ? 1 : 0;
                ink += a->Pixel(x, y) != clWhite ? 1 : 0;
            }
        }
        EXPECT_EQ(differing, 0) << "clip from " << clip.Left;
        // Two empty drawings would not differ either, so some ink is required.
        EXPECT_GT(ink, 50) << "clip from " << clip.Left;
    }
}

}  // namespace
}  // namespace pickchar
