// Pixels that the canvas's lines, fills, 3-D frames and focus outlines
// leave on a small surface.

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/graphics/Graphics.h"
#include "platform/graphics/Surface.h"
#include "platform/graphics/TextEngine.h"

namespace pickchar {
namespace {

// Pads to six digits, so colours print in failures as they are written in the tests. Red sits in
// the lowest byte: clRed comes out as 0000FF and clYellow as 00FFFF.
std::string Hex(TColor c) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%06X", c);
    return buf;
}

// A pixel counts as drawn when it differs from this colour. Something drawn in exactly this colour
// would go unnoticed, so a new test has to pick other colours.
constexpr TColor Paper = 0x204060;  // a colour that no drawing below uses

// The order of the members matters. Surface comes first because the initialiser of Dc takes its
// address and its bounds, and Canvas comes last, so it is destroyed while the context and the
// surface it was attached to still exist.
class CanvasTest : public ::testing::Test {
protected:
    // The default arguments let TEST_F build the fixture without parameters, while a derived
    // fixture can still ask for another size.
    explicit CanvasTest(int width = 32, int height = 24) : Surface(width, height) {}
    // Fills the surface directly and not through Canvas, so the background does not depend on a
    // brush. A test may call it again to wipe the picture between cases. It sets no pen or brush,
    // so a test chooses those itself.
    void SetUp() override {
        Surface.FillRect(Surface.Bounds(), Surface.Bounds(), Paper);
        Canvas.SetHandle(&Dc);
    }

    // Pixels go in row by row, so the one at (x, y) lands at index y * Width + x. The focus
    // outline test computes that index itself and depends on this order.
    std::vector<TColor> Snapshot() const {
        std::vector<TColor> pixels;
        for (int y = 0; y < Surface.Height(); ++y) {
            for (int x = 0; x < Surface.Width(); ++x) pixels.push_back(Surface.Pixel(x, y));
        }
        return pixels;
    }
    // Points of the surface whose colour is not Paper.
    std::set<std::pair<int, int>> Painted() const {
        std::set<std::pair<int, int>> points;
        for (int y = 0; y < Surface.Height(); ++y) {
            for (int x = 0; x < Surface.Width(); ++x) {
                if (Surface.Pixel(x, y) != Paper) points.emplace(x, y);
            }
        }
        return points;
    }

    TSurface Surface;
    TDeviceContext Dc{&Surface, {0, 0}, Surface.Bounds()};
    TCanvas Canvas;
};

// A set iterates in sorted order, by x and then by y, so two equal sets give the same string
// however their points were added. Comparing strings makes a failure print the points, for example
// (1,1)(2,1).
std::string Show(const std::set<std::pair<int, int>>& points) {
    std::string s;
    for (auto [x, y] : points) s += "(" + std::to_string(x) + "," + std::to_string(y) + ")";
    return s;
}

// --- Lines ----------------------------------------------------------------------

TEST_F(CanvasTest, PolylineCoversEachStartPixelButNotTheLastPoint) {
    // Pixels holds the exact set expected on the surface. The row that starts with "off" leaves it
    // empty, because its result is compared in another way in the loop.
    struct Case {
        const char* What;
        std::vector<TPoint> Points;
        std::set<std::pair<int, int>> Pixels;
    };
    // In "right then down" the first segment paints x 2 to 5 on row 2. The corner (6,2) comes from
    // the second segment as its start, and (6,5) stays bare. In "shallow" y is x / 3 rounded to
    // the nearest row: x = 2 gives 0.67 and so row 1, x = 5 gives 1.67 and so row 2. The diagonal
    // across the int range has a length that does not fit in an int, yet it must still pass
    // exactly through (0,0) and end at row 23, the last of the surface.
    const Case cases[] = {
        {"right then down", {{2, 2}, {6, 2}, {6, 5}},
         {{2, 2}, {3, 2}, {4, 2}, {5, 2}, {6, 2}, {6, 3}, {6, 4}}},
        {"left then up", {{6, 5}, {2, 5}, {2, 2}}, {{6, 5}, {5, 5}, {4, 5}, {3, 5}, {2, 5}, {2, 4}, {2, 3}}},
        {"diagonal", {{1, 1}, {5, 5}}, {{1, 1}, {2, 2}, {3, 3}, {4, 4}}},
        {"one pixel long", {{7, 7}, {8, 7}}, {{7, 7}}},
        {"zero length", {{7, 7}, {7, 7}}, {}},
        {"single point", {{7, 7}}, {}},
        {"off the surface on both ends", {{-100, 3}, {100000, 3}}, {}},  // checked below by row
        {"diagonal from the ends of int", {{INT_MIN, INT_MIN}, {INT_MAX, INT_MAX}},
         {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}, {7, 7}, {8, 8}, {9, 9}, {10, 10}, {11, 11},
          {12, 12}, {13, 13}, {14, 14}, {15, 15}, {16, 16}, {17, 17}, {18, 18}, {19, 19}, {20, 20}, {21, 21},
          {22, 22}, {23, 23}}},
        {"shallow", {{0, 0}, {6, 2}}, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 1}, {5, 2}}},
    };
    for (const Case& c : cases) {
        // Repaints the background, or the pixels of the previous case would show up in Painted().
        SetUp();
        Canvas.Pen()->SetColor(clBlack);
        Canvas.Polyline(std::span<const TPoint>(c.Points));
        // Both ends lie outside, so clipping must leave the whole of row 3, 32 pixels. The loop
        // proves that the row is full, and the count of 32 then proves that nothing else was
        // painted.
        if (std::string(c.What).starts_with("off")) {
            for (int x = 0; x < Surface.Width(); ++x) EXPECT_EQ(Surface.Pixel(x, 3), clBlack) << c.What << " x=" << x;
            EXPECT_EQ(Painted().size(), static_cast<std::size_t>(Surface.Width())) << c.What;
            continue;
        }
        EXPECT_EQ(Show(Painted()), Show(c.Pixels)) << c.What;
    }
}

