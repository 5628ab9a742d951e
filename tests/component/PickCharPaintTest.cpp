// The pick box's look, read from the pixels of headless screenshots: the
// bevel, the fills, the embossed disabled texts, the focus outline and its
// brush, clipping of the description, prefix handling and the centring of
// the caption.

#include <optional>
#include <sstream>
#include <string>

#include "PickCharTestSupport.h"
#include "component/PickCharPaint.h"
#include "platform/controls/StdCtrls.h"
#include "platform/graphics/Surface.h"
#include "platform/graphics/TextEngine.h"
#include "tests/platform/SurfaceInk.h"

namespace pickchar::test {
namespace {

constexpr TColor Shadow = 0x808080;     // clBtnShadow
constexpr TColor Highlight = 0xFFFFFF;  // clBtnHighlight
constexpr TColor DkShadow = 0x000000;   // cl3DDkShadow
constexpr TColor Face = 0xC0C0C0;       // clBtnFace

// The ink of `text` drawn by itself on a white scratch surface.
TRect ReferenceInk(const TFont& font, const std::string& text, unsigned format) {
    TSurface scratch(400, 60);
    TDeviceContext dc(&scratch, TPoint{0, 0}, scratch.Bounds());
    TCanvas canvas;
    canvas.SetHandle(&dc);
    canvas.Font()->Assign(font);
    canvas.Font()->SetColor(clBlack);
    canvas.Brush()->SetStyle(TBrushStyle::bsClear);
    TRect r = Rect(10, 10, 390, 50);
    canvas.DrawText(text, r, format);
    canvas.SetHandle(nullptr);
    return InkBounds(scratch, scratch.Bounds(), clWhite);
}

std::string Hex(TColor c) {
    std::ostringstream out;
    out << "0x" << std::hex << c;
    return out.str();
}

// Both rings of the bevel around `box` (surface coordinates), pixel by
// pixel; returns the first pixel that is wrong.
std::string CheckBevel(const TSurface& s, const TRect& box) {
    const int L = box.Left, T = box.Top, R = box.Right - 1, B = box.Bottom - 1;  // inclusive
    struct Ring { int inset; TColor topLeft; TColor bottomRight; const char* name; };
    const Ring rings[] = {{0, Shadow, Highlight, "outer"}, {1, DkShadow, Face, "second"}};
    for (const Ring& ring : rings) {
        const int l = L + ring.inset, t = T + ring.inset, r = R - ring.inset, b = B - ring.inset;
        auto check = [&](int x, int y, TColor expected, const char* side) -> std::string {
            const TColor got = s.Pixel(x, y);
            if (got == expected) return {};
            return std::string(ring.name) + " ring, " + side + " at (" + std::to_string(x) + ", " +
                   std::to_string(y) + "): " + Hex(got) + ", expected " + Hex(expected);
        };
        // Top row and left column, without the top-right and bottom-left
        // corners, which belong to the bottom-right colour.
        for (int x = l; x < r; ++x) {
            if (auto e = check(x, t, ring.topLeft, "top"); !e.empty()) return e;
            if (auto e = check(x + 1, b, ring.bottomRight, "bottom"); !e.empty()) return e;
        }
        for (int y = t; y < b; ++y) {
            if (auto e = check(l, y, ring.topLeft, "left"); !e.empty()) return e;
            if (auto e = check(r, y + 1, ring.bottomRight, "right"); !e.empty()) return e;
        }
        if (auto e = check(r, t, ring.bottomRight, "top-right corner"); !e.empty()) return e;
        if (auto e = check(l, b, ring.bottomRight, "bottom-left corner"); !e.empty()) return e;
    }
    return {};
}

// A shown form with a check box, which takes the focus first, and a pick
// box at (8, 8) on the form's clBtnFace.
class Painting : public PickCharTest {
protected:
    void SetUp() override {
        PickCharTest::SetUp();
        Form = std::make_unique<TForm>(nullptr);
        Form->SetBounds(0, 0, 300, 120);
        Other = new TCheckBox(Form.get());
        Other->SetParent(Form.get());
        Other->SetBounds(8, 90, 97, 17);
        Box = new TPickCharProbe(Form.get());
        Box->SetName("PickChar1");
        Box->SetParent(Form.get());
        Box->SetBounds(8, 8, 97, 17);
        Box->SetCaption("&PickChar1");
        Driver = std::make_unique<THeadlessDriver>(*Form);
        Form->Show();
        Driver->ProcessMessages();
    }
    void TearDown() override {
        Driver.reset();
        Form.reset();
        PickCharTest::TearDown();
    }
    // A rectangle of the box in surface coordinates.
    TRect OnForm(TRect r) const {
        OffsetRect(r, Box->Left(), Box->Top());
        return r;
    }
    TRect BoxRect() const {
        return Box->Alignment() == taRightJustify ? Rect(0, 0, Box->BoxWidth(), Box->Height())
                                                  : Rect(Box->Width() - Box->BoxWidth(), 0, Box->Width(), Box->Height());
    }
    TRect CaptionRect() const {
        return Box->Alignment() == taRightJustify ? Rect(Box->BoxWidth(), 0, Box->Width(), Box->Height())
                                                  : Rect(0, 0, Box->Width() - Box->BoxWidth(), Box->Height());
    }
    TRect Interior() const {
        TRect r = BoxRect();
        InflateRect(r, -2, -2);
        return r;
    }
    // Whether the dotted outline of the focus lies 1 pixel inside the
    // caption rectangle: dots at even distances from its top-left corner,
    // background between them.
    TColor DotAt(const TSurface& s, int n) const {
        TRect r = OnForm(CaptionRect());
        InflateRect(r, -1, -1);
        return s.Pixel(r.Left + n, r.Top);
    }
    TSurface& Shot() { return Driver->Screenshot(); }

