// DrawText and TextOut: line breaking, prefix underlines, DT_CALCRECT,
// centring and clipping. Sizes are compared with measured text, never with
// fixed pixel counts, and drawings with other drawings.

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/graphics/Graphics.h"
#include "platform/graphics/Surface.h"
#include "platform/graphics/TextEngine.h"

namespace pickchar {
namespace {

// Checks text layout and drawing by comparing a canvas with itself. The fixture owns a white
// surface, a device context over it and a canvas bound to that context. Size tests pass
// DT_CALCRECT and compare the rectangle DrawText rewrites with widths the same canvas measures.
// Drawing tests render a text one way, take a snapshot, clear the surface, render it another way
// and compare. Font, brush and handle changes last for the rest of a test, so a font is set before
// anything is measured; gtest builds a new fixture for each test.
constexpr unsigned BoxFormat = DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX;
// Lacks DT_NOPREFIX, so an ampersand in a caption marks the character after it, while BoxFormat
// draws it as it stands. A test that wants plain text in this format has to add DT_NOPREFIX.
constexpr unsigned CaptionFormat = DT_WORDBREAK | DT_EXPANDTABS;

class DrawTextTest : public ::testing::Test {
protected:
    // W is also the row stride of a snapshot, which the tests index as y * W + x.
    static constexpr int W = 240;
    static constexpr int H = 80;

    // The fill needs the white brush, so the style turns to clear only afterwards. From then on
    // text leaves its background alone, and a pixel that is not white belongs to a glyph or an
    // underline. Tests that want to see the text's cell switch to a solid yellow brush.
    void SetUp() override {
        Canvas.SetHandle(&Dc);
        Canvas.Brush()->SetColor(clWhite);
        Canvas.FillRect(Surface.Bounds());
        Canvas.Brush()->SetStyle(TBrushStyle::bsClear);
        Canvas.Font()->SetColor(clBlack);
    }

    // Asks for the height of empty text, so the result depends on the canvas's current font alone;
    // a value kept from before a font change is stale.
    int LineHeight() const { return Canvas.TextHeight(""); }
    // Looks the face up from the canvas's font at each call, so the metrics follow a font change.
    const TFaceMetrics& Metrics() const {
        TTextEngine& engine = TTextEngine::Instance();
        return engine.Metrics(engine.FaceOf(Canvas.Font()->FaceRequest()));
    }

    // The whole surface as rows of pixels.
    std::vector<TColor> Snapshot() const {
        // Rows follow one another from the top, so pixel (3, 2) is at index 2 * 240 + 3 = 483.
        std::vector<TColor> pixels;
        for (int y = 0; y < H; ++y) {
            for (int x = 0; x < W; ++x) pixels.push_back(Surface.Pixel(x, y));
        }
        return pixels;
    }
    // Paints on the surface directly and not through the canvas, so the brush a test has chosen is
    // still in place for the next drawing.
    void Clear() {
        Surface.FillRect(Surface.Bounds(), Surface.Bounds(), clWhite);
    }
    // Takes the rectangle by value because DrawText gets it by reference and may rewrite it; the
    // caller can then pass the same rectangle for both drawings it compares. Clearing first keeps
    // the ink of an earlier drawing out of the snapshot.
    std::vector<TColor> Drawn(std::string_view text, TRect rect, unsigned format) {
        Clear();
        Canvas.DrawText(text, rect, format);
        return Snapshot();
    }
    // Right and Bottom are excluded, so an empty rectangle has no ink. A colour other than white
    // counts, whatever drew it, so under a solid brush the text's background is ink too.
    bool InkIn(const TRect& r) const {
        for (int y = r.Top; y < r.Bottom; ++y) {
            for (int x = r.Left; x < r.Right; ++x) {
                if (Surface.Pixel(x, y) != clWhite) return true;
            }
        }
        return false;
    }