TEST_F(CanvasTest, LineToStopsBeforeItsEndAndMovesThePen) {
    Canvas.Pen()->SetColor(clRed);
    Canvas.MoveTo(1, 1);
    // Paints x 1 to 3 and leaves (4,1) bare. The next call paints that corner, which it can do
    // only if this one moved the pen position to its end.
    Canvas.LineTo(4, 1);
    Canvas.LineTo(4, 3);
    EXPECT_EQ(Show(Painted()), Show({{1, 1}, {2, 1}, {3, 1}, {4, 1}, {4, 2}}));
    EXPECT_EQ(Surface.Pixel(1, 1), clRed);
}

TEST_F(CanvasTest, WidePenDrawsSquaresCentredOnThePixels) {
    Canvas.Pen()->SetWidth(3);
    // The centres run from x = 2 to 5, as the end (6,5) is left out. A square of 3 x 3 around each
    // of them reaches one pixel further on every side: x 1 to 6 and y 4 to 6, the bounds of the
    // loops below.
    Canvas.Polyline({{2, 5}, {6, 5}});
    std::set<std::pair<int, int>> expected;
    for (int y = 4; y < 7; ++y) {
        for (int x = 1; x < 7; ++x) expected.emplace(x, y);
    }
    EXPECT_EQ(Show(Painted()), Show(expected));
    // An absurd width or a line across the whole int range still ends quickly.
    Canvas.Pen()->SetWidth(INT_MAX);
    Canvas.Polyline({{INT_MIN, 0}, {INT_MAX, 7}, {3, INT_MIN}});
    EXPECT_FALSE(Painted().empty());
}

// The dotted line covers x 0 to 11 in a pattern of three pixels on and three off: 0 to 2 and 6 to
// 8 are painted, 3 to 5 and 9 to 11 stay bare. The clear pen runs first, on an untouched surface,
// so an empty set is proof that it left nothing.
TEST_F(CanvasTest, ClearPenDrawsNothingAndDottedPenLeavesGaps) {
    Canvas.Pen()->SetStyle(TPenStyle::psClear);
    Canvas.Polyline({{0, 0}, {20, 0}});
    EXPECT_TRUE(Painted().empty());
    Canvas.Pen()->SetStyle(TPenStyle::psDot);
    Canvas.Polyline({{0, 0}, {12, 0}});
    EXPECT_EQ(Show(Painted()), Show({{0, 0}, {1, 0}, {2, 0}, {6, 0}, {7, 0}, {8, 0}}));
}

// --- Device contexts ------------------------------------------------------------