    std::unique_ptr<TForm> Form;
    TCheckBox* Other = nullptr;
    TPickCharProbe* Box = nullptr;
    std::unique_ptr<THeadlessDriver> Driver;
};

TEST_F(Painting, BevelRingsAndSidesFollowTheAlignment) {
    for (TLeftRight alignment : {taRightJustify, taLeftJustify}) {
        SCOPED_TRACE(alignment == taRightJustify ? "taRightJustify" : "taLeftJustify");
        Box->SetAlignment(alignment);
        const TSurface& s = Shot();
        EXPECT_EQ(CheckBevel(s, OnForm(BoxRect())), "");
        // Inside the second ring the box keeps its fill (clWindow).
        const TRect interior = OnForm(Interior());
        EXPECT_EQ(s.Pixel(interior.Left, interior.Top), 0xFFFFFFu);
        EXPECT_EQ(s.Pixel(interior.Right - 1, interior.Bottom - 1), 0xFFFFFFu);
        // The description sits in the box, the caption beside it.
        EXPECT_FALSE(InkBounds(s, interior, 0xFFFFFF).IsEmpty());
        EXPECT_FALSE(InkBounds(s, OnForm(CaptionRect()), Face).IsEmpty());
    }
}

TEST_F(Painting, TheBoxIsFilledWithColorWhilePressed) {
    Box->SetBoxColor(clYellow);
    const TRect interior = OnForm(Interior());
    EXPECT_EQ(Shot().Pixel(interior.Left, interior.Top), 0x00FFFFu);

    Driver->MouseDown(THeadlessDriver::CenterOf(*Box));
    ASSERT_EQ(Box->PressState(), pkPressed);
    const TSurface& pressed = Shot();
    EXPECT_EQ(pressed.Pixel(interior.Left, interior.Top), Face);
    EXPECT_EQ(pressed.Pixel(interior.Right - 1, interior.Bottom - 1), Face);
    EXPECT_EQ(CheckBevel(pressed, OnForm(BoxRect())), "");
    EXPECT_FALSE(InkBounds(pressed, interior, Face).IsEmpty()) << "the description is still drawn";

    Driver->MouseUp(THeadlessDriver::CenterOf(*Box));
    EXPECT_EQ(Shot().Pixel(interior.Left, interior.Top), 0x00FFFFu);
}

TEST_F(Painting, DisabledTextsAreEmbossedInLightAndDarkCopies) {
    // Each text is embossed in its own background's colours: the
    // description in BoxColor's, the caption in Color's, lightened and
    // darkened by 128 (yellow gives 0x80FFFF and 0x007F7F, silver white
    // and 0x404040). The light copy's rectangle loses a pixel at its left
    // and top, so centring puts it one pixel further only where the slack
    // is odd, as here: then pixels of the light colour itself show beside
    // the dark copy. Right under it, the dark copy would leave none, only
    // blends at the edges.
    Box->SetAutoSize(false);
    Box->SetBoxWidth(Box->BoxWidth() + 1);
    Box->SetBounds(Box->Left(), Box->Top(), Box->Width() + 2, Box->Height() + 1);
    Box->SetBoxColor(clYellow);
    Box->SetColor(clSilver);
    Box->SetEnabled(false);
    const TSurface& s = Shot();
    struct Case { const char* name; TRect area; TColor light, dark, otherLight, otherDark; };
    const Case cases[] = {
        {"description", OnForm(Interior()), 0x80FFFF, 0x007F7F, 0xFFFFFF, 0x404040},
        {"caption", OnForm(CaptionRect()), 0xFFFFFF, 0x404040, 0x80FFFF, 0x007F7F},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_GT(CountColor(s, c.area, c.light), 0) << "light copy";
        EXPECT_GT(CountColor(s, c.area, c.dark), 0) << "dark copy";
        EXPECT_EQ(CountColor(s, c.area, c.otherLight) + CountColor(s, c.area, c.otherDark), 0)
            << "the other background's colours";
        EXPECT_EQ(CountColor(s, c.area, 0x000000), 0) << "the enabled text colour";
    }
    EXPECT_EQ(CheckBevel(s, OnForm(BoxRect())), "");
}

TEST_F(Painting, TheFocusOutlineNeedsTheFocusAndEnabled) {
    struct Case { const char* name; bool focus; bool enabled; bool outline; };
    const Case cases[] = {
        {"enabled, not focused", false, true, false},
        {"enabled and focused", true, true, true},
        {"disabled after holding the focus", true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Box->SetEnabled(true);
        if (c.focus) Box->SetFocus(); else Other->SetFocus();
        Box->SetEnabled(c.enabled);
        const TSurface& s = Shot();
        // With Color clBtnFace the brush is clBtnFace: black dots on it.
        EXPECT_EQ(DotAt(s, 0), c.outline ? 0x000000u : Face);
        EXPECT_EQ(DotAt(s, 1), Face);
        EXPECT_EQ(DotAt(s, 2), c.outline ? 0x000000u : Face);
    }
}

TEST_F(Painting, TheOutlineBrushIsTheComplementOfEightColoursOnly) {
    // Each dot is the background XOR the brush: white for a complement,
    // black for the colour itself.
    struct Case { TColor color; TColor dot; };
    const Case cases[] = {
        {clBlack, 0xFFFFFF}, {clNavy, 0xFFFFFF}, {clBlue, 0xFFFFFF},
        {clBtnFace, 0x000000}, {clGray, 0x000000}, {clRed, 0x000000}, {clWhite, 0x000000},
    };
    Box->SetFocus();
    for (const Case& c : cases) {
        SCOPED_TRACE(Hex(c.color));
        Box->SetColor(c.color);
        const TSurface& s = Shot();
        EXPECT_EQ(DotAt(s, 0), c.dot);
        EXPECT_EQ(DotAt(s, 1), ColorToRGB(c.color));
    }
}

TEST(FocusBrushColor, ComplementsTheStoredValueOfEightColours) {
    struct Case { TColor color; TColor brush; };
    const Case cases[] = {
        {clBlack, 0xFFFFFF},  {clMaroon, 0xFFFF7F}, {clGreen, 0xFF7FFF}, {clOlive, 0xFF7F7F},
        {clNavy, 0x7FFFFF},   {clPurple, 0x7FFF7F}, {clTeal, 0x7F7FFF},  {clBlue, 0x00FFFF},
        // System colours are not resolved first, even where their RGB
        // value is one of the eight (clWindowText is black).
        {clWindowText, clWindowText}, {clBtnFace, clBtnFace}, {clGray, clGray}, {clRed, clRed},
        {clWhite, clWhite},
    };
    for (const Case& c : cases) EXPECT_EQ(FocusBrushColor(c.color), c.brush) << Hex(c.color);
}

TEST(LightenDarkenColor, ClampEachChannelAfterResolvingSystemColours) {
    struct Case { TColor color; int amount; TColor lighter; TColor darker; };
    const Case cases[] = {
        {clWhite, 128, 0xFFFFFF, 0x7F7F7F},
        {clSilver, 128, 0xFFFFFF, 0x404040},
        {clBtnFace, 128, 0xFFFFFF, 0x404040},  // resolved to 0xC0C0C0 first
        {0x10A0F0, 32, 0x30C0FF, 0x0080D0},   // each channel on its own
        {0x102030, -16, 0x001020, 0x203040},  // a negative amount goes the other way
        {0x102030, 0x7FFFFFFF, 0xFFFFFF, 0x000000},
        {0x102030, -0x7FFFFFFF - 1, 0x000000, 0xFFFFFF},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LightenColor(c.color, c.amount), c.lighter) << Hex(c.color) << " by " << c.amount;
        EXPECT_EQ(DarkenColor(c.color, c.amount), c.darker) << Hex(c.color) << " by " << c.amount;
    }
}

TEST_F(Painting, AWideDescriptionIsClippedAtBothEndsOfTheBox) {
    // The box is sized for "iii", which has the most bytes; "MM" is wider.
    Box->SetSelectStr("1 : iii, 2 : MM");
    Box->SetSelChar('2');
    ASSERT_GT(Measure(*Box->BoxFont(), "MM").cx, Measure(*Box->BoxFont(), "iii").cx + 4);
    const TSurface& s = Shot();
    const TRect interior = OnForm(Interior());
    const TRect ink = InkBounds(s, interior, 0xFFFFFF);
    EXPECT_EQ(ink.Left, interior.Left);
    EXPECT_EQ(ink.Right, interior.Right);
    EXPECT_EQ(CheckBevel(s, OnForm(BoxRect())), "") << "nothing is drawn over the bevel";
}

TEST_F(Painting, AnAmpersandIsDrawnInTheBoxButUnderlinesInTheCaption) {
    Box->SetSelectStr("1 : R&D, 0 : No");
    Box->SetSelChar('1');
    const TSurface& s = Shot();

    const TRect described = InkBounds(s, OnForm(Interior()), 0xFFFFFF);
    EXPECT_EQ(described.Width(), ReferenceInk(*Box->BoxFont(), "R&D", DT_NOPREFIX).Width());

    // "&PickChar1" shows as "PickChar1" with a line under the P only.
    const TRect caption = InkBounds(s, OnForm(CaptionRect()), Face);
    const TRect plain = ReferenceInk(*Box->Font(), "PickChar1", DT_NOPREFIX);
    ASSERT_GT(ReferenceInk(*Box->Font(), "&PickChar1", DT_NOPREFIX).Width(), plain.Width() + 3);
    EXPECT_NEAR(caption.Width(), plain.Width(), 1);
    EXPECT_GT(caption.Height(), plain.Height()) << "no underline";
    const TRect underline = InkBounds(s, Rect(caption.Left, caption.Bottom - 1, caption.Right, caption.Bottom), Face);
    EXPECT_LE(underline.Width(), Measure(*Box->Font(), "P").cx + 1);
}

TEST(CenteredBlockRect, ShrinksOrWidensEvenlyWithTruncatedHalves) {
    struct Case { TRect rect; TRect measured; TRect expected; };
    const Case cases[] = {
        {Rect(0, 0, 60, 18), Rect(0, 0, 31, 12), Rect(14, 3, 46, 15)},   // (31 - 60) / 2 = -14
        {Rect(10, 5, 70, 25), Rect(10, 5, 40, 17), Rect(25, 9, 55, 21)},  // even differences
        {Rect(0, 0, 60, 18), Rect(0, 0, 75, 12), Rect(-7, 3, 67, 15)},   // one word wider than the rectangle
        {Rect(0, 0, 60, 18), Rect(0, 0, 0, 0), Rect(30, 9, 30, 9)},      // nothing measured
    };
    for (const Case& c : cases) {
        const TRect got = CenteredBlockRect(c.rect, c.measured);
        EXPECT_EQ(got, c.expected) << "rect (" << c.rect.Left << ", " << c.rect.Top << ", " << c.rect.Right << ", "
                                   << c.rect.Bottom << "), block " << c.measured.Width() << " x "
                                   << c.measured.Height() << " -> (" << got.Left << ", " << got.Top << ", "
                                   << got.Right << ", " << got.Bottom << ")";
    }
}

TEST_F(Painting, TheCaptionIsCentredAsABlockInItsRectangle) {
    Box->SetAutoSize(false);
    Box->SetBounds(8, 8, 220, 60);
    Box->SetCaption("two words");
    for (bool focused : {false, true}) {
        SCOPED_TRACE(focused ? "focused" : "not focused");
        if (focused) Box->SetFocus();
        // The outline shrinks the caption's rectangle by 1 on every side.
        TRect rect = CaptionRect();
        if (focused) InflateRect(rect, -1, -1);
        TRect measured = Rect(rect.Left, rect.Top, rect.Right - 2, rect.Bottom - 2);
        TCanvas canvas;
        canvas.Font()->Assign(*Box->Font());
        canvas.DrawText(Box->Caption(), measured, DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS);
        const TRect block = OnForm(CenteredBlockRect(rect, measured));

        TRect inner = OnForm(rect);
        InflateRect(inner, -1, -1);  // inside the outline's dots
        const TRect ink = InkBounds(Shot(), inner, Face);
        ASSERT_FALSE(ink.IsEmpty());
        EXPECT_EQ(IntersectRect(ink, block), ink) << "ink outside the centred block";
        EXPECT_LE(ink.Left - block.Left, 2);
    }
}

TEST_F(Painting, TheCaptionWrapsTwoPixelsInsideItsRectangleAndTwoMoreWithTheFocus) {
    const TSize text = Measure(*Box->Font(), "two words");
    Box->SetAutoSize(false);
    Box->SetCaption("two words");
    struct Case { bool focused; int slack; int lines; };
    const Case cases[] = {{false, 2, 1}, {false, 1, 2}, {true, 4, 1}, {true, 3, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.focused ? "focused" : "not focused") + ", caption rectangle " +
                     std::to_string(c.slack) + " wider than the text");
        if (c.focused) Box->SetFocus(); else Other->SetFocus();
        Box->SetBounds(8, 8, Box->BoxWidth() + text.cx + c.slack, 2 * text.cy + 8);
        TRect inner = OnForm(CaptionRect());
        InflateRect(inner, -2, -2);  // inside the outline's dots
        const TRect ink = InkBounds(Shot(), inner, Face);
        EXPECT_EQ(ink.Height() > text.cy ? 2 : 1, c.lines);
    }
}


TEST_F(Painting, ALongJapaneseCaptionWrapsInsideItsRectangleInsteadOfOverTheBox) {
    // No space in it: before line breaks between ideographs it was one
    // line, centred over the box's bevel and past the control's edge.
    Box->Font()->SetName("ＭＳ ゴシック");
    Box->Font()->SetCharset(SHIFTJIS_CHARSET);
    Box->Font()->SetHeight(-12);
    Box->SetAutoSize(false);
    const std::string caption = "日本語の長いキャプションです。";
    Box->SetCaption(caption);
    ASSERT_GE(Measure(*Box->Font(), caption).cx, 3 * 60);
    for (TLeftRight alignment : {taRightJustify, taLeftJustify}) {
        SCOPED_TRACE(alignment == taRightJustify ? "taRightJustify" : "taLeftJustify");
        Box->SetAlignment(alignment);
        Box->SetBounds(8, 8, Box->BoxWidth() + 60, 80);
        const TSurface& s = Shot();
        const TRect captionRect = OnForm(CaptionRect());
        const TRect all = InkBounds(s, Rect(0, 0, 300, 89), Face);  // above the other control
        const TRect ink = InkBounds(s, captionRect, Face);
        EXPECT_GT(ink.Height(), 3 * Measure(*Box->Font(), caption).cy) << "four lines or more";
        EXPECT_EQ(CheckBevel(s, OnForm(BoxRect())), "") << "nothing over the box";
        // The caption's ink stays within its rectangle: none left or right
        // of it but the box's own.
        const TRect box = OnForm(BoxRect());
        EXPECT_EQ(UnionRect(all, UnionRect(captionRect, box)), UnionRect(captionRect, box));
        EXPECT_GE(ink.Left, captionRect.Left + 1);
        EXPECT_LE(ink.Right, captionRect.Right - 1);
    }
}

// --- At a device scale ------------------------------------------------------------

enum class TLook { Normal, Pressed, Disabled, Focused };
const char* const LookNames[] = {"normal", "pressed", "disabled", "focused"};

// A copy of a surface's pixels.
struct TPicture {
    int Width = 0;
    int Height = 0;
    std::vector<TColor> Pixels;
    explicit TPicture(const TSurface& s) : Width(s.Width()), Height(s.Height()) {
        for (int y = 0; y < Height; ++y) {
            for (int x = 0; x < Width; ++x) Pixels.push_back(s.Pixel(x, y));
        }
    }
    TColor Pixel(int x, int y) const {
        return x < 0 || y < 0 || x >= Width || y >= Height ? CLR_INVALID : Pixels[static_cast<std::size_t>(y * Width + x)];
    }
};

// The Painting fixture's form at a device scale, its pick box in one look;
// one at a time, as forms share the headless focus.
struct TScaledForm {
    TScaledForm(double factor, TLook look) {
        HeadlessBackend().SetScale(TDeviceScale::FromFactor(factor));
        Form = std::make_unique<TForm>(nullptr);
        Form->SetBounds(0, 0, 300, 120);
        auto* other = new TCheckBox(Form.get());
        other->SetParent(Form.get());
        other->SetBounds(8, 90, 97, 17);
        other->SetCaption("&Other");
        Box = new TPickCharProbe(Form.get());
        Box->SetParent(Form.get());
        Box->SetBounds(8, 8, 97, 17);
        Box->SetCaption("&PickChar1");
        Driver = std::make_unique<THeadlessDriver>(*Form);
        Form->Show();
        Driver->ProcessMessages();
        HeadlessBackend().SetScale({});
        switch (look) {
            case TLook::Normal: other->SetFocus(); break;
            case TLook::Pressed: Driver->MouseDown(THeadlessDriver::CenterOf(*Box)); break;
            case TLook::Disabled: Box->SetEnabled(false); break;
            case TLook::Focused: Box->SetFocus(); break;
        }
    }
    // Everything painted afresh, with or without the glyphs of the texts.
    TPicture Picture(bool glyphs) {
        Form->InvalidateRect(Form->ClientRect());
        TTextEngine::Instance().SetDrawGlyphs(glyphs);
        TPicture picture(Driver->Screenshot());
        TTextEngine::Instance().SetDrawGlyphs(true);
        return picture;
    }
    // Left of the box, in form coordinates.
    int BoxLeft() const { return 8 + (Box->Alignment() == taRightJustify ? 0 : Box->Width() - Box->BoxWidth()); }
    int CaptionLeft() const { return 8 + (Box->Alignment() == taRightJustify ? Box->BoxWidth() : 0); }
    ~TScaledForm() {
        Driver.reset();
        Form.reset();
    }
    std::unique_ptr<TForm> Form;
    TPickCharProbe* Box = nullptr;
    std::unique_ptr<THeadlessDriver> Driver;
};

// The device pixels of `big` that are not the pixel of `small` they
// enlarge by `k` each way; names the first few.
std::string NotEnlarged(const TPicture& small, const TPicture& big, int k) {
    if (big.Width != small.Width * k || big.Height != small.Height * k) return "sizes differ";
    std::string wrong;
    int count = 0;
    for (int y = 0; y < big.Height; ++y) {
        for (int x = 0; x < big.Width; ++x) {
            if (big.Pixel(x, y) == small.Pixel(x / k, y / k)) continue;
            if (++count <= 4) wrong += " (" + std::to_string(x) + ", " + std::to_string(y) + ")";
        }
    }
    return count == 0 ? std::string() : std::to_string(count) + " pixels, first at" + wrong;
}

TEST_F(PickCharTest, AtScaleTwoEveryPixelButTheGlyphsIsTheEnlargedPicture) {
    for (TLook look : {TLook::Normal, TLook::Pressed, TLook::Disabled, TLook::Focused}) {
        SCOPED_TRACE(LookNames[static_cast<int>(look)]);
        std::optional<TScaledForm> form(std::in_place, 1.0, look);
        const TPickState state = form->Box->PressState();
        const TRect caption = Rect(form->CaptionLeft(), 8, form->CaptionLeft() + form->Box->Width() - form->Box->BoxWidth(), 25);
        const TPicture a0 = form->Picture(false);
        const TPicture a = form->Picture(true);
        form.emplace(2.0, look);
        ASSERT_EQ(form->Box->PressState(), state);
        EXPECT_EQ(NotEnlarged(a0, form->Picture(false), 2), "");
        // The texts are there too, drawn at the device's resolution.
        const TPicture b = form->Picture(true);
        int blended = 0;
        for (int y = 2 * caption.Top; y < 2 * caption.Bottom; ++y) {
            for (int x = 2 * caption.Left; x < 2 * caption.Right; ++x) {
                blended += b.Pixel(x, y) != a.Pixel(x / 2, y / 2) ? 1 : 0;
            }
        }
        EXPECT_GT(blended, 0) << "the glyphs are not the enlarged ones";
    }
}

TEST_F(PickCharTest, TheLayoutIsTheSameAtEveryScale) {
    TRect bounds;
    int boxWidth = 0;
    {
        const TScaledForm one(1.0, TLook::Focused);
        bounds = one.Box->BoundsRect();
        boxWidth = one.Box->BoxWidth();
    }
    for (double factor : {1.25, 1.5, 2.0, 3.0}) {
        SCOPED_TRACE(factor);
        const TDeviceScale s = TDeviceScale::FromFactor(factor);
        TScaledForm scaled(factor, TLook::Focused);
        EXPECT_EQ(scaled.Box->BoundsRect(), bounds);
        EXPECT_EQ(scaled.Box->BoxWidth(), boxWidth);
        EXPECT_EQ(scaled.Form->ClientRect(), Rect(0, 0, 300, 120));
        EXPECT_EQ(scaled.Form->PixelsPerInch(), 96);
        const TPicture picture = scaled.Picture(true);
        EXPECT_EQ(picture.Width, s.Edge(300));
        EXPECT_EQ(picture.Height, s.Edge(120));
        // A click at the box's logical centre reaches it as at scale 1.
        TClickRecorder clicks;
        clicks.Attach(*scaled.Box);
        scaled.Driver->ClickControl(*scaled.Box);
        EXPECT_EQ(clicks.Count, 1);
    }
}

TEST_F(PickCharTest, AtEveryScaleTheBevelRingsAndTheFocusDotsAreWholeLines) {
    for (double factor : {1.25, 1.5, 1.75, 2.0}) {
        SCOPED_TRACE(factor);
        const TDeviceScale s = TDeviceScale::FromFactor(factor);
        TScaledForm form(factor, TLook::Focused);
        const TPicture p = form.Picture(false);
        const int widest = (s.Units() + TDeviceScale::Unit - 1) / TDeviceScale::Unit;  // a cell's
        // Down through the middle of the box: background, the outer ring's
        // shadow, the second ring's dark shadow, then the box's fill.
        const int x = s.Edge(form.BoxLeft() + form.Box->BoxWidth() / 2);
        int y = s.Edge(8);
        int shadow = 0;
        int dark = 0;
        for (; p.Pixel(x, y) == Shadow; ++y) ++shadow;
        for (; p.Pixel(x, y) == DkShadow; ++y) ++dark;
        EXPECT_EQ(p.Pixel(x, y), 0xFFFFFFu) << "the fill after the rings";
        EXPECT_GE(shadow, 1);
        EXPECT_GE(dark, s.LineWidth());
        EXPECT_LE(dark, std::max(widest, s.LineWidth()));
        EXPECT_GE(shadow + dark, s.Edge(10) - s.Edge(8)) << "the rings cover their logical rows";
        // Along the focus outline's top: dots of a line's width, with the
        // background between them.
        const int row = s.LineSpan(9, 9).first;
        const int right = s.Edge(form.CaptionLeft() + form.Box->Width() - form.Box->BoxWidth() - 1);
        int run = 0;
        int dots = 0;
        for (int dx = s.LineSpan(form.CaptionLeft() + 1, form.CaptionLeft() + 1).first; dx < right; ++dx) {
            if (p.Pixel(dx, row) == 0x000000) {
                ++run;
                continue;
            }
            EXPECT_EQ(p.Pixel(dx, row), Face) << dx;
            if (run > 0) {
                EXPECT_GE(run, s.LineWidth()) << "a dot ending at " << dx;
                EXPECT_LE(run, std::max(widest, s.LineWidth())) << "a dot ending at " << dx;
                ++dots;
            }
            run = 0;
        }
        EXPECT_GT(dots, 10);
    }
}

}  // namespace
}  // namespace pickchar::test