    // The order of these three members matters: Dc takes the address and the bounds of Surface,
    // and SetUp hands the address of Dc to Canvas. Members are destroyed in reverse, so the canvas
    // goes before the context and the context before the surface.
    TSurface Surface{W, H};
    TDeviceContext Dc{&Surface, {0, 0}, Surface.Bounds()};
    TCanvas Canvas;
};

// --- DT_CALCRECT -----------------------------------------------------------------

TEST_F(DrawTextTest, CalcRectEnclosesTheBrokenLines) {
    const int h = LineHeight();
    struct Case {
        const char* Text;
        int Width;  // of the rectangle given; 0 for "unlimited"
        unsigned Format;
        // The expected width is that of the widest of these, and the expected height is their
        // number times the line height.
        std::vector<std::string> Lines;
    };
    // The exact width of two words is the limit case: here both stay on one line, and one pixel
    // less sends "two" to the next.
    const int oneTwo = Canvas.TextWidth("one two");
    // A line end under DT_SINGLELINE and a prefix ampersand add no width: "a\r\nb" measures as
    // "ab" and "x&y" as "xy", unless DT_NOPREFIX is set. DT_SINGLELINE also wins over
    // DT_WORDBREAK, so a width of 10 breaks nothing there.
    const Case cases[] = {
        {"one two three", oneTwo, CaptionFormat, {"one two", "three"}},
        {"one two three", oneTwo - 1, CaptionFormat, {"one", "two", "three"}},
        {"one two three", 1000, CaptionFormat, {"one two three"}},
        {"one  two", Canvas.TextWidth("one"), CaptionFormat, {"one", "two"}},  // the spaces at a break vanish
        {"  lead", 1000, CaptionFormat, {"  lead"}},
        {"a\r\nb\rc\nd", 1000, CaptionFormat, {"a", "b", "c", "d"}},
        {"a\r\n\r\nb", 1000, CaptionFormat, {"a", "", "b"}},
        {"a\r\nb", 1000, DT_SINGLELINE, {"ab"}},
        {"one two three", 10, DT_SINGLELINE | DT_WORDBREAK, {"one two three"}},
        {"x&y", 1000, 0, {"xy"}},
        {"x&y", 1000, DT_NOPREFIX, {"x&y"}},
    };
    for (const Case& c : cases) {
        // Left and Top are not zero, so a size mistaken for an edge shows up. The height of 2 is
        // too small for a line, so Bottom has to come from the text.
        TRect r = Rect(5, 7, 5 + c.Width, 9);
        const int height = Canvas.DrawText(c.Text, r, c.Format | DT_CALCRECT);
        int width = 0;
        for (const std::string& line : c.Lines) width = std::max(width, Canvas.TextWidth(line));
        const int lines = static_cast<int>(c.Lines.size());
        EXPECT_EQ(height, lines * h) << c.Text << " in " << c.Width;
        // If a line is 13 pixels high, three lines return 39 and move Bottom to 7 + 39 = 46, while
        // Left and Top stay.
        EXPECT_EQ(r, Rect(5, 7, 5 + width, 7 + lines * h)) << c.Text << " in " << c.Width;
    }
}

TEST_F(DrawTextTest, CalcRectWidensForAWordLongerThanTheRectangle) {
    const int word = Canvas.TextWidth("Extraordinarily");
    // A third of the word's width, so the word cannot fit: if it measures 90, the rectangle is 30
    // wide and Right has to grow to 90.
    TRect r = Rect(0, 0, word / 3, 100);
    Canvas.DrawText("Extraordinarily long", r, CaptionFormat | DT_CALCRECT);
    EXPECT_EQ(r.Right, std::max(word, Canvas.TextWidth("long"))) << "the word is not split";
    // The long word has the first line to itself and "long" goes to the second.
    EXPECT_EQ(r.Bottom, 2 * LineHeight());
    EXPECT_FALSE(InkIn(Surface.Bounds())) << "DT_CALCRECT draws nothing";
}

// With DT_EDITCONTROL a word wider than the rectangle is broken between
// graphemes instead: each line takes as much of it as fits (one grapheme
// at least), a letter keeps its accent, and the lines draw as the same
// lines drawn one by one.
TEST_F(DrawTextTest, EditControlBreaksAWordWiderThanTheRectangle) {
    const std::string e = "e\xCC\x81";  // e with a combining acute
    struct Case {
        std::string Text;
        std::string Fits;  // the rectangle is as wide as this
        std::vector<std::string> Lines;
    };
    // Seven letters where four fit give 4 + 3, and the rest of a broken word ends its line here
    // because " two" no longer fits behind "aaa". The accented row breaks after 6 bytes, which are
    // two graphemes of 3 bytes each.
    const Case cases[] = {
        {"aaaaaaaaaa", "aaaa", {"aaaa", "aaaa", "aa"}},
        {e + e + e + e + e, e + e, {e + e, e + e, e}},
        {"one aaaaaaa two", "aaaa", {"one", "aaaa", "aaa", "two"}},
        {"short words", "short words", {"short words"}},
    };
    const int h = LineHeight();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        // At least 1, so the rectangle is not empty even if the text measured 0.
        const int width = std::max(1, Canvas.TextWidth(c.Fits));
        TRect r = Rect(0, 0, width, 0);
        EXPECT_EQ(Canvas.DrawText(c.Text, r, CaptionFormat | DT_EDITCONTROL | DT_CALCRECT),
                  static_cast<int>(c.Lines.size()) * h);
        int widest = 0;
        for (const std::string& line : c.Lines) widest = std::max(widest, Canvas.TextWidth(line));
        EXPECT_EQ(r.Right, widest);
        // The 3 extra pixels leave room for a glyph's overhang. They must stay fewer than one more
        // letter needs, or the text would break elsewhere than in the measuring call above.
        const auto broken = Drawn(c.Text, Rect(2, 1, 2 + width + 3, H), CaptionFormat | DT_EDITCONTROL);
        Clear();
        // Line i starts at y = 1 + i * h, so the lines have to follow each other without a gap.
        for (std::size_t i = 0; i < c.Lines.size(); ++i) Canvas.TextOut(2, 1 + static_cast<int>(i) * h, c.Lines[i]);
        EXPECT_TRUE(broken == Snapshot()) << "the lines drawn differ from the expected ones";
    }
    TRect narrow = Rect(0, 0, 1, 0);
    EXPECT_EQ(Canvas.DrawText("abc", narrow, CaptionFormat | DT_EDITCONTROL | DT_CALCRECT), 3 * h)
        << "a grapheme a line where not even one fits";
}

TEST_F(DrawTextTest, EmptyTextHasNoLines) {
    // Right and Bottom start at 50 and 60 and must fall back to Left and Top, leaving an empty
    // rectangle.
    TRect r = Rect(3, 4, 50, 60);
    EXPECT_EQ(Canvas.DrawText("", r, CaptionFormat | DT_CALCRECT), 0);
    EXPECT_EQ(r, Rect(3, 4, 3, 4));
}

TEST_F(DrawTextTest, TabsExpandToStopsOfEightAverageCharacters) {
    // With an average width of 6 the stops are at 48, 96 and so on, counted from the line's start
    // and not from the tab.
    const int stop = 8 * Metrics().AveCharWidth;
    // If "ab" reached the first stop, its tab would go on to the second and the widths below would
    // be wrong.
    ASSERT_LT(Canvas.TextWidth("ab"), stop);
    struct Case {
        const char* Text;
        int Width;
    };
    // A tab moves to the next stop beyond the current position, so two tabs after "ab" end at 2 *
    // stop. A tab at the end of the text still counts towards the width.
    const Case cases[] = {
        {"ab\tc", stop + Canvas.TextWidth("c")},
        {"\tc", stop + Canvas.TextWidth("c")},
        {"ab\t\tc", 2 * stop + Canvas.TextWidth("c")},
        {"ab\t", stop},
    };
    for (const Case& c : cases) {
        TRect r = Rect(0, 0, 1000, 0);
        Canvas.DrawText(c.Text, r, DT_EXPANDTABS | DT_CALCRECT);
        EXPECT_EQ(r.Right, c.Width) << c.Text;
    }
}

// --- Drawing ----------------------------------------------------------------------

TEST_F(DrawTextTest, WrappedLinesDrawLikeSeparateLines) {
    // A little wider than "one two", so no glyph's overhang is clipped.
    const TRect rect = Rect(4, 2, 4 + Canvas.TextWidth("one two") + 3, H);
    // The whole text must not fit, or nothing would wrap.
    ASSERT_LT(rect.Width(), Canvas.TextWidth("one two three"));
    const auto wrapped = Drawn("one two three", rect, CaptionFormat);
    Clear();
    Canvas.TextOut(4, 2, "one two");
    Canvas.TextOut(4, 2 + LineHeight(), "three");
    EXPECT_TRUE(wrapped == Snapshot());
    // Two blank surfaces would also be equal, so this makes sure that the second line has ink.
    EXPECT_TRUE(InkIn(Rect(4, 2 + LineHeight(), W, 2 + 2 * LineHeight())));
}

// --- Line breaks between ideographs ---------------------------------------------

// A word-wrapped text breaks as a Japanese system breaks it: between
// ideographs and kana and before or after them, by the text engine's
// Unicode rules, which keep closing brackets, small kana and the long
// sound mark off a line's start and an opening bracket off its end; a
// Latin word stays whole, as without ideographs.
TEST_F(DrawTextTest, JapaneseTextBreaksBetweenCharactersByTheUnicodeRules) {
    // The font has to be in place before the next lines run, since c, the widths in the cases and
    // the line height are all measured with it.
    Canvas.Font()->SetName("ＭＳ ゴシック");
    Canvas.Font()->SetCharset(SHIFTJIS_CHARSET);
    Canvas.Font()->SetHeight(-12);
    const int c = Canvas.TextWidth("日");
    // The cases count in characters, so 3 * c must hold exactly three of them.
    ASSERT_EQ(Canvas.TextWidth("日本語"), 3 * c) << "a font of square ideographs";
    struct Case {
        const char* Text;
        int Width;
        std::vector<std::string> Lines;
    };
    // In "あいうー" three characters would fit in 3 * c, but the fourth may not start a line, so う
    // moves down with it and the first line is only 2 * c wide. In "ab日cdef" the letter c would
    // still fit, yet the whole word goes to the next line.
    const Case cases[] = {
        {"日本語のテキスト", 3 * c, {"日本語", "のテキ", "スト"}},
        // は」 stays together, so the second line ends before it.
        {"「こんにちは」です", 3 * c, {"「こん", "にち", "は」で", "す"}},
        {"あいうァ", 3 * c, {"あい", "うァ"}},             // small kana
        {"あいうー", 3 * c, {"あい", "うー"}},             // the long sound mark
        {"あい「う", 3 * c, {"あい", "「う"}},             // an opening bracket
        {"あいう、えお。", 3 * c, {"あい", "う、え", "お。"}},
        {"ab日cdef", Canvas.TextWidth("ab日c"), {"ab日", "cdef"}},  // the Latin word stays whole
        {"one 日本", Canvas.TextWidth("one 日"), {"one 日", "本"}},
        {"日本語 English words", Canvas.TextWidth("日本語 Eng"), {"日本語", "English", "words"}},
        {"日本語", 1, {"日", "本", "語"}},                 // each character its own line when nothing fits
    };
    const int h = LineHeight();
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.Text) + " in " + std::to_string(k.Width));
        // Top and Bottom are equal, so the given rectangle has no height and the text alone
        // decides the result.
        TRect r = Rect(2, 1, 2 + k.Width, 1);
        const int height = Canvas.DrawText(k.Text, r, CaptionFormat | DT_CALCRECT);
        int width = 0;
        for (const std::string& line : k.Lines) width = std::max(width, Canvas.TextWidth(line));
        EXPECT_EQ(height, static_cast<int>(k.Lines.size()) * h);
        EXPECT_EQ(r.Right - r.Left, width);
        // Drawn, the lines are the expected ones, pixel for pixel (where
        // the rectangle clips none of them).
        if (k.Width < width) continue;
        const auto wrapped = Drawn(k.Text, Rect(2, 1, 2 + k.Width, H), CaptionFormat);
        Clear();
        for (std::size_t i = 0; i < k.Lines.size(); ++i) Canvas.TextOut(2, 1 + static_cast<int>(i) * h, k.Lines[i]);
        EXPECT_TRUE(wrapped == Snapshot()) << "the lines drawn differ from the expected ones";
    }
}

