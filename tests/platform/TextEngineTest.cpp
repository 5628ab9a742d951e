// The text engine: which faces the form resources' font names get, line
// heights, font heights and styles, bad input, and the bounded cache.

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <string>

#include "platform/graphics/Graphics.h"
#include "platform/graphics/BoundedCache.h"
#include "platform/graphics/Surface.h"
#include "platform/graphics/TextEngine.h"

namespace pickchar {
namespace {

// Written as UTF-8 bytes: the first two letters are full-width (EF BC AD is U+FF2D), so this is a
// different string from the plain ASCII "MS Gothic", which the tests look up as a case of its own.
const std::string Gothic = "\xEF\xBC\xAD\xEF\xBC\xB3 \xE3\x82\xB4\xE3\x82\xB7\xE3\x83\x83\xE3\x82\xAF";  // ＭＳ ゴシック
const std::string PGothic =
    "\xEF\xBC\xAD\xEF\xBC\xB3 \xEF\xBC\xB0\xE3\x82\xB4\xE3\x82\xB7\xE3\x83\x83\xE3\x82\xAF";  // ＭＳ Ｐゴシック
const std::string DayOfWeek = "\xE6\x9B\x9C\xE6\x97\xA5";                                     // 曜日

// The charset and style have defaults, so a test spells out only the attributes it varies. The
// caller owns the font.
std::unique_ptr<TFont> MakeFont(const std::string& name, int height, TFontCharset charset = DEFAULT_CHARSET,
                                TFontStyles style = {}) {
    auto font = std::make_unique<TFont>();
    font->SetName(name);
    font->SetHeight(height);
    font->SetCharset(charset);
    font->SetStyle(style);
    return font;
}

// Turns a font into the face number that the engine's measuring calls take. The engine behind
// Instance() is shared by the tests, so faces and runs asked for in one test may still be cached
// in the next.
int FaceOf(const std::unique_ptr<TFont>& font) { return TTextEngine::Instance().FaceOf(font->FaceRequest()); }

TEST(TextEngineTest, FormFontNamesResolveToInstalledFaces) {
    struct Case {
        std::string Name;
        TFontCharset Charset;
        std::string Text;
        std::string Family;
    };
    const Case cases[] = {
        {Gothic, SHIFTJIS_CHARSET, DayOfWeek, "IPAGothic"},
        {Gothic, SHIFTJIS_CHARSET, "Yes", "IPAGothic"},
        {"MS Gothic", SHIFTJIS_CHARSET, DayOfWeek, "IPAGothic"},
        {PGothic, SHIFTJIS_CHARSET, DayOfWeek, "IPAPGothic"},
        {"MS PGothic", DEFAULT_CHARSET, "No", "IPAPGothic"},
        {"MS UI Gothic", SHIFTJIS_CHARSET, "No", "IPAPGothic"},
        {"MS Sans Serif", DEFAULT_CHARSET, "Yes", "DejaVu Sans"},
        // Unknown names fall back through the fixed list, by charset.
        {"No Such Font Anywhere", DEFAULT_CHARSET, "Yes", "DejaVu Sans"},
        {"No Such Font Anywhere", SHIFTJIS_CHARSET, "Yes", "IPAGothic"},
        {"", DEFAULT_CHARSET, "Yes", "DejaVu Sans"},
        // A font without the characters hands them to the next in the list.
        {"MS Sans Serif", DEFAULT_CHARSET, DayOfWeek, "IPAGothic"},
    };
    TTextEngine& engine = TTextEngine::Instance();
    for (const Case& c : cases) {
        // The height stays at -12 throughout, so only the name, the charset and the text decide
        // the family.
        const int face = FaceOf(MakeFont(c.Name, -12, c.Charset));
        EXPECT_EQ(engine.FamilyFor(face, c.Text), c.Family) << c.Name << " / " << c.Text;
        // A matching family name does not show that the characters can be drawn; a count of zero
        // unknown glyphs does.
        EXPECT_EQ(engine.UnknownGlyphs(face, c.Text), 0) << c.Name << " / " << c.Text;
    }
}

TEST(TextEngineTest, TheSubstitutionTableCoversTheDemoFonts) {
    // Compares names exactly and takes the first match. A name missing from the table gives an
    // empty string, so the checks below fail with a readable difference. The return type is
    // spelled out because the closing braces alone could not be deduced.
    auto familyOf = [](std::string_view name) -> std::string {
        for (const TFontSubstitute& s : TTextEngine::Substitutes()) {
            if (s.Name == name) return std::string(s.Family);
        }
        return {};
    };
    EXPECT_EQ(familyOf(Gothic), "IPAGothic");
    EXPECT_EQ(familyOf(PGothic), "IPAPGothic");
    EXPECT_EQ(familyOf("MS Sans Serif"), "DejaVu Sans");
}

TEST(TextEngineTest, LineHeightIsTheSameForEveryTextOfAFont) {
    for (const auto& font : {MakeFont(Gothic, -12, SHIFTJIS_CHARSET), MakeFont("MS Sans Serif", -11)}) {
        // No device context is attached here: text is measured without a surface.
        TCanvas canvas;
        canvas.Font()->Assign(*font);
        // The height of the empty text is the reference. Descenders, an accented capital and
        // characters that may come from a fallback font must all match it, or lines of one font
        // would differ in spacing with their content.
        const int h = canvas.TextHeight("");
        EXPECT_GT(h, 0) << font->Name();
        for (const std::string& text : {std::string("Yes"), std::string("gjpqy"), DayOfWeek, std::string("\xC3\x89")}) {
            EXPECT_EQ(canvas.TextHeight(text), h) << font->Name() << " / " << text;
        }
    }
}

TEST(TextEngineTest, NegativeHeightIsTheEmAndPositiveTheCell) {
    TTextEngine& engine = TTextEngine::Instance();
    const int em12 = FaceOf(MakeFont("MS Sans Serif", -12));
    const int em24 = FaceOf(MakeFont("MS Sans Serif", -24));
    const int cell = engine.Metrics(em12).Height;
    EXPECT_GE(cell, 12) << "a 12 pixel em has a cell of at least 12";
    // Doubling the em should about double the cell, but both cells are whole pixels, so some slack
    // is left. With a cell of 14, for instance, anything from 26 to 30 would pass.
    const double ratio = static_cast<double>(engine.Metrics(em24).Height) / cell;
    EXPECT_GT(ratio, 1.8);
    EXPECT_LT(ratio, 2.2);
    EXPECT_GT(engine.TextWidth(em24, "Width"), engine.TextWidth(em12, "Width") * 3 / 2);

    // A positive height asks for the cell: the largest face whose cell fits.
    const int byCell = FaceOf(MakeFont("MS Sans Serif", cell));
    // The cell height measured from the 12 pixel em is asked for again as a positive height, so at
    // least one face fits it exactly and the result must be equal, not just close.
    EXPECT_EQ(engine.Metrics(byCell).Height, cell);
    EXPECT_LE(engine.Metrics(FaceOf(MakeFont("MS Sans Serif", 20))).Height, 20);
    // No em need give a cell of exactly 20, so up to two pixels less is accepted. Without this
    // lower bound a tiny face would also satisfy the check above.
    EXPECT_GE(engine.Metrics(FaceOf(MakeFont("MS Sans Serif", 20))).Height, 18);
}

TEST(TextEngineTest, StylesChangeTheFace) {
    TTextEngine& engine = TTextEngine::Instance();
    const int regular = FaceOf(MakeFont("MS Sans Serif", -13));
    const int bold = FaceOf(MakeFont("MS Sans Serif", -13, DEFAULT_CHARSET, {TFontStyle::fsBold}));
    // The style is part of what selects a face: the same name and height must not share one face
    // between regular and bold.
    EXPECT_NE(regular, bold);
    EXPECT_GT(engine.TextWidth(bold, "Hello World"), engine.TextWidth(regular, "Hello World"));

    // Underline and strike-out draw extra ink, not extra width.
    auto ink = [&](TFontStyles style) {
        // A new surface for each call keeps the ink of one style out of the count of the next. The
        // lambda returns the number of inked pixels together with the measured width.
        TSurface surface(80, 30);
        TDeviceContext dc(&surface, {0, 0}, surface.Bounds());
        TCanvas canvas;
        canvas.SetHandle(&dc);
        canvas.Font()->Assign(*MakeFont("MS Sans Serif", -13, DEFAULT_CHARSET, style));
        canvas.Font()->SetColor(clBlack);
        // With a clear brush no background is filled behind the text, so the pixels counted below
        // come from the glyphs and their lines alone.
        canvas.Brush()->SetStyle(TBrushStyle::bsClear);
        canvas.TextOut(2, 2, "ac");
        int dark = 0;
        for (int y = 0; y < 30; ++y) {
            // Counts any pixel that is no longer white, so the partly covered edges of glyphs are
            // included. This relies on the surface starting out white.
            for (int x = 0; x < 80; ++x) dark += surface.Pixel(x, y) != clWhite;
        }
        return std::pair{dark, canvas.TextWidth("ac")};
    };
    const auto plain = ink({});
    const auto underlined = ink({TFontStyle::fsUnderline});
    const auto struck = ink({TFontStyle::fsStrikeOut});
    EXPECT_GT(underlined.first, plain.first);
    EXPECT_GT(struck.first, plain.first);
    EXPECT_EQ(underlined.second, plain.second);
}

TEST(TextEngineTest, OneLineTextsDropLineBreaksAndReplaceBadBytes) {
    TTextEngine& engine = TTextEngine::Instance();
    const int face = FaceOf(MakeFont("MS Sans Serif", -11));
    struct Case {
        std::string Text;
        std::string SameAs;
    };
    // SameAs is the text expected after cleaning: CR, LF and NUL vanish, while a bad byte turns
    // into U+FFFD (EF BF BD). The two bytes E3 81 therefore become two replacement characters, not
    // one.
    const Case cases[] = {
        {"a\r\nb", "ab"},
        {std::string("a\0b", 3), "ab"},
        {"a\xFF", "a\xEF\xBF\xBD"},
        {"\xE3\x81", "\xEF\xBF\xBD\xEF\xBF\xBD"},              // a truncated sequence: one U+FFFD a byte
        {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},              // an overlong form
        {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // a surrogate
    };
    for (const Case& c : cases) {
        // The run holds the cleaned text, not the caller's bytes, so byte offsets into a run count
        // in the cleaned text.
        EXPECT_EQ(engine.Run(face, c.Text)->Text(), c.SameAs) << c.SameAs;
        EXPECT_EQ(engine.TextWidth(face, c.Text), engine.TextWidth(face, c.SameAs)) << c.SameAs;
    }
    // Well-formed UTF-8 comes back byte for byte.
    EXPECT_EQ(SanitizeUtf8("ok \xE6\x9B\x9C", ""), "ok \xE6\x9B\x9C");
}

TEST(TextEngineTest, AbsurdFontAttributesStillGiveAFace) {
    TTextEngine& engine = TTextEngine::Instance();
    // INT_MIN has no positive counterpart in int, so simply negating it to get the em would
    // overflow. Zero asks for neither an em nor a cell, yet must still give a face.
    for (int height : {INT_MIN, INT_MAX, 0, 1, -1, 100000}) {
        const int face = FaceOf(MakeFont("MS Sans Serif", height));
        const TFaceMetrics& m = engine.Metrics(face);
        EXPECT_GT(m.Height, 0) << height;
        // The bound holds for INT_MAX and 100000 too, so the size has to be capped rather than
        // passed on.
        EXPECT_LT(m.Height, 4000) << height;
        // Zero is allowed because at a height of one pixel a letter may round to no width.
        EXPECT_GE(engine.TextWidth(face, "x"), 0) << height;
    }
    // Pango reads a comma in a family name as a separator between families, the second name is not
    // UTF-8, and the third is far longer than a usual one. The failure message prints only the
    // length, since the name itself may be unprintable.
    for (const std::string& name : {std::string("DejaVu Sans,Evil"), std::string("\xFF\xFE"), std::string(300, 'N')}) {
        const int face = FaceOf(MakeFont(name, -12));
        EXPECT_GT(engine.TextWidth(face, "Yes"), 0) << name.size();
    }
}

// Pango counts widths in 1/1024 pixel in an int, which a line of more than
// about two million pixels passes; such lines still add up exactly, and a
// width past the range of int saturates.
TEST(TextEngineTest, LinesWiderThanPangoUnitsHoldAddUpAndWiderThanIntSaturate) {
    TTextEngine& engine = TTextEngine::Instance();
    const int face = FaceOf(MakeFont("MS Sans Serif", -11));
    // The widths are long long so that the products below are computed in 64 bits.
    const long long x = engine.TextWidth(face, "x");
    const long long day = engine.TextWidth(face, "\xE6\x97\xA5");  // 日, from the Japanese fallback
    std::string days;
    for (int i = 0; i < 100000; ++i) days += "\xE6\x97\xA5";
    const std::string unit = "Abc \xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E ";  // Abc 日本語
    std::string mixed;
    while (mixed.size() < 1200000) mixed += unit;
    // Only whole units are appended, so the division is exact: a unit has 14 bytes, and 85715 of
    // them make 1200010 bytes, the first multiple to reach 1200000.
    const long long units = static_cast<long long>(mixed.size() / unit.size());

    struct Case { std::string text; long long width; };
    const Case cases[] = {
        {std::string(310000, 'x'), 310000 * x},
        {std::string(150000, 'x') + days + std::string(150000, 'x'), 300000 * x + 100000 * day},
        {mixed, units * engine.TextWidth(face, unit)},
    };
    for (const Case& c : cases) {
        // INT_MAX / 1024 is 2097151 pixels. For the first case that means an "x" of at least 7
        // pixels, as 310000 * 7 is 2170000; with a narrower letter the test would prove nothing,
        // so it stops here.
        ASSERT_GT(c.width, INT_MAX / 1024) << "the case must pass the range of Pango units";
        EXPECT_EQ(engine.TextWidth(face, c.text), c.width) << c.text.size() << " bytes";
    }

    // At the largest em, a million letters are wider than int holds.
    const int huge = FaceOf(MakeFont("MS Sans Serif", -2048));
    // The LL suffix keeps the product itself from overflowing. The letter has to be at least 1953
    // pixels wide for 1100000 of them to pass INT_MAX.
    ASSERT_GT(1100000LL * engine.TextWidth(huge, "W"), INT_MAX);
    const std::string wide(1100000, 'W');
    EXPECT_EQ(engine.TextWidth(huge, wide), INT_MAX);
    TCanvas canvas;
    canvas.Font()->SetHeight(-2048);
    TRect r = Rect(0, 0, 0, 0);
    // DT_CALCRECT only measures into r. The tab joins two parts that are each already at the
    // limit, so adding them up must saturate as well instead of wrapping to a negative width.
    canvas.DrawText(wide + "\t" + wide, r, DT_CALCRECT | DT_EXPANDTABS);
    EXPECT_EQ(r.Right, INT_MAX);
}

// An item wider than a piece may be is shaped once and cut at clusters:
// every character keeps its place, in either direction.
TEST(TextEngineTest, AnItemCutIntoPiecesKeepsEveryCharacterInItsPlace) {
    TTextEngine& engine = TTextEngine::Instance();
    const int face = FaceOf(MakeFont("MS Sans Serif", -11));
    struct Case {
        std::string letter;
        bool rightToLeft;
    };
    for (const Case& c : {Case{"x", false}, Case{"\xD7\x90", true}}) {  // x, and the Hebrew alef
        const int letter = engine.TextWidth(face, c.letter);
        // Just enough letters to pass the Pango limit. With a letter of 7 pixels, 2097151 / 7 +
        // 1000 gives 300593 letters, or 2104151 pixels.
        const int count = INT_MAX / 1024 / letter + 1000;
        std::string text;
        for (int i = 0; i < count; ++i) text += c.letter;
        const auto run = engine.Run(face, text);
        ASSERT_EQ(run->Width(), static_cast<long long>(count) * letter) << c.letter;
        // Samples some 38 characters spread over the whole line, as checking all of them would be
        // slow.
        for (int k = 0; k < count; k += count / 37) {
            // In right-to-left text the first character lies at the right end: for k = 0 the span
            // runs from (count - 1) * letter to count * letter.
            const int left = c.rightToLeft ? (count - 1 - k) * letter : k * letter;
            // CharSpan takes a byte offset, so the index is multiplied by the letter's size; the
            // alef takes two bytes.
            EXPECT_EQ(engine.CharSpan(*run, static_cast<std::size_t>(k) * c.letter.size()),
                      std::make_pair(left, left + letter))
                << c.letter << " #" << k;
        }
    }
}

// A mask larger than a run may keep (a long text, a huge font) covers only
// what can be seen, is not kept, and costs only that: a line of two million
// pixels centred on a small surface shows its middle, not nothing.
TEST(TextEngineTest, AHugeTextIsRenderedOnlyWhereItCanBeSeen) {
    TTextEngine& engine = TTextEngine::Instance();
    const int face = FaceOf(MakeFont("MS Sans Serif", -200));
    const std::string text(20000, 'x');
    const auto run = engine.Run(face, text);
    ASSERT_GT(run->Width(), 2000000);
    // A strip 300 pixels wide, far inside a run of more than two million, so the mask must start
    // well away from the text's origin.
    const TRect window = Rect(1000000, 0, 1000300, 120);
    const TGlyphMask& mask = engine.Mask(*run, {}, &window);
    EXPECT_GE(mask.X, window.Left);
    EXPECT_LE(mask.X + mask.Width, window.Right);
    EXPECT_LE(mask.Height, window.Height());
    // Fully covered pixels show that the mask really holds glyph shapes; an empty mask would pass
    // the size checks above.
    EXPECT_GT(std::count_if(mask.Alpha.begin(), mask.Alpha.end(), [](std::uint8_t a) { return a == 255; }), 0);
    // From here on only the address is used: the next oversized mask takes over the same slot, so
    // the contents of `mask` had to be checked first.
    const TGlyphMask* first = &mask;
    const auto other = engine.Run(face, text + "y");
    EXPECT_EQ(&engine.Mask(*other, {}, &window), first) << "neither is kept: both come from the one slot";
    const auto small = engine.Run(face, "x");
    const TGlyphMask* kept = &engine.Mask(*small);
    EXPECT_EQ(&engine.Mask(*small), kept) << "a small mask is kept on its run";

    for (double factor : {1.0, 2.0}) {
        const TDeviceScale scale = TDeviceScale::FromFactor(factor);
        // The surface is sized in device pixels, while the device context and the text rectangle
        // below stay at 300 by 100 in logical units. At factor 2 this shows that the visible part
        // is worked out in the right units.
        TSurface surface(scale.Edge(300), scale.Edge(100));
        surface.SetScale(scale);
        TDeviceContext dc(&surface, TPoint{0, 0}, Rect(0, 0, 300, 100));
        TCanvas canvas;
        // Declared after the canvas and the device context, so it is destroyed before either of
        // them.
        const TCanvasDC attached(canvas, &dc);
        canvas.Font()->SetHeight(-200);
        canvas.Brush()->SetStyle(TBrushStyle::bsClear);
        TRect r = Rect(0, 0, 300, 100);
        canvas.DrawText(text, r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        int inked = 0;
        for (int y = 0; y < surface.Height(); ++y) {
            for (int x = 0; x < surface.Width(); ++x) inked += surface.Pixel(x, y) == 0x000000 ? 1 : 0;
        }
        EXPECT_GT(inked, 0) << "the middle of the line, at scale " << factor;
    }
}

TEST(TextEngineTest, MeasuringIsCachedButSurvivesAClear) {
    TTextEngine& engine = TTextEngine::Instance();
    const int face = FaceOf(MakeFont("MS Sans Serif", -11));
    const auto first = engine.Run(face, "cached");
    // Compares pointers, not contents: the second request must return the very same run.
    EXPECT_EQ(engine.Run(face, "cached"), first);
    engine.ClearTextCache();
    const auto again = engine.Run(face, "cached");
    // `first` still holds the old run, so its memory cannot be reused and a different pointer
    // really means a new run.
    EXPECT_NE(again, first);
    EXPECT_EQ(again->Width(), first->Width());
    EXPECT_EQ(first->Text(), "cached") << "a dropped run stays usable for whoever holds it";
}

// --- TBoundedCache ----------------------------------------------------------------

struct IntHash {
    std::size_t operator()(int v) const { return std::hash<int>()(v); }
};

TEST(BoundedCacheTest, HoldsAtMostItsCapacityAndKeepsWhatIsUsed) {
    // A capacity of 8 is small enough for the 100 insertions below to force entries out many
    // times.
    TBoundedCache<int, int, IntHash, std::equal_to<>> cache(8);
    cache.Insert(0, 100);
    for (int i = 1; i < 100; ++i) {
        cache.Insert(i, i * 10);
        EXPECT_LE(cache.Size(), 8u) << "after " << i;
        // The lookup itself counts as a use, which is what keeps key 0 alive while newer keys are
        // dropped. ASSERT is needed because the next line dereferences the result.
        ASSERT_NE(cache.Find(0), nullptr) << "the entry used every time was dropped after " << i;
        EXPECT_EQ(*cache.Find(0), 100);
    }
    // Key 1 was inserted early and not looked up until now, with 98 insertions after it.
    EXPECT_EQ(cache.Find(1), nullptr) << "an old unused entry is dropped";
    ASSERT_NE(cache.Find(99), nullptr);
    EXPECT_EQ(*cache.Find(99), 990);
    cache.Clear();
    EXPECT_EQ(cache.Size(), 0u);
    // Clearing spares nothing, not even the entry that was used all along.
    EXPECT_EQ(cache.Find(0), nullptr);
}

}  // namespace
}  // namespace pickchar
