// Colours, rectangles, fonts, brushes, pens and surfaces: everything of the
// graphics layer that holds values rather than drawing.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "platform/graphics/Graphics.h"
#include "platform/graphics/Surface.h"

namespace pickchar {
namespace {

// Checks the graphics layer against tables of literal expected values, or against a formula
// recomputed in the test where the inputs are too many to list. Tables are walked with EXPECT, so
// one failing row does not hide the rest, while dense per-pixel loops use ASSERT and stop at the
// first mismatch. Colours are compared as hex text so that a failure prints readable channels. The
// font tests share a fixture that counts change notifications, and some run their steps in order
// on one object, each step starting from the state the last one left. The surface tests also write
// real files into the test temp directory and remove them afterwards.
std::string Hex(TColor c) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%06X", c);
    return buf;
}

// --- Colours ------------------------------------------------------------------

TEST(ColorToRGBTest, ResolvesTheClassicPalette) {
    struct Case {
        TColor Color;
        TColor Rgb;
    };
    // Blue sits in the third byte and red in the lowest, so clHighlight's 0x800000 is navy and
    // clInfoBk's 0xE1FFFF is pale yellow.
    const Case cases[] = {
        {clBtnFace, 0xC0C0C0},    {clBtnShadow, 0x808080}, {clBtnHighlight, 0xFFFFFF}, {cl3DDkShadow, 0x000000},
        {cl3DLight, 0xC0C0C0},    {clWindow, 0xFFFFFF},    {clWindowText, 0x000000},   {clHighlight, 0x800000},
        {clHighlightText, 0xFFFFFF}, {clInfoBk, 0xE1FFFF}, {clInfoText, 0x000000},     {clGrayText, 0x808080},
        {clBtnText, 0x000000},    {clActiveCaption, 0x800000}, {clScrollBar, 0xC0C0C0}, {clMenu, 0xC0C0C0},
    };
    for (const Case& c : cases) EXPECT_EQ(Hex(ColorToRGB(c.Color)), Hex(c.Rgb)) << "system colour " << Hex(c.Color);
}

// Anything that is not a palette index is just masked to 24 bits: clNone, 0x1FFFFFFF, becomes
// 0xFFFFFF, and clDefault, 0x20000000, becomes 0. A system index with no palette entry gives black
// instead of reading beyond the table.
TEST(ColorToRGBTest, KeepsRgbAndClearsTheTopByte) {
    EXPECT_EQ(ColorToRGB(0x123456), 0x123456u);
    EXPECT_EQ(ColorToRGB(clNone), 0xFFFFFFu);
    EXPECT_EQ(ColorToRGB(clDefault), 0x000000u);
    EXPECT_EQ(ColorToRGB(clSystemColor | 200), clBlack) << "an index past the palette";
}

TEST(ColorIdentsTest, NameEveryColourOnceWithItsValue) {
    const TIdentMap& idents = ColorIdents();
    std::set<std::int64_t> values;
    std::set<std::string_view> names;
    for (const TIdentMapEntry& e : idents) {
        // insert() reports false in its second member when the element was already there, which is
        // how a duplicate shows up.
        EXPECT_TRUE(values.insert(e.Value).second) << "value twice: " << e.Name;
        EXPECT_TRUE(names.insert(e.Name).second) << "name twice: " << e.Name;
    }
    // 16 RGB colours, 25 system colours, clNone and clDefault.
    EXPECT_EQ(idents.size(), 16u + 25u + 2u);
    auto valueOf = [&](std::string_view name) -> std::int64_t {
        for (const TIdentMapEntry& e : idents) {
            if (e.Name == name) return e.Value;
        }
        // Marks a missing name; none of the colours looked up below has this value, so a lost
        // entry fails its comparison.
        return -1;
    };
    EXPECT_EQ(valueOf("clBlack"), clBlack);
    EXPECT_EQ(valueOf("clWhite"), clWhite);
    EXPECT_EQ(valueOf("clWindowText"), clWindowText);
    EXPECT_EQ(valueOf("clInfoBk"), clInfoBk);
    EXPECT_EQ(valueOf("clNone"), 0x1FFFFFFF);
    EXPECT_EQ(valueOf("clDefault"), 0x20000000);
    // Unique values and a total of 43 would still allow a stray number in place of a system
    // colour, so each index from 0 to 24 is looked up as well.
    for (int i = 0; i < 25; ++i) {
        EXPECT_TRUE(values.count(clSystemColor | static_cast<TColor>(i))) << "system colour " << i << " has no name";
    }
}

TEST(CharsetIdentsTest, NameTheCharsetsTheFormsUse) {
    struct Case {
        std::string_view Name;
        std::int64_t Value;
    };
    const Case cases[] = {{"ANSI_CHARSET", 0},      {"DEFAULT_CHARSET", 1},   {"SYMBOL_CHARSET", 2},
                          {"SHIFTJIS_CHARSET", 128}, {"HANGEUL_CHARSET", 129}, {"GB2312_CHARSET", 134},
                          {"CHINESEBIG5_CHARSET", 136}, {"OEM_CHARSET", 255}};
    for (const Case& c : cases) {
        bool found = false;
        // Name and value must match in the same entry; two charsets with their values swapped
        // would not be found.
        for (const TIdentMapEntry& e : CharsetIdents()) found = found || (e.Name == c.Name && e.Value == c.Value);
        EXPECT_TRUE(found) << c.Name;
    }
}

// --- Rectangles -----------------------------------------------------------------

TEST(RectTest, IntersectAndUnion) {
    struct Case {
        TRect A, B, Intersection, Union;
    };
    // An empty intersection has to be exactly TRect{}, not the degenerate rectangle the arithmetic
    // leaves: the touching squares would otherwise give (10,0,10,10). In the last row the second
    // rectangle is inverted, right 2 before left 9, and counts as empty too.
    const Case cases[] = {
        {Rect(0, 0, 10, 10), Rect(5, 5, 15, 15), Rect(5, 5, 10, 10), Rect(0, 0, 15, 15)},
        {Rect(0, 0, 10, 10), Rect(10, 0, 20, 10), TRect{}, Rect(0, 0, 20, 10)},  // touching
        {Rect(0, 0, 10, 10), Rect(20, 20, 30, 30), TRect{}, Rect(0, 0, 30, 30)},
        {Rect(0, 0, 10, 10), Rect(3, 3, 3, 8), TRect{}, Rect(0, 0, 10, 10)},     // empty counts as nothing
        {Rect(5, 5, 5, 5), Rect(9, 9, 2, 2), TRect{}, TRect{}},
    };
    for (const Case& c : cases) {
        auto show = [](const TRect& r) {
            return "(" + std::to_string(r.Left) + "," + std::to_string(r.Top) + "," + std::to_string(r.Right) + "," +
                   std::to_string(r.Bottom) + ")";
        };
        EXPECT_EQ(IntersectRect(c.A, c.B), c.Intersection) << show(c.A) << " * " << show(c.B);
        EXPECT_EQ(UnionRect(c.A, c.B), c.Union) << show(c.A) << " + " << show(c.B);
    }
}

TEST(RectTest, InflateAndOffset) {
    TRect r = Rect(10, 20, 30, 40);
    // A negative amount shrinks that axis while the other grows: left 10+2 and right 30-2, but top
    // 20-3 and bottom 40+3.
    InflateRect(r, -2, 3);
    EXPECT_EQ(r, Rect(12, 17, 28, 43));
    OffsetRect(r, -12, 3);
    EXPECT_EQ(r, Rect(0, 20, 16, 46));
    // One below the limit, so that adding 5 to the right edge would pass the end of int.
    TRect huge = Rect(0, 0, INT_MAX - 1, 10);
    InflateRect(huge, 5, 0);  // saturates instead of overflowing
    EXPECT_EQ(huge.Right, INT_MAX);
}

TEST(RectTest, SizesAndBoundsSaturateAtTheEndsOfInt) {
    // Each value in range, their sums not: the far edge stops at the end of
    // int, and a width or height that int cannot hold saturates.
    EXPECT_EQ(Bounds(2147483600, 0, 1000, 10), Rect(2147483600, 0, INT_MAX, 10));
    // Each axis hits a different end: the right edge INT_MAX+INT_MAX stops at INT_MAX, the bottom
    // edge INT_MIN+INT_MIN at INT_MIN.
    EXPECT_EQ(Bounds(INT_MAX, INT_MIN, INT_MAX, INT_MIN), Rect(INT_MAX, INT_MIN, INT_MAX, INT_MIN));
    EXPECT_EQ(Bounds(-5, 7, 10, 3), Rect(-5, 7, 5, 10));
    EXPECT_EQ(Rect(INT_MIN, 0, INT_MAX, 0).Width(), INT_MAX);
    // An inverted rectangle reports a negative height, limited to INT_MIN; it is not raised to
    // zero.
    EXPECT_EQ(Rect(INT_MAX, INT_MAX, INT_MIN, INT_MIN).Height(), INT_MIN);
    EXPECT_EQ(SatAdd(INT_MAX, 1), INT_MAX);
    EXPECT_EQ(SatSub(INT_MIN, 1), INT_MIN);
    // The true result is 2^31 + 100. Computing it as 100 + (-INT_MIN) would not work, because int
    // cannot hold -INT_MIN.
    EXPECT_EQ(SatSub(100, INT_MIN), INT_MAX);
}

// --- Device scale ---------------------------------------------------------------

// The scales the tests run over: whole, fractional, and one that snaps.
const double ScaleFactors[] = {1.0, 1.25, 1.5, 1.75, 2.0, 2.5, 3.0};

TEST(DeviceScaleTest, FromFactorSnapsNearWholeFactorsAndClamps) {
    struct Case { double factor; int units; };
    const Case cases[] = {
        {1.0, 1024}, {1.25, 1280}, {1.5, 1536}, {2.0, 2048}, {3.0, 3072},
        {1.05, 1024}, {0.97, 1024}, {1.94, 2048}, {2.06, 2048},  // within 1/16 of a whole number
        {1.1, 1126}, {1.3, 1331},                                 // the nearest 1/1024
        {0.5, 1024}, {-2.0, 1024}, {100.0, 8192},                 // clamped to 1..8
        {std::numeric_limits<double>::quiet_NaN(), 1024}, {std::numeric_limits<double>::infinity(), 1024},
    };
    for (const Case& c : cases) EXPECT_EQ(TDeviceScale::FromFactor(c.factor).Units(), c.units) << c.factor;
    // A line is the factor rounded to whole device pixels, halves up: 1.5 gives 2, 1.25 gives 1
    // and 2.5 gives 3.
    EXPECT_EQ(TDeviceScale::FromFactor(1.5).LineWidth(), 2);
    EXPECT_EQ(TDeviceScale::FromFactor(1.25).LineWidth(), 1);
    EXPECT_EQ(TDeviceScale::FromFactor(2.5).LineWidth(), 3);
}

TEST(DeviceScaleTest, EdgesRoundHalvesUpAndDevicePixelsFindTheirLogicalPixel) {
    for (double factor : ScaleFactors) {
        SCOPED_TRACE(factor);
        const TDeviceScale s = TDeviceScale::FromFactor(factor);
        for (int x = -40; x <= 40; ++x) {
            // The factors are multiples of a quarter, exact both in 1/1024 units and in double, so
            // this formula has no rounding error of its own. Halves go towards positive infinity,
            // also below zero: at 1.5, Edge(1) is 2 and Edge(-1) is -1.
            ASSERT_EQ(s.Edge(x), static_cast<int>(std::floor(x * factor + 0.5))) << x;
            ASSERT_LT(s.Edge(x), s.Edge(x + 1)) << "every logical pixel has a device cell";
            // A logical pixel owns the half-open run from its edge to the next one. At 1.5 pixel 0
            // owns device 0 and 1, and pixel 1 owns only device 2, so cells differ in width and
            // PixelAt cannot be a plain division by a fixed cell size.
            for (int d = s.Edge(x); d < s.Edge(x + 1); ++d) ASSERT_EQ(s.PixelAt(d), x) << "device " << d;
        }
        // Damage rounds outward: the logical rectangle of a device one
        // encloses it, and a converted rectangle comes back unchanged.
        for (const TRect& r : {Rect(0, 0, 200, 375), Rect(-3, 5, 7, 9), Rect(1, 1, 2, 2)}) {
            EXPECT_EQ(s.Covering(s.Edges(r)), r);
        }
        for (const TRect& d : {Rect(0, 0, 1, 1), Rect(3, 7, 10, 11), Rect(-5, -1, 2, 4)}) {
            const TRect back = s.Edges(s.Covering(d));
            // The union equals `back` only if `back` already contains `d`. At 1.5, device columns
            // 3 to 10 touch logical pixels 2 to 6, whose edges are 3 and 11, so the right side
            // grows by one.
            EXPECT_EQ(UnionRect(back, d), back) << d.Left << "," << d.Top << "," << d.Right << "," << d.Bottom;
        }
        EXPECT_EQ(s.Edge(INT_MAX), INT_MAX) << "saturates";
        EXPECT_EQ(s.Edge(INT_MIN), INT_MIN);
    }
}

// LineSpan takes its first and last logical pixel inclusively and returns a half-open device
// range. At 1.5 a line is 2 thick but pixel 1 has a cell only 1 wide, so its span must reach into
// a neighbour. At 1.25 it is the other way round: a line is 1 thick, but pixel 1 has the cell from
// 1 to 3, and the span fills all of it.
TEST(DeviceScaleTest, LinesAreEquallyThickAndCoverTheirCells) {
    for (double factor : ScaleFactors) {
        SCOPED_TRACE(factor);
        const TDeviceScale s = TDeviceScale::FromFactor(factor);
        for (int x = -20; x <= 20; ++x) {
            const auto [first, last] = s.LineSpan(x, x);
            const int cell = s.Edge(x + 1) - s.Edge(x);
            EXPECT_LE(first, s.Edge(x));
            EXPECT_GE(last, s.Edge(x + 1));
            // As thick as a line, unless the cell itself is thicker.
            EXPECT_EQ(last - first, std::max(cell, s.LineWidth())) << x;
            // At a whole scale the cells and the line width are equal, so a span must be its cell
            // exactly and spill nowhere.
            if (s.IsWhole()) {
                EXPECT_EQ(std::make_pair(first, last), std::make_pair(s.Edge(x), s.Edge(x + 1)));
            }
            // A run of pixels is the union of its pixels.
            EXPECT_EQ(s.LineSpan(x, x + 3), std::make_pair(first, s.LineSpan(x + 3, x + 3).second));
        }
    }
}

// --- TFont ----------------------------------------------------------------------

class FontTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The handler also checks that the sender is the font itself, so each test that triggers a
        // change covers that as well.
        Font.SetOnChange([this](TObject* sender) {
            EXPECT_EQ(sender, &Font);
            ++Changes;
        });
    }
    TFont Font;
    // Notifications since the fixture was built, or since a test last set it to zero.
    int Changes = 0;
};