TEST_F(DrawTextTest, TextsWithoutIdeographsBreakOnlyAtSpaces) {
    // Unicode would allow a break after the hyphen and before the dash;
    // a word-wrapped text keeps breaking only at spaces, as ever.
    for (const char* text : {"well-known", "a\xE2\x80\x94" "b", "x/y:z", "caf\xC3\xA9-cr\xC3\xA8me"}) {
        // One pixel is narrower than these texts, so a break allowed anywhere would be taken and
        // would show as a second line.
        TRect r = Rect(0, 0, 1, 0);
        EXPECT_EQ(Canvas.DrawText(text, r, CaptionFormat | DT_CALCRECT), LineHeight()) << text;
        EXPECT_EQ(r.Right, Canvas.TextWidth(text)) << text;
    }
}

TEST_F(DrawTextTest, DrawsInTheFontColourOverTheBrush) {
    Canvas.Font()->SetColor(clRed);
    // The solid brush fills the text's cell with yellow, so a pixel there is yellow, red or a
    // blend of the two.
    Canvas.Brush()->SetStyle(TBrushStyle::bsSolid);
    Canvas.Brush()->SetColor(clYellow);
    // Wider and taller than the text, to show that the background fills the text's cell and not
    // the rectangle.
    TRect r = Rect(10, 10, 200, 40);
    EXPECT_EQ(Canvas.DrawText("Hello", r, DT_SINGLELINE), LineHeight());
    const TRect band = Rect(10, 10, 10 + Canvas.TextWidth("Hello"), 10 + LineHeight());
    int darkest = 255;
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
            const TColor p = Surface.Pixel(x, y);
            if (!band.Contains({x, y})) {
                ASSERT_EQ(p, clWhite) << "outside the text's cell at " << x << "," << y;
                continue;
            }
            // Between yellow (0x00FFFF) and red (0x0000FF): red full, blue none.
            ASSERT_EQ(p & 0xFF00FFu, 0x0000FFu) << "at " << x << "," << y;
            // Green is the one channel that changes: 255 on bare yellow, 0 where red covers the
            // pixel fully. The minimum therefore tells how strongly the text was drawn.
            darkest = std::min(darkest, static_cast<int>((p >> 8) & 0xFF));
        }
    }
    // A cell of plain yellow would pass the loop above, so this is what proves that there are
    // letters in it.
    EXPECT_LT(darkest, 100) << "the text is drawn";
}

