// The pick box itself: defaults, published properties, plain setters,
// automatic sizing and the font and text messages.

#include <climits>
#include <string>
#include <vector>

#include "PickCharTestSupport.h"

namespace pickchar::test {
namespace {

using Basics = PickCharTest;

// Drives a pick box through its public setters and checks the resulting fields, sizes and
// repaints, with a probe class opening the protected state. Basics and Sizing build unparented
// boxes under English presets, while Setters and Messages use a box on a shown form. On that form,
// Settle has to run between steps, because pending paint and the counters would otherwise carry
// over into the next check. Expected sizes come from ExpectedSize, which measures text in the
// box's current fonts, so they hold whatever font the machine supplies.
TEST_F(Basics, NewBoxHasEveryDefault) {
    TPickCharProbe box(nullptr);
    EXPECT_EQ(box.BoxType(), pctYesNo);
    EXPECT_EQ(box.SelectStr(), "1 : Yes, 0 : No, Y : Yes, N : No");
    EXPECT_EQ(box.SelChar(), '0');
    EXPECT_FALSE(box.Checked());
    // The range ends follow character codes, not the order of SelectStr: '0' is 48 and 'Y' is 89,
    // although N is written last. ListText walks the codes upwards too, so digits come before
    // letters.
    EXPECT_EQ(box.FirstChar(), '0');
    EXPECT_EQ(box.LastChar(), 'Y');
    EXPECT_EQ(box.ListText(), "0=No 1=Yes N=No Y=Yes");
    EXPECT_EQ(box.LongestItem(), "Yes");
    EXPECT_EQ(box.Width(), 97);
    EXPECT_EQ(box.Height(), 17);
    EXPECT_TRUE(box.TabStop());
    EXPECT_EQ(box.Alignment(), taRightJustify);
    EXPECT_TRUE(box.AutoSize());
    EXPECT_EQ(box.BoxColor(), clWindow);
    EXPECT_EQ(box.Modes(), (TPickCharModes{pcmArrowWrap, pcmClickChecked}));
    EXPECT_EQ(box.Hint(), "");
    EXPECT_EQ(box.ImeMode(), TImeMode::imDisable);
    EXPECT_EQ(box.PressState(), pkIdle);
    // Measured from "Yes" in the box font, not the 20 that Create starts with.
    EXPECT_EQ(box.BoxWidth(), Measure(*box.BoxFont(), "Yes").cx + 6);
    // Sizing measures in the canvas font and leaves the control's own font alone.
    EXPECT_TRUE(box.ParentFont());
    EXPECT_EQ(CheckChoiceList(TakeSnapshot(box)), "");
}

TEST_F(Basics, IsRegisteredWithItsPublishedPropertiesInDeclarationOrder) {
    // Compares addresses: the registry has to hand back the class's one info object, not an equal
    // copy.
    ASSERT_EQ(FindClass("TPickChar"), &TPickChar::StaticClassInfo());
    ASSERT_NE(TPickChar::StaticClassInfo().Factory(), nullptr);

    std::vector<std::string> names;
    for (const TPropInfo* p : TPickChar::StaticClassInfo().Properties()) names.push_back(p->Name);
    const std::vector<std::string> expected = {
        "Name", "Tag", "Left", "Top", "Width", "Height", "Cursor", "Hint", "HelpContext",
        "Alignment", "AutoSize", "BoxColor", "BoxFont", "BoxType", "BoxWidth", "Modes", "SelChar", "SelectStr",
        "Caption", "Color", "DragCursor", "DragMode", "Enabled", "Font", "ParentColor", "ParentFont",
        "ParentShowHint", "PopupMenu", "ShowHint", "TabOrder", "TabStop", "Visible",
        "OnClick", "OnDragDrop", "OnDragOver", "OnEndDrag", "OnEnter", "OnExit", "OnKeyDown", "OnKeyPress",
        "OnKeyUp", "OnMouseDown", "OnMouseMove", "OnMouseUp", "OnStartDrag",
    };
    // The comparison is by position, so a property that is added, dropped or merely moved fails
    // here.
    EXPECT_EQ(names, expected);

    // An empty def means the property declares no default at all, which differs from a default of
    // zero or false.
    struct Case { const char* name; std::optional<TPropValue> def; };
    // Enumerations and sets are held as 64-bit integers. Alignment 1 is taRightJustify, BoxType 1
    // is pctYesNo, and Modes is 2 + 8 = 10, the bits of pcmArrowWrap and pcmClickChecked. BoxWidth
    // declares 20 even though a new box already reports a measured width.
    const Case defaults[] = {
        {"Alignment", TPropValue(std::int64_t{1})},
        {"AutoSize", TPropValue(true)},
        {"BoxColor", TPropValue(static_cast<std::int64_t>(clWindow))},
        {"BoxFont", std::nullopt},
        {"BoxType", TPropValue(std::int64_t{1})},
        {"BoxWidth", TPropValue(std::int64_t{20})},
        {"Modes", TPropValue(std::int64_t{(1 << 1) | (1 << 3)})},
        {"SelChar", std::nullopt},
        {"SelectStr", std::nullopt},
        {"TabStop", TPropValue(true)},
        {"TabOrder", TPropValue(std::int64_t{-1})},
        {"DragCursor", TPropValue(std::int64_t{crDrag})},
        {"Enabled", TPropValue(true)},
        {"Visible", TPropValue(true)},
    };
    for (const Case& c : defaults) {
        const TPropInfo* p = TPickChar::StaticClassInfo().FindProperty(c.name);
        // Has to stop the test on null, since the next line dereferences p.
        ASSERT_NE(p, nullptr) << c.name;
        EXPECT_EQ(p->Default, c.def) << "declared default of " << c.name;
    }
    // A name's position in ValueNames is its ordinal, and for a set also its bit number, so the
    // order matters as much as the spelling.
    const TPropInfo* modes = TPickChar::StaticClassInfo().FindProperty("Modes");
    EXPECT_EQ(modes->ValueNames, (std::vector<std::string>{"pcmAddHint", "pcmArrowWrap", "pcmCaseSensitive",
                                                           "pcmClickChecked", "pcmEnterChecked", "pcmEnterNext"}));
    const TPropInfo* type = TPickChar::StaticClassInfo().FindProperty("BoxType");
    EXPECT_EQ(type->ValueNames, (std::vector<std::string>{"pctCustom", "pctYesNo", "pctTrueFalse", "pctOnOff",
                                                          "pctDayOfWeek", "pctLongDayNames"}));
    // Two names only: taCenter exists in the type but is not offered here, in line with
    // SetAlignment ignoring it.
    EXPECT_EQ(TPickChar::StaticClassInfo().FindProperty("Alignment")->ValueNames,
              (std::vector<std::string>{"taLeftJustify", "taRightJustify"}));
}

TEST_F(Basics, EnumerationsKeepTheirOrdinals) {
    EXPECT_EQ(static_cast<int>(pctLongDayNames), 5);
    EXPECT_EQ(static_cast<int>(pcmEnterNext), 5);
    EXPECT_EQ(static_cast<int>(pkDisabled), 0);
    EXPECT_EQ(static_cast<int>(pkStepping), 4);
    EXPECT_EQ(static_cast<int>(pkIdle), 5);
    // Ordinals serve as bit numbers: pcmAddHint gives 1 << 0 and pcmEnterNext gives 1 << 5,
    // together 0x21.
    EXPECT_EQ(TPickCharModes({pcmAddHint, pcmEnterNext}).ToBits(), 0x21);
    // Checked while compiling. Six modes need six bits, so the set still fits its single byte.
    static_assert(sizeof(TPickCharModes) == 1 && sizeof(TPickState) == 1 && sizeof(TPickCharType) == 1);
}

TEST_F(Basics, ModesReconcileTheTwoEnterModes) {
    struct Case { TPickCharModes current; TPickCharModes requested; TPickCharModes expected; };
    // When both enter modes are requested, the one not already on wins, and pcmEnterNext wins if
    // neither was. Otherwise the request replaces the old set rather than adding to it, which is
    // why pcmAddHint disappears in the fourth case. In the last case 0xFF asks for both with none
    // on, so the result is 0x2F: bits 0 to 3 and 5.
    const Case cases[] = {
        {{pcmEnterNext}, {pcmEnterChecked, pcmEnterNext}, {pcmEnterChecked}},
        {{pcmEnterChecked}, {pcmEnterChecked, pcmEnterNext}, {pcmEnterNext}},
        {{}, {pcmEnterChecked, pcmEnterNext}, {pcmEnterNext}},
        {{pcmEnterNext, pcmAddHint}, {pcmEnterChecked, pcmEnterNext, pcmArrowWrap}, {pcmEnterChecked, pcmArrowWrap}},
        {{pcmEnterChecked}, {pcmEnterNext}, {pcmEnterNext}},
        // Bits beyond the six modes are dropped.
        {{}, TPickCharModes::FromBits(0xFF),
         {pcmAddHint, pcmArrowWrap, pcmCaseSensitive, pcmClickChecked, pcmEnterNext}},
    };
    for (const Case& c : cases) {
        TPickChar box(nullptr);
        // Replaces the modes a new box starts with, so the outcome depends on the case alone.
        box.SetModes(c.current);
        box.SetModes(c.requested);
        EXPECT_EQ(box.Modes().ToBits(), c.expected.ToBits())
            << "current " << +c.current.ToBits() << ", requested " << +c.requested.ToBits();
    }
}

using Setters = PickCharOnFormTest;

TEST_F(Setters, AnUnchangedValueNeitherRepaintsNorRecreates) {
    // SetUp has already settled the form, so one set of checks at the end covers all seven calls.
    // A single repaint, recreation or CM_CHANGED from any of them would show.
    Box->SetAlignment(Box->Alignment());
    Box->SetAutoSize(Box->AutoSize());
    Box->SetBoxColor(Box->BoxColor());
    Box->SetBoxWidth(Box->BoxWidth());
    Box->SetModes(Box->Modes());
    Box->SetBoxType(Box->BoxType());
    Box->SetSelectStr(Box->SelectStr());
    EXPECT_FALSE(Repainted());
    EXPECT_EQ(Box->RecreateCount, 0);
    EXPECT_EQ(Form->ChangedCount, 0);
}

TEST_F(Setters, EachChangeTakesItsOwnWayToTheScreen) {
    Box->SetAlignment(taLeftJustify);
    EXPECT_EQ(Box->Alignment(), taLeftJustify);
    // The probe's CreateWnd only counts and never calls the base, so this sees the request for a
    // new window without one being made.
    EXPECT_EQ(Box->RecreateCount, 1) << "Alignment recreates the window";
    EXPECT_TRUE(Repainted());
    // Without this the form would still need painting, and the repaint checks further down would
    // pass on the alignment change alone.
    Settle();

    Box->SetAlignment(taCenter);
    EXPECT_EQ(Box->Alignment(), taLeftJustify) << "not a side of the box";
    EXPECT_EQ(Box->RecreateCount, 0);
    Settle();

    Box->SetBoxColor(clRed);
    EXPECT_EQ(Box->BoxColor(), clRed);
    EXPECT_TRUE(Repainted());
    Settle();

    const int width = Box->Width();
    // AutoSize is still on here. The setter must not start a sizing, which would overwrite the 40
    // at once.
    Box->SetBoxWidth(40);
    EXPECT_EQ(Box->BoxWidth(), 40);
    EXPECT_EQ(Box->Width(), width) << "the control keeps its size";
    EXPECT_TRUE(Repainted());
    Settle();

    Box->SetModes({pcmAddHint});
    EXPECT_EQ(Box->Modes(), TPickCharModes{pcmAddHint});
    EXPECT_FALSE(Repainted()) << "Modes repaints nothing";
    EXPECT_EQ(Box->Hint(), "") << "and leaves Hint alone";
    EXPECT_EQ(Box->RecreateCount, 0);
}

// The size AdjustBounds gives a box with these texts and fonts.
struct TExpectedSize {
    int BoxWidth;
    int Width;
    int Height;
};
// The caller names the description to measure, so a wrong choice of longest item by the box shows
// up as a difference. With an 18 by 12 item and a 30 by 13 caption, the box is 18 + 6 = 24 wide
// and the control 30 + 24 + 4 = 58 wide and max(18, 17) = 18 high. This holds for a caption of one
// line.
TExpectedSize ExpectedSize(const TPickChar& box, const std::string& longest) {
    const TSize item = Measure(*box.BoxFont(), longest);
    const TSize caption = Measure(*box.Font(), box.Caption());
    const int boxWidth = item.cx + 6;
    return {boxWidth, caption.cx + boxWidth + 4, std::max(item.cy + 6, caption.cy + 4)};
}

using Sizing = PickCharTest;

TEST_F(Sizing, FollowsTheLongestDescriptionAndTheCaption) {
    TPickCharProbe box(nullptr);
    // A position other than zero reveals a sizing that moves the control as well.
    box.SetLeft(10);
    box.SetTop(5);
    box.SetCaption("Accept");
    TExpectedSize e = ExpectedSize(box, "Yes");
    EXPECT_EQ(box.BoxWidth(), e.BoxWidth);
    EXPECT_EQ(box.Width(), e.Width);
    EXPECT_EQ(box.Height(), e.Height);
    EXPECT_EQ(box.Left(), 10);
    EXPECT_EQ(box.Top(), 5);

    // The caption is measured as stored, its ampersand included.
    box.SetCaption("&Accept");
    e = ExpectedSize(box, "Yes");
    EXPECT_EQ(box.Width(), e.Width);
    // Strictly greater, because equality would mean the ampersand had added no width to the
    // measured caption.
    EXPECT_GT(e.Width, ExpectedSize(box, "Yes").BoxWidth + Measure(*box.Font(), "Accept").cx + 4);

    // Of descriptions with the most bytes the first is measured, however
    // wide the others are in pixels.
    box.SetSelectStr("1 : iii, 2 : WWW, 3 : ii");
    EXPECT_EQ(box.LongestItem(), "iii");
    e = ExpectedSize(box, "iii");
    EXPECT_EQ(box.BoxWidth(), e.BoxWidth);
    EXPECT_EQ(box.Width(), e.Width);
    EXPECT_EQ(box.Height(), e.Height);
}

TEST_F(Sizing, FollowsBothFonts) {
    TPickCharProbe box(nullptr);
    box.SetCaption("Accept");
    // The font is changed through its own object, not through a setter of the box, so the box has
    // to hear of the change from the font.
    box.BoxFont()->SetHeight(-24);
    TExpectedSize e = ExpectedSize(box, "Yes");
    EXPECT_EQ(box.BoxWidth(), e.BoxWidth);
    EXPECT_EQ(box.Height(), e.Height);

    box.Font()->SetHeight(-30);
    e = ExpectedSize(box, "Yes");
    EXPECT_EQ(box.Width(), e.Width);
    EXPECT_EQ(box.Height(), e.Height);

    // Assigning a font copies it; the box never takes the caller's object.
    auto external = std::make_unique<TFont>();
    external->SetHeight(-9);
    external->SetStyle({TFontStyle::fsBold});
    TFont* const own = box.BoxFont();
    box.SetBoxFont(external.get());
    EXPECT_EQ(box.BoxFont(), own);
    EXPECT_EQ(box.BoxFont()->Height(), -9);
    EXPECT_TRUE(box.BoxFont()->SameAs(*external));
    EXPECT_EQ(box.BoxWidth(), ExpectedSize(box, "Yes").BoxWidth);
    // With the caller's font destroyed, the next change and sizing can rely only on the box's own
    // copy.
    external.reset();
    box.BoxFont()->SetHeight(-12);
    EXPECT_EQ(box.BoxWidth(), ExpectedSize(box, "Yes").BoxWidth);

    // Null is accepted and leaves the present font as it is, so the height of -12 stays.
    box.SetBoxFont(nullptr);
    EXPECT_EQ(box.BoxFont()->Height(), -12);
}

TEST_F(Sizing, ACaptionOfSeveralLinesKeepsTheSizeButNotTheBoxWidth) {
    TPickCharProbe box(nullptr);
    box.SetCaption("two\r\nlines");
    EXPECT_EQ(box.Width(), 97);
    EXPECT_EQ(box.Height(), 17);
    // Starts another sizing while the caption still has two lines: the box width follows the new
    // font, but the control stays at 97 by 17.
    box.BoxFont()->SetHeight(-24);
    EXPECT_EQ(box.BoxWidth(), Measure(*box.BoxFont(), "Yes").cx + 6);
    EXPECT_EQ(box.Width(), 97);
    EXPECT_EQ(box.Height(), 17);
}

TEST_F(Sizing, WithoutAutoSizeNothingMovesUntilItIsTurnedOnAgain) {
    TPickCharProbe box(nullptr);
    box.SetAutoSize(false);
    EXPECT_EQ(box.Width(), 97) << "turning it off resizes nothing";
    const int boxWidth = box.BoxWidth();
    // With AutoSize on, any of these four changes would start a sizing, so each route has to
    // respect the switch.
    box.SetCaption("A much longer caption");
    box.BoxFont()->SetHeight(-30);
    box.Font()->SetHeight(-30);
    box.SetSelectStr("1 : a rather long description");
    EXPECT_EQ(box.BoxWidth(), boxWidth);
    EXPECT_EQ(box.Width(), 97);
    EXPECT_EQ(box.Height(), 17);

    // Turning it on sizes at once from the current caption, fonts and descriptions, with no
    // further change needed.
    box.SetAutoSize(true);
    const TExpectedSize e = ExpectedSize(box, "a rather long description");
    EXPECT_EQ(box.BoxWidth(), e.BoxWidth);
    EXPECT_EQ(box.Width(), e.Width);
    EXPECT_EQ(box.Height(), e.Height);
}

TEST_F(Sizing, ABoxWidthSetByHandLastsUntilTheNextSizing) {
    TPickCharProbe box(nullptr);
    box.SetBoxWidth(40);
    EXPECT_EQ(box.BoxWidth(), 40);
    // Setting the width by hand does not turn AutoSize off, so the new caption measures "Yes"
    // again and discards the 40.
    box.SetCaption("x");
    EXPECT_EQ(box.BoxWidth(), Measure(*box.BoxFont(), "Yes").cx + 6);
}

TEST_F(Sizing, ADescriptionWiderThanPangoUnitsHoldSizesExactlyAndWiderThanIntSaturates) {
    // 310,000 letters once sized the box 6 pixels wide: their width in
    // Pango's units wrapped. So did a 1.2 MB list of Latin and Japanese.
    TPickCharProbe box(nullptr);
    const int x = Measure(*box.BoxFont(), "x").cx;
    box.SetSelectStr("a : " + std::string(310000, 'x'));
    // Pango counts 1024 units to a pixel, so an int of units ends at 2,097,151 pixels. At 7 pixels
    // a letter this text is 2,170,000 wide: too much in units, yet well within int in pixels.
    EXPECT_EQ(box.BoxWidth(), 310000 * x + 6);
    EXPECT_EQ(box.Width(), ExpectedSize(box, box.LongestItem()).Width);

    const std::string unit = "Abc \xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E ";  // Abc 日本語
    std::string mixed;
    while (mixed.size() < 1200000) mixed += unit;
    // The loop appends whole units of 14 bytes, so this divides exactly: 85,715 units make
    // 1,200,010 bytes.
    const int units = static_cast<int>(mixed.size() / unit.size());
    // The second description is far shorter, so the first remains the one that is measured.
    box.SetSelectStr("a : " + mixed + "end, b : " + unit);
    EXPECT_EQ(box.BoxWidth(), units * Measure(*box.BoxFont(), unit).cx + Measure(*box.BoxFont(), "end").cx + 6);

    // In the largest font a million letters are wider than int holds: the
    // box and the control stop at the widest.
    box.BoxFont()->SetHeight(-2048);
    box.SetSelectStr("a : " + std::string(1100000, 'W'));
    // Compared with INT_MAX directly, because ExpectedSize adds its margins in plain int and could
    // overflow at this width.
    EXPECT_EQ(box.BoxWidth(), INT_MAX);
    EXPECT_EQ(box.Width(), INT_MAX);
}

using Messages = PickCharOnFormTest;

TEST_F(Messages, AFontInheritedFromTheFormResizesTheBox) {
    Box->SetCaption("Accept");
    // The form's font reaches the box only while ParentFont is on, so the rest would prove nothing
    // without it.
    ASSERT_TRUE(Box->ParentFont());
    Form->Font()->SetHeight(-28);
    EXPECT_EQ(Box->Font()->Height(), -28);
    const TExpectedSize e = ExpectedSize(*Box, "Yes");
    EXPECT_EQ(Box->Width(), e.Width);
    EXPECT_EQ(Box->Height(), e.Height);
    EXPECT_TRUE(Repainted());
}

TEST_F(Messages, ACaptionChangeThatKeepsTheSizeStillRepaints) {
    Box->SetCaption("ab");
    // Clears the paint left by the first caption. The second has the same letters, so its repaint
    // has to come from the text change and not from a new size.
    Settle();
    Box->SetCaption("ba");  // the same width in any font worth the name
    ASSERT_EQ(Box->Width(), ExpectedSize(*Box, "Yes").Width);
    EXPECT_TRUE(Repainted());
}

}  // namespace
}  // namespace pickchar::test