TEST_F(FontTest, DefaultsAreTheClassicOnes) {
    EXPECT_EQ(Font.Name(), "MS Sans Serif");
    // Negative heights go with positive point sizes: 11 * 72 / 96 is 8.25, which reads as size 8.
    EXPECT_EQ(Font.Height(), -11);
    EXPECT_EQ(Font.Size(), 8);
    EXPECT_TRUE(Font.Style().Empty());
    EXPECT_EQ(Font.Color(), clWindowText);
    EXPECT_EQ(Font.Charset(), DEFAULT_CHARSET);
    EXPECT_EQ(Font.Pitch(), TFontPitch::fpDefault);
}

TEST_F(FontTest, OnChangeRunsOncePerChangingAssignment) {
    struct Step {
        const char* What;
        std::function<void(TFont&)> Do;
        // The notifications expected from this step alone; it is compared with the fixture's
        // counter of the same name.
        int Changes;
    };
    // The order matters, because all steps work on the one fixture font. Size 9 is silent only
    // because the step before it set height -12, which is 9 * 96 / 72. Likewise the assign of a
    // default font is a change only because name, height, style, colour, charset and pitch were
    // altered earlier, and it must still notify once, not once per attribute.
    const Step steps[] = {
        {"same name", [](TFont& f) { f.SetName("MS Sans Serif"); }, 0},
        {"new name", [](TFont& f) { f.SetName("Courier"); }, 1},
        {"same height", [](TFont& f) { f.SetHeight(-11); }, 0},
        {"new height", [](TFont& f) { f.SetHeight(-12); }, 1},
        {"size giving the same height", [](TFont& f) { f.SetSize(9); }, 0},
        {"new size", [](TFont& f) { f.SetSize(10); }, 1},
        {"same style", [](TFont& f) { f.SetStyle({}); }, 0},
        {"new style", [](TFont& f) { f.SetStyle({TFontStyle::fsBold, TFontStyle::fsItalic}); }, 1},
        {"same colour", [](TFont& f) { f.SetColor(clWindowText); }, 0},
        {"new colour", [](TFont& f) { f.SetColor(clRed); }, 1},
        {"same charset", [](TFont& f) { f.SetCharset(DEFAULT_CHARSET); }, 0},
        {"new charset", [](TFont& f) { f.SetCharset(SHIFTJIS_CHARSET); }, 1},
        {"same pitch", [](TFont& f) { f.SetPitch(TFontPitch::fpDefault); }, 0},
        {"new pitch", [](TFont& f) { f.SetPitch(TFontPitch::fpFixed); }, 1},
        {"assign of an equal font", [](TFont& f) {
             // A separate object with equal attributes, so the silence comes from comparing values
             // and not from noticing a self-assignment.
             TFont other;
             other.Assign(f);
             f.Assign(other);
         }, 0},
        {"assign changing everything", [](TFont& f) { f.Assign(TFont()); }, 1},
        {"assign to itself", [](TFont& f) { f.Assign(f); }, 0},
    };
    for (const Step& s : steps) {
        Changes = 0;
        s.Do(Font);
        EXPECT_EQ(Changes, s.Changes) << s.What;
    }
    EXPECT_TRUE(Font.SameAs(TFont())) << "the last full assign copied every attribute";
}