TEST_F(CanvasTest, DrawsTranslatedToTheOriginAndClipped) {
    // The second argument is where canvas point (0,0) falls on the surface, and the rectangle is
    // the clip in surface coordinates. The canvas can therefore reach x 0 to 9 and y 0 to 6 in its
    // own coordinates.
    TDeviceContext child(&Surface, {10, 5}, Rect(10, 5, 20, 12));
    Canvas.SetHandle(&child);
    Canvas.Brush()->SetColor(clRed);
    // Moved by (10,5) this becomes (5,0) to (14,8) on the surface. The clip cuts it to x 10 to 13
    // and y 5 to 7.
    Canvas.FillRect(Rect(-5, -5, 4, 3));  // partly outside the child
    Canvas.Pen()->SetColor(clBlue);
    // Canvas row 6 is surface row 11, the last one inside the clip. The line asks for 100 pixels
    // and gets the ten the clip is wide.
    Canvas.Polyline({{0, 6}, {100, 6}});
    std::set<std::pair<int, int>> expected;
    for (int y = 5; y < 8; ++y) {
        for (int x = 10; x < 14; ++x) expected.emplace(x, y);
    }
    for (int x = 10; x < 20; ++x) expected.emplace(x, 11);
    EXPECT_EQ(Show(Painted()), Show(expected));
    EXPECT_EQ(Canvas.Pixels(0, 0), clRed) << "Pixels reads in canvas coordinates";
    EXPECT_EQ(Canvas.Pixels(5, 6), clBlue);
    EXPECT_EQ(Canvas.Pixels(-1, 0), CLR_INVALID) << "outside the clip";
    // Canvas x = 10 is surface x = 20, the right edge of the clip. That edge is exclusive, so the
    // point is already outside although the surface goes on to x = 31.
    EXPECT_EQ(Canvas.Pixels(10, 0), CLR_INVALID);
}

TEST_F(CanvasTest, FillRectUsesTheBrushAndNothingWhenClear) {
    Canvas.Brush()->SetColor(clBtnFace);
    // Right and bottom are exclusive, so this rectangle is two pixels wide and one high.
    Canvas.FillRect(Rect(1, 1, 3, 2));
    EXPECT_EQ(Show(Painted()), Show({{1, 1}, {2, 1}}));
    EXPECT_EQ(Surface.Pixel(1, 1), 0xC0C0C0u) << "system colours resolve";
    Canvas.Brush()->SetColor(clRed);
    Canvas.Brush()->SetStyle(TBrushStyle::bsClear);
    Canvas.FillRect(Rect(0, 0, 10, 10));
    // Still the two pixels of the first fill. A clear brush adds nothing, whatever colour it
    // carries.
    EXPECT_EQ(Painted().size(), 2u);
    Canvas.Brush()->SetStyle(TBrushStyle::bsSolid);
    Canvas.FillRect(Rect(5, 5, 2, 2));  // inverted: empty
    EXPECT_EQ(Painted().size(), 2u);
}

// The screen context serves for measuring text only. The drawing calls must return normally
// without a surface to draw on, and reading a pixel back gives CLR_INVALID. DrawText still reports
// the height of the line, which callers need for layout.
TEST(ScreenContextTest, MeasuresButDoesNotDraw) {
    TCanvas canvas;
    HDC screen = GetDC(nullptr);
    ASSERT_NE(screen, nullptr);
    canvas.SetHandle(screen);
    EXPECT_GT(canvas.TextWidth("Yes"), 0);
    EXPECT_GT(canvas.TextHeight("Yes"), 0);
    canvas.FillRect(Rect(0, 0, 10, 10));
    canvas.Polyline({{0, 0}, {10, 10}});
    canvas.TextOut(0, 0, "Yes");
    canvas.DrawFocusRect(Rect(0, 0, 10, 10));
    TRect r = Rect(0, 0, 100, 100);
    EXPECT_EQ(canvas.DrawText("Yes", r, DT_SINGLELINE), canvas.TextHeight("Yes"));
    EXPECT_EQ(canvas.Pixels(0, 0), CLR_INVALID);
    // Detach the canvas before the context is released, so that it does not keep a handle that has
    // been given back.
    canvas.SetHandle(nullptr);
    ReleaseDC(nullptr, screen);
}

// --- 3-D frame ------------------------------------------------------------------