TEST_F(DrawTextTest, PrefixUnderlinesTheCharacterAfterTheAmpersand) {
    struct Case {
        const char* Prefixed;
        const char* Plain;
        std::size_t Underlined;  // byte offset in Plain
    };
    // The offsets count bytes: the last text has two characters of 3 bytes and a bracket before
    // the D, which gives 3 + 3 + 1 = 7.
    const Case cases[] = {
        {"&PickChar1", "PickChar1", 0},
        {"Pick&Char", "PickChar", 4},
        {"\xE6\x9B\x9C\xE6\x97\xA5(&D)", "\xE6\x9B\x9C\xE6\x97\xA5(D)", 7},
    };
    const TRect rect = Rect(6, 4, 200, 40);
    TTextEngine& engine = TTextEngine::Instance();
    for (const Case& c : cases) {
        // Both drawings use the same layout and differ only in the prefix, so the pixels that
        // differ are the underline.
        const auto prefixed = Drawn(c.Prefixed, rect, CaptionFormat);
        const auto plain = Drawn(c.Plain, rect, CaptionFormat | DT_NOPREFIX);
        // The character's place in the line, kerning with its neighbours included.
        const auto [x0, x1] = engine.CharSpan(*engine.Run(engine.FaceOf(Canvas.Font()->FaceRequest()), c.Plain), c.Underlined);
        // An empty span would leave no column where an underline is allowed.
        ASSERT_LT(x0, x1) << c.Prefixed;
        int rows = 0;
        for (int y = 0; y < H; ++y) {
            int differing = 0;
            for (int x = 0; x < W; ++x) {
                const std::size_t i = static_cast<std::size_t>(y * W + x);
                if (prefixed[i] == plain[i]) continue;
                ++differing;
                EXPECT_EQ(prefixed[i], clBlack) << c.Prefixed << ": underline pixel at " << x << "," << y;
                // The span counts from the line's start, so rect.Left is added; x1 is the first
                // column after the character.
                EXPECT_TRUE(x >= rect.Left + x0 && x < rect.Left + x1)
                    << c.Prefixed << ": underline beside the character at " << x << "," << y;
            }
            if (differing == 0) continue;
            // Each differing pixel lies within the span, so a count equal to its width means a row
            // without gaps. This needs an underlined character without ink below the baseline, as
            // a black glyph pixel there would be equal in both drawings.
            EXPECT_EQ(differing, x1 - x0) << c.Prefixed << ": a full row under the character at y=" << y;
            EXPECT_GE(y, rect.Top + Metrics().Ascent) << c.Prefixed << ": below the baseline";
            EXPECT_LT(y, rect.Top + LineHeight()) << c.Prefixed << ": inside the line";
            ++rows;
        }
        // Rows without a difference are skipped above, so a missing underline shows up only here,
        // as a count of 0.
        EXPECT_EQ(rows, Metrics().UnderlineThickness) << c.Prefixed;
    }
}