TEST_F(FontTest, SizeAndHeightConvertAt96PixelsPerInch) {
    struct Case {
        int Height;
        int Size;
    };
    // Size = -round(Height * 72 / 96), halves away from zero.
    const Case heights[] = {{-11, 8}, {-12, 9}, {-13, 10}, {-15, 11}, {-16, 12}, {-4, 3}, {16, -12}, {0, 0}};
    // Height -13 is 9.75 points and reads as 10, while -15 is 11.25 and reads as 11. A positive
    // height gives a negative size, and the sign survives the conversion in both directions.
    for (const Case& c : heights) {
        Font.SetHeight(c.Height);
        EXPECT_EQ(Font.Size(), c.Size) << "Height " << c.Height;
    }
    // Height = -round(Size * 96 / 72).
    const Case sizes[] = {{-11, 8}, {-12, 9}, {-13, 10}, {-16, 12}, {-3, 2}, {-1, 1}, {16, -12}};
    // Size 8 is 10.67 pixels and becomes -11; size 1 is 1.33 and becomes -1.
    for (const Case& c : sizes) {
        Font.SetSize(c.Size);
        EXPECT_EQ(Font.Height(), c.Height) << "Size " << c.Size;
    }
    // A form resource may hold any int; the ends saturate instead of overflowing.
    Font.SetSize(INT_MIN);
    // The exact height would be about 2.86 thousand million, beyond int.
    EXPECT_EQ(Font.Height(), INT_MAX);
    // The negated height, 2^31, does not fit in int although the resulting size does, so the
    // conversion needs a wider type for its intermediate values.
    Font.SetHeight(INT_MIN);
    EXPECT_EQ(Font.Size(), 1610612736);  // 2^31 * 72 / 96
}