// The sunken box border of the pick box: Frame3D with width 2, then the two
// inner lines drawn over its second ring.
TEST_F(CanvasTest, Frame3DWithInnerLinesGivesTheTwoBevelRings) {
    // With exclusive right and bottom edges the box covers columns 3 to 22 and rows 2 to 18. The
    // corner coordinates at the end of the test follow from this.
    const TRect box = Rect(3, 2, 23, 19);
    const TColor fill = 0xFFFFFF;
    Canvas.Brush()->SetColor(fill);
    Canvas.FillRect(box);
    // Frame3D shrinks the rectangle it is given, so it works on a copy and box stays as the
    // reference for the expected picture.
    TRect interior = box;
    Frame3D(Canvas, interior, clBtnShadow, clBtnHighlight, 2);
    EXPECT_EQ(interior, Rect(box.Left + 2, box.Top + 2, box.Right - 2, box.Bottom - 2));
    // The inner lines below are drawn without setting a width. With a wider pen they would spill
    // over the outer ring and the interior.
    EXPECT_EQ(Canvas.Pen()->Width(), 1);
    // Gives l = 5, t = 4, r = 21 and b = 17. The second ring lies one pixel outside this rectangle
    // on the left and top, and on r and b themselves on the right and bottom, because those edges
    // are exclusive.
    const auto [l, t, r, b] = interior;
    Canvas.Pen()->SetStyle(TPenStyle::psSolid);
    Canvas.Pen()->SetColor(cl3DDkShadow);
    // Runs up the left column from (4,17) and along the top row to (20,3). The end (21,3) is left
    // for the next line. The start (4,17) turns black here for a moment.
    Canvas.Polyline({{l - 1, b}, {l - 1, t - 1}, {r, t - 1}});
    Canvas.Pen()->SetColor(clBtnFace);
    // Must follow the dark line, because it paints over that line's start at (4,17). It goes down
    // column 21 and back along row 17 to x = 4. The end l - 2 = 3 is itself not painted, so the
    // outer ring keeps its left column.
    Canvas.Polyline({{r, t - 1}, {r, b}, {l - 2, b}});

    // Ring n (0 outer, 1 second) is the border of box shrunk by n. Top row
    // and left column take the ring's top colour; the bottom row, the right
    // column and the ring's top-right and bottom-left corners its bottom colour.
    const TColor ringTop[] = {0x808080, 0x000000};
    const TColor ringBottom[] = {0xFFFFFF, 0xC0C0C0};
    // Works out the colour of a pixel from the bevel rule alone, without the canvas. It tries the
    // outer ring, then the second one, and a pixel of the box on neither has the fill colour.
    auto expected = [&](int x, int y) -> TColor {
        if (!box.Contains({x, y})) return Paper;
        for (int n = 0; n < 2; ++n) {
            // The edges are inclusive here, hence the extra -1. Ring 0 has L = 3, T = 2, R = 22, B
            // = 18, and ring 1 has 4, 3, 21, 17.
            const int L = box.Left + n, T = box.Top + n, R = box.Right - 1 - n, B = box.Bottom - 1 - n;
            if (x < L || x > R || y < T || y > B) continue;
            if (x != L && x != R && y != T && y != B) continue;
            // Testing the right and bottom sides first decides the two mixed corners. (22,2) is on
            // the top row as well as in the right column and so gets the bottom colour.
            const bool bottomSide = x == R || y == B;
            return bottomSide ? ringBottom[n] : ringTop[n];
        }
        return fill;
    };
    // Collects the wrong pixels in one string, so a broken bevel gives a single failure that shows
    // its pattern.
    std::string errors;
    for (int y = 0; y < Surface.Height(); ++y) {
        for (int x = 0; x < Surface.Width(); ++x) {
            if (Surface.Pixel(x, y) != expected(x, y)) {
                errors += "(" + std::to_string(x) + "," + std::to_string(y) + ") " + Hex(Surface.Pixel(x, y)) +
                          " expected " + Hex(expected(x, y)) + "\n";
            }
        }
    }
    EXPECT_EQ(errors, "");
    // The corners named in the bevel table, spelled out.
    EXPECT_EQ(Surface.Pixel(3, 2), 0x808080u);    // outer top-left
    EXPECT_EQ(Surface.Pixel(22, 2), 0xFFFFFFu);   // outer top-right
    EXPECT_EQ(Surface.Pixel(3, 18), 0xFFFFFFu);   // outer bottom-left
    EXPECT_EQ(Surface.Pixel(4, 3), 0x000000u);    // second top-left
    EXPECT_EQ(Surface.Pixel(21, 3), 0xC0C0C0u);   // second top-right
    EXPECT_EQ(Surface.Pixel(4, 17), 0xC0C0C0u);   // second bottom-left
    EXPECT_EQ(Surface.Pixel(21, 17), 0xC0C0C0u);  // second bottom-right
}