TEST_F(DrawTextTest, PrefixCharactersDrawAsTheirPlainEquivalents) {
    struct Case {
        const char* Prefixed;
        const char* Plain;  // drawn with DT_NOPREFIX
    };
    // Ampersands are read in pairs from the left, each pair giving one: "&&&&" draws "&&". A
    // single one at the end has no character to mark and vanishes.
    const Case cases[] = {
        {"R&&D", "R&D"},
        {"ab&", "ab"},
        {"&&&&", "&&"},
        {"tail &&", "tail &"},
    };
    const TRect rect = Rect(2, 2, 200, 30);
    for (const Case& c : cases) {
        // Equal pictures also rule out an underline, for instance below the D of "R&&D".
        EXPECT_TRUE(Drawn(c.Prefixed, rect, DT_SINGLELINE) == Drawn(c.Plain, rect, DT_SINGLELINE | DT_NOPREFIX))
            << c.Prefixed;
    }
}

TEST_F(DrawTextTest, NoPrefixDrawsTheAmpersandAndNoUnderline) {
    const TRect rect = Rect(6, 4, 200, 40);
    const auto noPrefix = Drawn("R&D", rect, BoxFormat);
    const auto plain = Drawn("RD", rect, BoxFormat);
    // Both texts are centred, so they would differ by their position alone; the check of the
    // ampersand's own cell below settles it.
    EXPECT_FALSE(noPrefix == plain);
    Clear();
    TRect r = rect;
    Canvas.DrawText("R&D", r, BoxFormat);
    const int amp0 = Canvas.TextWidth("R");
    const int amp1 = Canvas.TextWidth("R&");
    // Repeats the centring DrawText has to do: the rectangle is 194 wide, so a text of 24 starts
    // at 6 + 170 / 2 = 91.
    const int left = rect.Left + (rect.Width() - Canvas.TextWidth("R&D")) / 2;
    const int top = rect.Top + (rect.Height() - LineHeight()) / 2;
    EXPECT_TRUE(InkIn(Rect(left + amp0, top, left + amp1, top + LineHeight()))) << "the '&' is drawn";
    // The row where an underline would begin, counted from the baseline. R, & and D have no ink
    // there, so it must be blank over the full width.
    const int underline = top + Metrics().Ascent + Metrics().UnderlineOffset;
    EXPECT_FALSE(InkIn(Rect(0, underline, W, underline + 1))) << "no underline row";
}