TEST_F(FontTest, AssignFromAnotherClassRaisesConvertError) {
    TBrush brush;
    EXPECT_THROW(Font.Assign(brush), EConvertError);
    // The refusal comes before anything is altered, so the handler has not run.
    EXPECT_EQ(Changes, 0);
    TPen pen;
    EXPECT_THROW(pen.Assign(Font), EConvertError);
}

TEST_F(FontTest, PublishesItsPropertiesInResourceOrder) {
    const auto& props = TFont::StaticClassInfo().Properties();
    std::vector<std::string> names;
    for (const TPropInfo* p : props) names.push_back(p->Name);
    EXPECT_EQ(names, (std::vector<std::string>{"Charset", "Color", "Height", "Name", "Pitch", "Size", "Style"}));
    // Class infos are compared by address: there is one object per class, shared by its instances.
    EXPECT_EQ(&Font.ClassType(), &TFont::StaticClassInfo());
    EXPECT_TRUE(TFont::StaticClassInfo().InheritsFrom(TPersistent::StaticClassInfo()));

    // Asks whether a property would be written to a form resource given the font's present state,
    // so the same name can answer differently after a setter has run.
    auto stored = [&](const char* name) { return TFont::StaticClassInfo().FindProperty(name)->Stored(Font); };
    // A default font writes Color, Height, Name and Style (even the empty set).
    EXPECT_FALSE(stored("Charset"));
    EXPECT_TRUE(stored("Color"));
    EXPECT_TRUE(stored("Height"));
    EXPECT_TRUE(stored("Name"));
    EXPECT_FALSE(stored("Pitch"));
    EXPECT_FALSE(stored("Size"));
    EXPECT_TRUE(stored("Style"));
    // Charset and Pitch are written only when they differ from their defaults; changing them flips
    // the answer.
    Font.SetCharset(SHIFTJIS_CHARSET);
    Font.SetPitch(TFontPitch::fpFixed);
    EXPECT_TRUE(stored("Charset"));
    EXPECT_TRUE(stored("Pitch"));
    EXPECT_FALSE(stored("Size")) << "Height carries the size";

    // The property must refer to the very map that the accessor returns, hence the comparison of
    // addresses and not of contents.
    EXPECT_EQ(TFont::StaticClassInfo().FindProperty("Charset")->Idents, &CharsetIdents());
    EXPECT_EQ(TFont::StaticClassInfo().FindProperty("Color")->Idents, &ColorIdents());
}