// The width of this rectangle does not fit in an int, and its sides are far too long to walk pixel
// by pixel. Frame3D has to cut each side to the surface and still shrink the rectangle without
// overflow.
TEST_F(CanvasTest, Frame3DOfAHugeRectangleEndsAtTheSurface) {
    TRect r = Rect(INT_MIN, INT_MIN, INT_MAX, INT_MAX);
    Frame3D(Canvas, r, clBlack, clWhite, 3);
    EXPECT_TRUE(Painted().empty()) << "all rings lie outside the surface";
    EXPECT_EQ(r.Left, INT_MIN + 3);
    EXPECT_EQ(r.Right, INT_MAX - 3) << "shrunk by the width on every side";
}

TEST_F(CanvasTest, Frame3DOfWidthOneDrawsOneRing) {
    TRect r = Rect(1, 1, 5, 4);
    Frame3D(Canvas, r, clBlack, clWhite, 1);
    EXPECT_EQ(r, Rect(2, 2, 4, 3));
    // The ring is 4 pixels wide and 3 high, so it has 2 * (4 + 3) - 4 = 10 pixels: 4 in the top
    // colour and 6 in the bottom one, which also owns both mixed corners. The count at the end
    // shows that the interior, (2,2) and (3,2), was left alone.
    const std::set<std::pair<int, int>> top = {{1, 1}, {2, 1}, {3, 1}, {1, 2}};
    const std::set<std::pair<int, int>> bottom = {{4, 1}, {4, 2}, {4, 3}, {3, 3}, {2, 3}, {1, 3}};
    for (auto [x, y] : top) EXPECT_EQ(Surface.Pixel(x, y), clBlack) << x << "," << y;
    for (auto [x, y] : bottom) EXPECT_EQ(Surface.Pixel(x, y), clWhite) << x << "," << y;
    EXPECT_EQ(Painted().size(), top.size() + bottom.size());
}

// --- Focus outline --------------------------------------------------------------

class FocusRectTest : public CanvasTest {
protected:
    // A picture in which every pixel differs, so a wrong XOR shows.
    void SetUp() override {
        // The base version comes first. It attaches the canvas, and the background it paints is
        // then overwritten here.
        CanvasTest::SetUp();
        for (int y = 0; y < Surface.Height(); ++y) {
            for (int x = 0; x < Surface.Width(); ++x) {
                // The x part is at most 31 * 0x701 = 55583, less than one step of y, 0x30500 =
                // 197888. No two pixels can therefore share a colour.
                Surface.SetPixel(x, y, static_cast<TColor>(x * 0x000701 + y * 0x030500));
            }
        }
    }
};

TEST_F(FocusRectTest, InvertsEveryOtherOutlinePixelAndRestoresOnTheSecondCall) {
    struct Case {
        TRect R;
    };
    // Besides an ordinary rectangle: one row, one column, a single pixel, and one whose four sides
    // lie off the surface. In the thin ones two sides coincide, and inverting a shared pixel twice
    // would cancel the dot. For the last one the picture must not change at all.
    const Case cases[] = {{Rect(3, 4, 13, 10)}, {Rect(2, 2, 9, 3)}, {Rect(5, 1, 6, 8)}, {Rect(0, 0, 1, 1)},
                          {Rect(-3, -3, 40, 40)}};
    const TColor brush = 0x00FF00;
    Canvas.Brush()->SetColor(brush);
    for (const Case& c : cases) {
        const std::string what = "(" + std::to_string(c.R.Left) + "," + std::to_string(c.R.Top) + "," +
                                 std::to_string(c.R.Right) + "," + std::to_string(c.R.Bottom) + ")";
        const auto before = Snapshot();
        Canvas.DrawFocusRect(c.R);
        const auto after = Snapshot();
        for (int y = 0; y < Surface.Height(); ++y) {
            for (int x = 0; x < Surface.Width(); ++x) {
                const std::size_t i = static_cast<std::size_t>(y * Surface.Width() + x);
                const bool onOutline = c.R.Contains({x, y}) && (x == c.R.Left || x == c.R.Right - 1 ||
                                                                y == c.R.Top || y == c.R.Bottom - 1);
                // The dots are counted from the rectangle's own top-left corner, not from the
                // surface. For (3,4) to (13,10), (3,4) is a dot, (12,4) is not because 9 + 0 is
                // odd, and (12,9) is one because 9 + 5 is even.
                const bool dot = onOutline && ((x - c.R.Left) + (y - c.R.Top)) % 2 == 0;
                EXPECT_EQ(Hex(after[i]), Hex(dot ? before[i] ^ brush : before[i])) << what << " at " << x << "," << y;
            }
        }
        // XOR with the same brush undoes itself. That is how a control takes its outline away
        // without repainting, as long as the brush and the rectangle are the same in both calls.
        Canvas.DrawFocusRect(c.R);
        EXPECT_EQ(Snapshot(), before) << what << " not restored";
    }
}

