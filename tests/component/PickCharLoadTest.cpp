// Pick boxes read from form resources: what loading defers to Loaded, and
// what Loaded makes of the stored values.

#include <memory>
#include <string>
#include <vector>

#include "PickCharTestSupport.h"
#include "platform/core/Reader.h"
#include "platform/core/Writer.h"

namespace pickchar::test {
namespace {

// A form whose published BoxClick the resources bind OnClick to.
class TLoadForm : public TForm {
public:
    using TForm::TForm;
    // The function-local static builds the class info once, on first use. Registering BoxClick
    // under its name is what lets a resource line "OnClick = BoxClick" resolve to this method.
    static const TClassInfo& StaticClassInfo() {
        static const TClassInfo info = TClassInfo::Of<TLoadForm>(
            "TLoadForm", &TForm::StaticClassInfo(),
            [](TClassBuilder<TLoadForm>& b) { b.Method("BoxClick", &TLoadForm::BoxClick); });
        return info;
    }
    const TClassInfo& ClassType() const override { return StaticClassInfo(); }

    // Logs each click as name, colon, character, for example "PickChar1:Q". A click that arrives
    // while the box is still loading gains the suffix " loading", so the exact comparisons in the
    // tests also prove when the event fired. The assertion returns from this handler only, leaving
    // such a click unlogged.
    void BoxClick(TObject* Sender) {
        auto* box = dynamic_cast<TPickChar*>(Sender);
        ASSERT_NE(box, nullptr);
        Clicks.push_back(box->Name() + ":" + static_cast<char>(box->SelChar()) +
                         (box->ComponentState().Contains(TComponentStateItem::csLoading) ? " loading" : ""));
    }
    std::vector<std::string> Clicks;
};

class Loading : public PickCharTest {
protected:
    void SetUp() override {
        PickCharTest::SetUp();
        Form = std::make_unique<TLoadForm>(nullptr);
    }
    // The form goes first, so its boxes are destroyed while whatever the base fixture set up still
    // exists.
    void TearDown() override {
        Form.reset();
        PickCharTest::TearDown();
    }
    // Reads a form holding one pick box with the given property lines.
    TPickChar& Read(const std::string& properties) {
        // The properties are pasted in unchanged before "  end", so each line must carry its own
        // four-space indent and end with a newline.
        ReadComponentResource(*Form, "object LoadForm: TLoadForm\n  object PickChar1: TPickChar\n" + properties +
                                         "  end\nend\n");
        // A missing box throws because a gtest ASSERT needs a void function and this one returns a
        // reference. That reference is good only while Form holds the box; replacing Form ends it.
        auto* box = dynamic_cast<TPickChar*>(Form->FindComponent("PickChar1"));
        if (box == nullptr) throw std::runtime_error("no PickChar1 was read");
        return *box;
    }
    std::unique_ptr<TLoadForm> Form;
};

TEST_F(Loading, ChecksTheStoredSelectionWhenLoadingEnds) {
    struct Case { const char* stored; TChar expected; int beeps; };
    // The list offers 1, 0, Y and N, whose codes run from '0' (48) to 'Y' (89). 'Z' (90) lies
    // above that range and ends at 'Y'; #0 lies below it and ends at '0'. Both beep, while folding
    // 'y' to 'Y' is silent.
    const Case cases[] = {
        {"'1'", '1', 0},
        {"'y'", 'Y', 0},  // folded
        {"'Z'", 'Y', 1},  // clamped
        {"#0", '0', 1},
    };
    for (const Case& c : cases) {
        // A new form for each case starts with an empty Clicks and no earlier PickChar1 for
        // FindComponent to return.
        Form = std::make_unique<TLoadForm>(nullptr);
        // The count carries over from case to case, so only the difference across the read is
        // compared.
        const int beeps = Beeps();
        TPickChar& box = Read(std::string("    SelChar = ") + c.stored +
                              "\n    SelectStr = '1 : Yes, 0 : No, Y : Yes, N : No'\n    OnClick = BoxClick\n");
        EXPECT_EQ(box.SelChar(), c.expected) << "stored " << c.stored;
        EXPECT_EQ(Beeps() - beeps, c.beeps) << "stored " << c.stored;
        EXPECT_EQ(box.BoxType(), pctYesNo) << "the stored text equals the preset, so it was ignored";
        EXPECT_FALSE(box.ComponentState().Contains(TComponentStateItem::csLoading));
        EXPECT_FALSE(box.ComponentState().Contains(TComponentStateItem::csReading));
        // One OnClick, from Loaded, after the loading flag is gone.
        EXPECT_EQ(Form->Clicks, std::vector<std::string>{std::string("PickChar1:") + static_cast<char>(c.expected)})
            << "stored " << c.stored;
        EXPECT_EQ(CheckChoiceList(TakeSnapshot(box)), "");
    }
}

TEST_F(Loading, AStoredListReplacesTheStoredPresetUnlessItIsThePreset) {
    // The days are given as decimal character codes, #26085 being 日. The text ends in a code
    // outside the quotes, so no closing quote follows it.
    const std::string japaneseDays =
        "'1 : '#26085',  2 : '#26376',  3 : '#28779',  4 : '#27700',  5 : '#26408',  6 : '#37329',  7 : '#22303";
    for (bool japanese : {false, true}) {
        // The locale decides what the pctDayOfWeek preset contains, so it is set before the box is
        // read. The same stored list then equals the preset in Japanese and keeps the type, but
        // differs in English and turns the box into pctCustom.
        InitBoxTypeStrings(japanese ? JapaneseTestLocale() : EnglishTestLocale());
        Form = std::make_unique<TLoadForm>(nullptr);
        TPickChar& box = Read("    BoxType = pctDayOfWeek\n    SelChar = '1'\n    SelectStr = " + japaneseDays +
                              "\n    OnClick = BoxClick\n");
        EXPECT_EQ(box.SelectStr(), "1 : 日,  2 : 月,  3 : 火,  4 : 水,  5 : 木,  6 : 金,  7 : 土");
        EXPECT_EQ(box.BoxType(), japanese ? pctDayOfWeek : pctCustom) << (japanese ? "Japanese" : "English");
        EXPECT_EQ(box.SelChar(), '1');
        EXPECT_FALSE(box.Checked());
        EXPECT_EQ(Form->Clicks, std::vector<std::string>{"PickChar1:1"});
    }
}

TEST_F(Loading, AListStoredWhileLoadingSelectsNothingUntilLoaded) {
    TPickChar& box = Read("    SelChar = 'q'\n    SelectStr = 'Q : queen, K : king'\n    OnClick = BoxClick\n");
    EXPECT_EQ(box.BoxType(), pctCustom);
    EXPECT_EQ(box.SelChar(), 'Q') << "'q' was kept while loading and folded by Loaded, not replaced by 'K'";
    EXPECT_EQ(Form->Clicks, std::vector<std::string>{"PickChar1:Q"});
}

TEST_F(Loading, AppendsTheListToHintOnlyWhenItIsMissing) {
    struct Case { const char* hint; bool designing; const char* expected; };
    // A null hint leaves the Hint line out of the resource altogether. The third case already
    // contains the list in mid-text and stays as it is; the designing cases show that nothing is
    // appended then.
    const Case cases[] = {
        {nullptr, false, "1 : a, 2 : b"},
        {"'Pick: '", false, "Pick: 1 : a, 2 : b"},
        {"'see 1 : a, 2 : b here'", false, "see 1 : a, 2 : b here"},
        {nullptr, true, ""},
        {"'Pick: '", true, "Pick: "},
    };
    for (const Case& c : cases) {
        Form = std::make_unique<TLoadForm>(nullptr);
        // This has to precede Read, because the hint is settled during loading.
        if (c.designing) Form->SetDesigning(true);
        std::string props;
        if (c.hint) props += std::string("    Hint = ") + c.hint + "\n";
        props += "    Modes = [pcmAddHint]\n    SelChar = '1'\n    SelectStr = '1 : a, 2 : b'\n";
        TPickChar& box = Read(props);
        EXPECT_EQ(box.Hint(), c.expected) << "stored hint " << (c.hint ? c.hint : "(none)")
                                          << (c.designing ? ", designing" : "");
    }
}

TEST_F(Loading, NeverFindsTheListInsideACharacterOfHint) {
    // The list's first bytes are the last two of 日 (E6 97 A5), which the
    // stored Hint ends with: that is no occurrence, so the list is appended.
    TPickChar& box = Read("    Hint = '日 1:x'\n    Modes = [pcmAddHint]\n    SelChar = '1'\n"
                          "    SelectStr = '\x97\xA5 1:x'\n");
    // A plain byte search would find the list at offset 1, since 日 1:x is E6 97 A5 20 31 3A 78 and
    // the list is the same bytes without E6. The doubled tail shows that a match must begin on a
    // character boundary.
    EXPECT_EQ(box.Hint(), "日 1:x\x97\xA5 1:x");
}

TEST_F(Loading, ADisabledBoxEndsDisabled) {
    TPickChar& box = Read("    Enabled = False\n    SelChar = '1'\n    SelectStr = '1 : a, 2 : b'\n");
    EXPECT_EQ(TakeSnapshot(box).PressState, pkDisabled);
    // A box created in code, with no stored properties, is the control: its idle state shows that
    // the disabled state above came from the resource.
    TPickChar& other = *new TPickChar(Form.get());
    EXPECT_EQ(TakeSnapshot(other).PressState, pkIdle);
}

TEST_F(Loading, SizesOnceFromItsTextsWhateverWasStored) {
    TPickChar& box = Read(
        "    Width = 300\n    Height = 60\n    Caption = 'Accept'\n    BoxWidth = 50\n    SelChar = '1'\n"
        "    SelectStr = '1 : one, 2 : three'\n");
    const TSize item = Measure(*box.BoxFont(), "three");
    const TSize caption = Measure(*box.Font(), "Accept");
    // If "three" measured 30 by 13 and "Accept" 40 by 13, the box would be 36 wide, the whole
    // control 80 wide (40 + 30 + 6 + 4) and 19 high, the larger of 19 and 17. None of the stored
    // 300, 60 and 50 survives.
    EXPECT_EQ(box.BoxWidth(), item.cx + 6);
    EXPECT_EQ(box.Width(), caption.cx + item.cx + 6 + 4);
    EXPECT_EQ(box.Height(), std::max(item.cy + 6, caption.cy + 4));

    // A caption of several lines keeps the stored size.
    Form = std::make_unique<TLoadForm>(nullptr);
    // The #13#10 in the caption is a line break. Only BoxWidth is still computed from the list
    // here.
    TPickChar& lines = Read(
        "    Width = 300\n    Height = 60\n    Caption = 'two'#13#10'lines'\n    BoxWidth = 50\n    SelChar = '1'\n"
        "    SelectStr = '1 : one, 2 : three'\n");
    EXPECT_EQ(lines.Width(), 300);
    EXPECT_EQ(lines.Height(), 60);
    EXPECT_EQ(lines.BoxWidth(), item.cx + 6);
}

TEST_F(Loading, AListThatListsNothingStopsTheRead) {
    // A try block is used because the message and the property path are both inspected. FAIL
    // leaves the test at once if nothing was thrown.
    try {
        Read("    SelChar = '1'\n    SelectStr = 'no pairs'\n");
        FAIL() << "the resource was read";
    } catch (const EReadError& e) {
        EXPECT_NE(e.Message().find("Invalid string (no pairs)"), std::string::npos) << e.Message();
        EXPECT_EQ(e.Property(), "PickChar1.SelectStr");
    }
    // The box whose property failed must not stay behind in the form.
    EXPECT_EQ(Form->FindComponent("PickChar1"), nullptr);
}

TEST_F(Loading, WritesWhatItReadsBack) {
    // The stored list is the preset's own text, so reading it leaves BoxType at pctLongDayNames,
    // and the copy must come to the same result.
    TPickChar& box = Read(
        "    Caption = 'Day'\n    BoxType = pctLongDayNames\n    Modes = [pcmArrowWrap, pcmEnterNext]\n"
        "    SelChar = '3'\n    SelectStr = '" + BoxTypeStrings(pctLongDayNames) + "'\n    OnClick = BoxClick\n");
    const std::string text = WriteComponentResource(*Form);
    EXPECT_EQ(text.find("AutoSize"), std::string::npos) << "defaults are left out:\n" << text;
    EXPECT_EQ(text.find("TabStop"), std::string::npos) << text;
    EXPECT_LT(text.find("BoxType"), text.find("SelChar")) << text;
    EXPECT_LT(text.find("SelChar"), text.find("SelectStr")) << text;

    // The copy goes into a second form so that both boxes are alive when their snapshots are
    // compared.
    auto again = std::make_unique<TLoadForm>(nullptr);
    ReadComponentResource(*again, text);
    auto* copy = dynamic_cast<TPickChar*>(again->FindComponent("PickChar1"));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(DescribeDifference(TakeSnapshot(box), TakeSnapshot(*copy)), "");
    EXPECT_EQ(copy->BoxType(), pctLongDayNames);
    EXPECT_EQ(copy->Caption(), "Day");
}

TEST_F(Loading, ColorIsWrittenOnlyWhenItIsNeitherTheParentsNorTheDeclaredDefault) {
    struct Case { const char* stored; const char* written; };
    // With clWindow only ParentColor = False is written: the colour equals the declared default
    // and is left out, but the box no longer follows its parent.
    const Case cases[] = {
        {"", ""},                                        // the form's colour, through ParentColor
        {"    Color = clWindow\n", "    ParentColor = False\n"},  // the declared default
        {"    Color = clRed\n", "    Color = clRed\n    ParentColor = False\n"},
    };
    for (const Case& c : cases) {
        Form = std::make_unique<TLoadForm>(nullptr);
        Read(std::string(c.stored) + "    SelChar = '1'\n");
        const std::string text = WriteComponentResource(*Form);
        // The box's own lines are indented by four spaces.
        std::string colours;
        for (std::size_t at = 0; at < text.size();) {
            // The added 1 keeps the newline in the line, so the collected text compares directly
            // with the expected strings.
            const std::size_t end = text.find('\n', at) + 1;
            const std::string line = text.substr(at, end - at);
            // Calling rfind with position 0 tests for a prefix. The four spaces keep out the
            // form's own Color line, which is indented less.
            if (line.rfind("    Color = ", 0) == 0 || line.rfind("    ParentColor = ", 0) == 0) colours += line;
            at = end;
        }
        EXPECT_EQ(colours, c.written) << "stored:\n" << c.stored << "written:\n" << text;
    }
}

}  // namespace
}  // namespace pickchar::test