// Writing through the property table must go through the same setters as direct calls; storing
// straight into the fields would leave the counter at 0.
TEST_F(FontTest, PropertiesSetThroughTheTableNotify) {
    const TClassInfo& info = TFont::StaticClassInfo();
    // Numbers, sets and enumerations all travel as std::int64_t; the explicit type selects the
    // matching alternative of the property value.
    info.FindProperty("Height")->Set(Font, std::int64_t{-12});
    info.FindProperty("Name")->Set(Font, std::string("\xEF\xBC\xAD\xEF\xBC\xB3 \xE3\x82\xB4\xE3\x82\xB7\xE3\x83\x83\xE3\x82\xAF"));
    // A set is a bit mask over its enumeration: bits 0 and 2 are fsBold and fsUnderline, as the
    // check below confirms.
    info.FindProperty("Style")->Set(Font, std::int64_t{0b0101});
    info.FindProperty("Pitch")->Set(Font, std::int64_t{2});
    EXPECT_EQ(Changes, 4);
    EXPECT_EQ(Font.Height(), -12);
    EXPECT_EQ(Font.Style(), (TFontStyles{TFontStyle::fsBold, TFontStyle::fsUnderline}));
    EXPECT_EQ(Font.Pitch(), TFontPitch::fpFixed);
    // Size was not set here; it is derived from height -12, as 12 * 72 / 96.
    EXPECT_EQ(std::get<std::int64_t>(info.FindProperty("Size")->Get(Font)), 9);
    EXPECT_EQ(std::get<std::int64_t>(info.FindProperty("Style")->Get(Font)), 0b0101);
}