TEST_F(CanvasTest, FocusRectUnderABrushOfTheBackgroundGivesBlackDots) {
    Canvas.Brush()->SetColor(clBtnFace);
    Canvas.FillRect(Surface.Bounds());
    // The colour XORed with itself is 0, which is black. (9,3) is in the right column, at offset 7
    // + 1 = 8, so it is a dot too.
    Canvas.DrawFocusRect(Rect(2, 2, 10, 8));
    EXPECT_EQ(Surface.Pixel(2, 2), clBlack);
    EXPECT_EQ(Surface.Pixel(3, 2), 0xC0C0C0u);
    EXPECT_EQ(Surface.Pixel(4, 2), clBlack);
    EXPECT_EQ(Surface.Pixel(9, 3), clBlack);
    EXPECT_EQ(Surface.Pixel(5, 5), 0xC0C0C0u) << "the inside stays";
}


// --- At a device scale ----------------------------------------------------------

// A scene of every primitive on a logical 40 x 30 surface at a scale:
// fills, lines straight, diagonal, wide and dotted, both bevel rings, a
// focus outline and a text with its background and prefix underline (its
// glyphs left out when `glyphs` is off).
struct TScene {
    // Draws the same logical coordinates whatever the factor. Only the size of the surface and its
    // scale differ, so the scenes can be compared pixel by pixel.
    explicit TScene(double factor, bool glyphs = false)
        : Scale(TDeviceScale::FromFactor(factor)), Surface(Scale.Edge(40), Scale.Edge(30)) {
        Surface.SetScale(Scale);
        Surface.FillRect(Surface.Bounds(), Surface.Bounds(), Paper);
        // The origin and the clip leave two logical columns and one row of background on each
        // side. Drawing that escapes the clip would show there.
        TDeviceContext dc(&Surface, {2, 1}, Rect(2, 1, 38, 29));
        TCanvas c;
        // Declared after the canvas and the context, so it is destroyed before both of them.
        const TCanvasDC attached(c, &dc);
        c.Brush()->SetColor(clWindow);
        c.FillRect(Rect(1, 1, 20, 12));
        TRect bevel = Rect(1, 1, 20, 12);
        Frame3D(c, bevel, clBtnShadow, clBtnHighlight, 1);
        // The first call shrank bevel by one pixel, so this ring falls directly inside the first.
        Frame3D(c, bevel, cl3DDkShadow, cl3DLight, 1);
        c.Pen()->SetColor(clRed);
        c.Polyline({{22, 2}, {34, 9}, {24, 14}});
        c.Pen()->SetWidth(3);
        c.Polyline({{23, 18}, {33, 18}});
        c.Pen()->SetWidth(1);
        c.Pen()->SetStyle(TPenStyle::psDot);
        c.Polyline({{0, 26}, {34, 26}});
        c.Brush()->SetColor(clBtnFace);
        c.DrawFocusRect(Rect(2, 14, 20, 24));
        // The text engine is one shared instance, so the switch outlives this scene. It is turned
        // on again at the end, or text drawn by later tests would lack its glyphs.
        TTextEngine::Instance().SetDrawGlyphs(glyphs);
        c.Brush()->SetColor(clYellow);
        c.Font()->SetHeight(-11);
        TRect text = Rect(4, 15, 19, 23);
        c.DrawText("&Hg", text, 0);
        TTextEngine::Instance().SetDrawGlyphs(true);
    }
    // Must stay above Surface. Members are initialised in the order of declaration, and the size
    // of the surface is computed with Scale.
    TDeviceScale Scale;
    TSurface Surface;
};