TEST_F(DrawTextTest, SingleLineTooWideIsCentredAndClippedAtBothEnds) {
    const char* text = "MMMMMMMMMMMMMMMM";
    const int width = Canvas.TextWidth(text);
    const TRect rect = Rect(90, 20, 90 + width / 2, 20 + LineHeight() + 6);
    // At least 21 pixels too many, so the text sticks out by 10 or more at either end.
    ASSERT_LT(rect.Width() + 20, width);

    Canvas.Brush()->SetStyle(TBrushStyle::bsSolid);
    Canvas.Brush()->SetColor(clYellow);
    const auto clipped = Drawn(text, rect, BoxFormat);
    // The same text unclipped where the centring puts it.
    Clear();
    // The difference is negative and int division rounds towards zero: for -81 the text starts 40
    // pixels left of the rectangle, not 41. DrawText has to round the same way, or the comparison
    // is off by a pixel.
    const int left = rect.Left + (rect.Width() - width) / 2;
    const int top = rect.Top + (rect.Height() - LineHeight()) / 2;
    Canvas.TextOut(left, top, text);
    const auto full = Snapshot();
    ASSERT_LT(left, rect.Left);
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
            const std::size_t i = static_cast<std::size_t>(y * W + x);
            // Inside the rectangle the clipped drawing must equal the full one; outside it the
            // surface must still be white.
            const TColor expected = rect.Contains({x, y}) ? full[i] : clWhite;
            ASSERT_EQ(clipped[i], expected) << "at " << x << "," << y;
        }
    }
    // The background reaches both edges of the rectangle and no further.
    EXPECT_NE(clipped[static_cast<std::size_t>(top * W + rect.Left)], clWhite);
    EXPECT_NE(clipped[static_cast<std::size_t>(top * W + rect.Right - 1)], clWhite);
}