TEST(GraphicsObjectTest, BrushAndPenNotifyOnlyOnChange) {
    int changes = 0;
    TBrush brush;
    brush.SetOnChange([&](TObject*) { ++changes; });
    // White and solid are the values a new brush already has, so neither call is a change.
    brush.SetColor(clWhite);
    brush.SetStyle(TBrushStyle::bsSolid);
    EXPECT_EQ(changes, 0);
    TBrush other;
    other.SetColor(clRed);
    other.SetStyle(TBrushStyle::bsClear);
    // Colour and style both differ, yet the assignment counts as a single change.
    brush.Assign(other);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(brush.Color(), clRed);
    EXPECT_EQ(brush.Style(), TBrushStyle::bsClear);

    changes = 0;
    TPen pen;
    pen.SetOnChange([&](TObject*) { ++changes; });
    pen.SetWidth(1);
    // The 0 is raised to 1 before it is compared with the present width, which is why nothing is
    // reported.
    pen.SetWidth(0);  // a pen is at least one pixel wide
    EXPECT_EQ(changes, 0);
    pen.SetColor(clRed);
    pen.SetStyle(TPenStyle::psDot);
    pen.SetWidth(3);
    EXPECT_EQ(changes, 3);
}

// --- Surfaces -------------------------------------------------------------------

TEST(SurfaceTest, StartsWhiteAndResizeKeepsTheSharedPixels) {
    TSurface surface(4, 3);
    EXPECT_EQ(surface.Pixel(3, 2), clWhite);
    surface.SetPixel(1, 1, 0x123456);
    surface.SetPixel(3, 2, clRed);
    // Narrower and taller at once. Pixel (1,1) has to keep its coordinates although the row length
    // changes, so rows must be copied one by one and not as one block. The red pixel falls outside
    // and the added rows are white.
    surface.Resize(2, 5);
    EXPECT_EQ(surface.Width(), 2);
    EXPECT_EQ(surface.Height(), 5);
    EXPECT_EQ(surface.Pixel(1, 1), 0x123456u);
    EXPECT_EQ(surface.Pixel(1, 4), clWhite);
    // Reading outside the surface gives CLR_INVALID on either side and does not throw; column 2
    // existed before the resize.
    EXPECT_EQ(surface.Pixel(2, 1), CLR_INVALID);
    EXPECT_EQ(surface.Pixel(-1, 0), CLR_INVALID);
    // A surface without any pixels is allowed, and then even (0,0) lies outside.
    surface.Resize(0, 0);
    EXPECT_EQ(surface.Pixel(0, 0), CLR_INVALID);
}