TEST(ScaledCanvasTest, AtWholeScalesEveryPixelButTheGlyphsIsTheEnlargedPicture) {
    const TScene one(1.0);
    for (double factor : {2.0, 3.0}) {
        SCOPED_TRACE(factor);
        const TScene scaled(factor);
        const int k = static_cast<int>(factor);
        ASSERT_EQ(scaled.Surface.Width(), one.Surface.Width() * k);
        int differing = 0;
        for (int y = 0; y < scaled.Surface.Height(); ++y) {
            for (int x = 0; x < scaled.Surface.Width(); ++x) {
                // Integer division maps a device pixel to the logical one that covers it. At
                // factor 3, device (7,4) belongs to logical (2,1).
                if (scaled.Surface.Pixel(x, y) == one.Surface.Pixel(x / k, y / k)) continue;
                // Names the first five pixels only and goes on counting, so a shifted picture does
                // not flood the output.
                if (++differing <= 5) ADD_FAILURE() << "device (" << x << ", " << y << ")";
            }
        }
        EXPECT_EQ(differing, 0);
    }
}

TEST(ScaledCanvasTest, TextIsRenderedAtTheDeviceResolution) {
    // Not the logical picture enlarged: at scale 2 some 2 x 2 blocks of the
    // glyphs hold more than one shade, and the ink has twice the extent.
    const TScene one(1.0, true);
    const TScene two(2.0, true);
    // Finds the smallest rectangle, in device pixels, around whatever is not the yellow
    // background. The start is an inverted rectangle, so an area without ink comes back empty,
    // which the assertion below catches.
    auto inkOf = [](const TScene& scene, TRect area) {
        area = scene.Scale.Edges(area);
        TRect ink{area.Right, area.Bottom, area.Left, area.Top};
        for (int y = area.Top; y < area.Bottom; ++y) {
            for (int x = area.Left; x < area.Right; ++x) {
                if (scene.Surface.Pixel(x, y) == 0x00FFFF) continue;
                ink = UnionRect(ink.IsEmpty() ? TRect{} : ink, Rect(x, y, x + 1, y + 1));
            }
        }
        return ink;
    };
    // This is the text rectangle (4,15) to (19,23) moved by the scene's origin (2,1).
    const TRect cell = Rect(6, 16, 21, 24);  // inside the yellow text cell, above the underline's row
    const TRect ink1 = inkOf(one, cell);
    const TRect ink2 = inkOf(two, cell);
    ASSERT_FALSE(ink1.IsEmpty());
    // Allows two device pixels of difference, since glyph edges rendered at scale 2 need not fall
    // on exactly doubled positions.
    EXPECT_NEAR(ink2.Width(), 2 * ink1.Width(), 2);
    EXPECT_NEAR(ink2.Left, 2 * ink1.Left, 2);
    int mixed = 0;
    // Clearing the lowest bit starts on an even device pixel, so each 2 x 2 block is exactly one
    // logical pixel. A left edge of 13 starts at 12, the block of logical x = 6. An enlarged
    // picture would have only uniform blocks and a count of 0.
    for (int y = ink2.Top & ~1; y < ink2.Bottom; y += 2) {
        for (int x = ink2.Left & ~1; x < ink2.Right; x += 2) {
            const TColor c = two.Surface.Pixel(x, y);
            if (two.Surface.Pixel(x + 1, y) != c || two.Surface.Pixel(x, y + 1) != c ||
                two.Surface.Pixel(x + 1, y + 1) != c) {
                ++mixed;
            }
        }
    }
    EXPECT_GT(mixed, 10);
}