TEST_F(DrawTextTest, AlignmentFlagsPlaceTheLineCell) {
    // With black text on solid yellow no pixel of the cell is white, so the cell can be checked
    // exactly, pixel by pixel.
    Canvas.Brush()->SetStyle(TBrushStyle::bsSolid);
    Canvas.Brush()->SetColor(clYellow);
    // The spare height is odd on purpose: 9 / 2 = 4 rows go above a vertically centred line and 5
    // below it. The width is the 140 used in the cases.
    const TRect rect = Rect(10, 10, 150, 10 + LineHeight() + 9);
    const int w = Canvas.TextWidth("Hi");
    const int h = LineHeight();
    struct Case {
        const char* What;
        unsigned Format;
        TRect Cell;
    };
    const Case cases[] = {
        {"left top", DT_SINGLELINE, Rect(10, 10, 10 + w, 10 + h)},
        {"centre", DT_SINGLELINE | DT_CENTER, Rect(10 + (140 - w) / 2, 10, 10 + (140 - w) / 2 + w, 10 + h)},
        {"right", DT_SINGLELINE | DT_RIGHT, Rect(150 - w, 10, 150, 10 + h)},
        {"vcentre", DT_SINGLELINE | DT_VCENTER, Rect(10, 10 + 9 / 2, 10 + w, 10 + 9 / 2 + h)},
        {"bottom", DT_SINGLELINE | DT_BOTTOM, Rect(10, rect.Bottom - h, 10 + w, rect.Bottom)},
        {"vcentre needs single line", DT_VCENTER, Rect(10, 10, 10 + w, 10 + h)},
        {"right, several lines", DT_RIGHT, Rect(150 - w, 10, 150, 10 + h)},
    };
    for (const Case& c : cases) {
        Drawn("Hi", rect, c.Format);
        for (int y = 0; y < H; ++y) {
            for (int x = 0; x < W; ++x) {
                const bool inCell = c.Cell.Contains({x, y});
                // Compares both ways: a pixel missing inside the cell fails as one painted outside
                // it does.
                ASSERT_EQ(Surface.Pixel(x, y) != clWhite, inCell) << c.What << " at " << x << "," << y;
            }
        }
    }
}