TEST(SurfaceTest, BlendMaskMixesEachChannelByTheCoverageRounded) {
    // Every coverage over destinations of every kind, in rows whose widths
    // leave remainders past any multiple of four, against the formula
    // (s * a + d * (255 - a)) / 255 rounded, channel by channel.
    const TColor source = 0x3C9AF0;
    for (int width : {1, 3, 4, 7, 256, 259}) {
        SCOPED_TRACE(width);
        TSurface s(width, 2);
        std::vector<std::uint8_t> mask(static_cast<std::size_t>(width) * 2);
        for (int y = 0; y < 2; ++y) {
            for (int x = 0; x < width; ++x) {
                s.SetPixel(x, y, static_cast<TColor>((x * 0x010307 + y * 0x305020) & 0xFFFFFF));
                // 7 and 256 share no factor, so in the rows 256 or more wide x * 7 runs through
                // all coverages from 0 to 255. The second row starts at 131 and so pairs them with
                // other destinations.
                mask[static_cast<std::size_t>(y * width + x)] = static_cast<std::uint8_t>((x * 7 + y * 131) % 256);
            }
        }
        // The destination is read back first because blending overwrites it, and the formula needs
        // the old value.
        std::vector<TColor> before;
        for (int y = 0; y < 2; ++y) {
            for (int x = 0; x < width; ++x) before.push_back(s.Pixel(x, y));
        }
        s.BlendMask(0, 0, mask.data(), width, 2, width, s.Bounds(), source);
        for (int y = 0; y < 2; ++y) {
            for (int x = 0; x < width; ++x) {
                const std::size_t i = static_cast<std::size_t>(y * width + x);
                const std::uint32_t a = mask[i];
                TColor expected = 0;
                for (unsigned shift = 0; shift < 24; shift += 8) {
                    const std::uint32_t t = ((source >> shift) & 0xFF) * a + ((before[i] >> shift) & 0xFF) * (255 - a);
                    // Adding 127 before dividing rounds to the nearest; no tie can occur because
                    // 255 is odd. At (1,0) the coverage is 7 and the high channel mixes 60 over 1:
                    // 60 * 7 + 1 * 248 is 668, or 2.62, and (668 + 127) / 255 gives 3 where plain
                    // division gives 2.
                    expected |= ((t + 127) / 255) << shift;
                }
                ASSERT_EQ(Hex(s.Pixel(x, y)), Hex(expected)) << "at " << x << "," << y << " coverage " << a;
            }
        }
    }
}

TEST(SurfaceTest, RefusesBadSizesWithAMessage) {
    // One negative value for each side, and a width just one past the limit.
    for (auto [w, h] : {std::pair{-1, 10}, std::pair{10, -5}, std::pair{TSurface::MaxSide + 1, 1}}) {
        try {
            TSurface surface(w, h);
            // Records a failure without leaving the test, so the remaining sizes are still tried.
            ADD_FAILURE() << w << " x " << h << " was accepted";
        } catch (const Exception& e) {
            // The message must show both numbers as given, for example "-1 x 10", so that the
            // caller can tell which size was refused.
            EXPECT_NE(std::string(e.what()).find(std::to_string(w) + " x " + std::to_string(h)), std::string::npos)
                << e.what();
        }
    }
    TSurface surface(2, 2);
    EXPECT_THROW(surface.Resize(-3, 1), Exception);
    EXPECT_EQ(surface.Width(), 2) << "a refused resize changes nothing";
}

TEST(SurfaceTest, SavesPngAndReportsAFileItCannotWrite) {
    TSurface surface(3, 2);
    const std::string path = ::testing::TempDir() + "graphics_surface_test.png";
    surface.SavePng(path);
    std::ifstream in(path, std::ios::binary);
    // Zero-filled, so a missing or short file compares unequal instead of reading uninitialised
    // bytes.
    char signature[8] = {};
    in.read(signature, 8);
    // A PNG file begins with a non-text byte followed by the letters PNG, hence the offset of 1.
    EXPECT_EQ(std::string(signature + 1, 3), "PNG");
    std::remove(path.c_str());

    // The folder does not exist, so the file cannot be created, and the error must name the path.
    const std::string bad = "/nonexistent-dir/x.png";
    try {
        surface.SavePng(bad);
        ADD_FAILURE() << "no error for " << bad;
    } catch (const Exception& e) {
        EXPECT_NE(std::string(e.what()).find(bad), std::string::npos) << e.what();
    }
    EXPECT_THROW(surface.SavePng(""), Exception);
}