TEST(ScaledCanvasTest, AtEveryScaleLinesAreWholeDevicePixelsOfOneWidth) {
    for (double factor : {1.0, 1.25, 1.5, 1.75, 2.0}) {
        SCOPED_TRACE(factor);
        const TScene scene(factor);
        // Only the colours drawn, and the focus dots' inversions of them:
        // no pixel is blended where glyphs are off.
        std::set<TColor> drawn = {Paper, 0xFFFFFF, 0x808080, 0x000000, 0xC0C0C0, 0x0000FF, 0x00FFFF};
        // Iterates over a copy, because colours inserted into the set being walked could be
        // visited in turn. White, for example, adds 0x3F3F3F.
        for (TColor c : std::set<TColor>(drawn)) drawn.insert(c ^ 0xC0C0C0);
        for (int y = 0; y < scene.Surface.Height(); ++y) {
            for (int x = 0; x < scene.Surface.Width(); ++x) {
                ASSERT_TRUE(drawn.count(scene.Surface.Pixel(x, y))) << Hex(scene.Surface.Pixel(x, y)) << " at " << x
                                                                    << "," << y;
            }
        }
        // Each one-pixel line, alone on a surface, is LineWidth() device
        // pixels thick wherever it lies (or its cell, where that is thicker).
        const TDeviceScale s = scene.Scale;
        for (int at = 0; at < 6; ++at) {
            TSurface surface(s.Edge(10), s.Edge(10));
            surface.SetScale(s);
            TDeviceContext dc(&surface, {0, 0}, Rect(0, 0, 10, 10));
            TCanvas c;
            const TCanvasDC attached(c, &dc);
            c.Polyline({{1, at + 2}, {8, at + 2}});  // across: rows
            c.Polyline({{at + 2, 1}, {at + 2, 8}});  // down: columns
            // The pen is left at its defaults, a black line one logical pixel wide, and the counts
            // below rely on that.
            const int cell = s.Edge(at + 3) - s.Edge(at + 2);
            // At a fractional scale the logical pixels cannot all be equally thick: at 1.25 ten of
            // them share 12.5 device pixels. A line fills its cell and is widened only where the
            // cell is thinner than LineWidth().
            const int thick = std::max(cell, s.LineWidth());
            int rows = 0;
            int columns = 0;
            // Counts down the device column where logical column 1 begins. Only the horizontal
            // line passes there, as the vertical ones lie at logical columns 2 to 7. The next loop
            // does the same along logical row 1.
            for (int y = 0; y < surface.Height(); ++y) rows += surface.Pixel(s.Edge(1), y) == clBlack ? 1 : 0;
            for (int x = 0; x < surface.Width(); ++x) columns += surface.Pixel(x, s.Edge(1)) == clBlack ? 1 : 0;
            EXPECT_EQ(rows, thick) << "line at " << at + 2;
            EXPECT_EQ(columns, thick) << "line at " << at + 2;
        }
    }
}

TEST(ScaledCanvasTest, FillsMeetAtRoundedEdgesAndFocusDotsRestore) {
    for (double factor : {1.25, 1.5, 2.0}) {
        SCOPED_TRACE(factor);
        const TDeviceScale s = TDeviceScale::FromFactor(factor);
        TSurface surface(s.Edge(20), s.Edge(12));
        surface.SetScale(s);
        TDeviceContext dc(&surface, {0, 0}, Rect(0, 0, 20, 12));
        TCanvas c;
        const TCanvasDC attached(c, &dc);
        // Neighbouring fills tile: no device pixel between them, none shared.
        c.Brush()->SetColor(clRed);
        c.FillRect(Rect(0, 0, 7, 12));
        c.Brush()->SetColor(clBlue);
        c.FillRect(Rect(7, 0, 13, 12));
        for (int x = 0; x < surface.Width(); ++x) {
            // Both fills must round the shared edge 7 in the same way. At 1.5 it falls on 10.5,
            // where rounding each side by its own rule would leave a gap or an overlap. Right of
            // edge 13 the new surface is still white.
            const TColor expected = x < s.Edge(7) ? clRed : x < s.Edge(13) ? clBlue : clWhite;
            ASSERT_EQ(surface.Pixel(x, 3), expected) << x;
        }
        EXPECT_EQ(c.Pixels(6, 0), clRed);
        EXPECT_EQ(c.Pixels(7, 0), clBlue);
        std::vector<TColor> before;
        for (int y = 0; y < surface.Height(); ++y) {
            for (int x = 0; x < surface.Width(); ++x) before.push_back(surface.Pixel(x, y));
        }
        c.Brush()->SetColor(0x00FF00);
        // The outline crosses red, blue and white, so the second call has to restore three
        // different colours.
        c.DrawFocusRect(Rect(1, 1, 19, 11));
        EXPECT_EQ(surface.Pixel(s.Edge(1), s.Edge(1)), clRed ^ 0x00FF00) << "the first dot";
        c.DrawFocusRect(Rect(1, 1, 19, 11));
        std::vector<TColor> after;
        for (int y = 0; y < surface.Height(); ++y) {
            for (int x = 0; x < surface.Width(); ++x) after.push_back(surface.Pixel(x, y));
        }
        EXPECT_EQ(after, before) << "a second outline restores the picture";
    }
}

}  // namespace
}  // namespace pickchar