TEST_F(DrawTextTest, OutputStaysInsideTheDeviceContextClip) {
    // The origin and the clip are both in surface coordinates; from here on the canvas's (0, 0) is
    // the surface's (50, 10).
    TDeviceContext child(&Surface, {50, 10}, Rect(50, 10, 70, 30));
    Canvas.SetHandle(&child);
    Canvas.Brush()->SetStyle(TBrushStyle::bsSolid);
    Canvas.Brush()->SetColor(clYellow);
    // On the surface this is (20, 5) to (150, 50), so it reaches past the clip on all four sides.
    TRect r = Rect(-30, -5, 100, 40);
    Canvas.DrawText("Wide wide wide wide text", r, CaptionFormat);
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
            if (!Rect(50, 10, 70, 30).Contains({x, y})) {
                ASSERT_EQ(Surface.Pixel(x, y), clWhite) << x << "," << y;
            }
        }
    }
    // An empty drawing would pass the loop, so some ink inside the clip is required.
    EXPECT_TRUE(InkIn(Rect(50, 10, 70, 30)));
}

TEST_F(DrawTextTest, HostileTextDoesNotBreakTheLayout) {
    // The first text is given its length because a plain literal would end at the zero byte. The
    // others include bytes that are not UTF-8, a character cut short, nothing but prefixes, line
    // ends or tabs, and 5000 letters without a space.
    const std::string cases[] = {
        std::string("a\0b", 3), "\xFF\xFE\x80", "\xE3\x81", "&", "&&&", "\r\n\r\n", "\t\t\t", std::string(5000, 'x'),
        "\xE2\x80\xA8" "after a line separator",
    };
    for (const std::string& text : cases) {
        TRect r = Rect(0, 0, 50, 50);
        const int h = Canvas.DrawText(text, r, CaptionFormat | DT_CALCRECT);
        // No exact height is expected; the test is that these calls return and that the height is
        // not negative.
        EXPECT_GE(h, 0);
        TRect d = Rect(0, 0, 50, 50);
        Canvas.DrawText(text, d, CaptionFormat);
        Canvas.DrawText(text, d, BoxFormat);
        Canvas.TextOut(0, 0, text);
    }
    // Rectangles and positions at the ends of int.
    for (TRect r : {Rect(INT_MIN, INT_MIN, INT_MAX, INT_MAX), Rect(INT_MAX - 5, 0, INT_MAX, 10),
                    Rect(INT_MAX, INT_MAX, INT_MIN, INT_MIN)}) {
        // The first rectangle is 4294967295 wide, more than an int holds, and the last one is
        // reversed. Nothing is compared here: the calls only have to get through each format.
        for (unsigned format : {BoxFormat, CaptionFormat, DT_RIGHT | DT_BOTTOM | DT_SINGLELINE, CaptionFormat | DT_CALCRECT}) {
            TRect copy = r;
            Canvas.DrawText("Some text & more", copy, format);
        }
    }
    // Only 3 pixels are left before INT_MAX, so the start plus the text's width no longer fits an
    // int.
    Canvas.TextOut(INT_MAX - 3, INT_MAX - 3, "edge");
    Canvas.TextOut(INT_MIN, INT_MIN, "edge");
}

}  // namespace
}  // namespace pickchar