// The disk running full is the e2e test of the demo's --screenshot (it
// needs a small file system of its own); these are the other ways a save
// meets a name.
TEST(SurfaceTest, SavingReplacesAFileOnlyWhenWholeAndLeavesNothingElse) {
    namespace fs = std::filesystem;
    // The process id keeps test processes running at the same time out of each other's directory;
    // the removal below clears what an earlier process with the same id may have left.
    const fs::path dir = fs::path(::testing::TempDir()) / ("graphics_save_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    // Lists the whole directory, so a temporary file left behind by a save shows up as an
    // unexpected name.
    auto entries = [&] {
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
        return names;
    };
    auto isPng = [](const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        char signature[8] = {};
        in.read(signature, 8);
        return std::string(signature + 1, 3) == "PNG";
    };
    TSurface surface(3, 2);

    // An existing file is replaced, and keeps its permissions.
    const fs::path shot = dir / "shot.png";
    // The unnamed stream is closed at the end of this statement, so the old content is on disk
    // before the save begins.
    std::ofstream(shot) << "old";
    // Mode 0640 differs from the 0644 or 0600 that a newly created file commonly gets, so the
    // check after the save can tell kept permissions from fresh ones.
    fs::permissions(shot, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    surface.SavePng(shot.string());
    EXPECT_TRUE(isPng(shot));
    EXPECT_EQ(fs::status(shot).permissions(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

    // A link is followed, not replaced; the file it names gets the picture.
    const fs::path link = dir / "link.png";
    const fs::path named = dir / "named.png";
    std::ofstream(named) << "old";
    // The target is a bare file name, which is resolved against the link's own directory and not
    // the working directory.
    fs::create_symlink(named.filename(), link);
    surface.SavePng(link.string());
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_TRUE(isPng(named));
    EXPECT_EQ(entries(), (std::set<std::string>{"shot.png", "link.png", "named.png"}));

    // A link whose file does not exist yet gets the file where it points, as
    // cp writes through it; a link into a missing folder, and a loop, are
    // refused with the path named, and every link stays as it was.
    struct LinkCase {
        const char* Name;
        const char* Target;      // what the link holds
        const char* Lands;       // the file that gets the picture; null: refused
        const char* Because;     // the reason given when refused
    };
    // The rows depend on their order: chain.png goes through dangling.png, which the first row
    // creates and which stays in place until the clean-up after the loop.
    const LinkCase linkCases[] = {
        {"dangling.png", "new.png", "new.png", nullptr},
        {"chain.png", "dangling.png", "new.png", nullptr},     // a link to a link, on to a new name
        {"into-missing.png", "missing/x.png", nullptr,
         "No such file or directory (the link leads to '"},
        {"loop-a.png", "loop-b.png", nullptr, "Too many levels of symbolic links"},
        {"self.png", "self.png", nullptr, "Too many levels of symbolic links"},
    };
    // The other half of the loop. It has to exist before loop-a.png is saved to, and before the
    // listing is taken so that it counts as expected.
    fs::create_symlink("loop-a.png", dir / "loop-b.png");
    std::set<std::string> expected = entries();
    for (const LinkCase& c : linkCases) {
        SCOPED_TRACE(c.Name);
        const fs::path at = dir / c.Name;
        fs::create_symlink(c.Target, at);
        expected.insert(c.Name);
        if (c.Lands != nullptr) {
            // Takes away the picture the previous row made, so the link dangles again and the file
            // found afterwards must come from this save. In the first row there is nothing to
            // remove, which is no error.
            fs::remove(dir / c.Lands);
            surface.SavePng(at.string());
            EXPECT_TRUE(isPng(dir / c.Lands));
            expected.insert(c.Lands);
        } else {
            try {
                surface.SavePng(at.string());
                ADD_FAILURE() << "the save was taken";
            } catch (const Exception& e) {
                // rfind with position 0 is a test for a prefix: the text may go on after the
                // reason, as it does where the place the link leads to is quoted.
                EXPECT_EQ(e.Message().rfind("Cannot save the image to '" + at.string() + "': " + c.Because, 0), 0U)
                    << e.Message();
            }
        }
        EXPECT_TRUE(fs::is_symlink(at));
        EXPECT_EQ(fs::read_symlink(at), c.Target);
        // Checked after refused saves too, which must not have created anything.
        EXPECT_EQ(entries(), expected);
    }
    // fs::remove deletes a link and not what it points to, so new.png needs its own removal. The
    // listing at the end relies on all of these being gone.
    for (const LinkCase& c : linkCases) fs::remove(dir / c.Name);
    fs::remove(dir / "loop-b.png");
    fs::remove(dir / "new.png");

    // A directory is refused as it stands; a device is written in place.
    try {
        surface.SavePng(dir.string());
        ADD_FAILURE() << "a directory was taken";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Cannot save the image to '" + dir.string() + "': Is a directory");
    }
    // Putting a new file in the place of this name would turn the device into an ordinary file, so
    // the node must still be a character device afterwards.
    surface.SavePng("/dev/null");
    // The word struct is needed because a function of the same name hides the type.
    struct stat null {};
    // ASSERT, because the mode means nothing if stat failed.
    ASSERT_EQ(::stat("/dev/null", &null), 0);
    EXPECT_TRUE(S_ISCHR(null.st_mode));
    EXPECT_EQ(entries(), (std::set<std::string>{"shot.png", "link.png", "named.png"}));
    fs::remove_all(dir);
}

}  // namespace
}  // namespace pickchar
