// The push button, the panel and the group box: Enter and Esc by the
// focused control's dialog code, Space, the mouse and the pressed look,
// accelerators, the button's ModalResult; their pixels at device scales 1
// and 2; their form resource; and what assistive technology reads.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/controls/ControlAccessible.h"
#include "platform/controls/ExtCtrls.h"
#include "platform/controls/Forms.h"
#include "platform/controls/HeadlessDriver.h"
#include "platform/controls/StdCtrls.h"
#include "platform/core/Reader.h"
#include "platform/core/Writer.h"
#include "platform/graphics/Surface.h"
#include "tests/platform/SurfaceInk.h"

namespace pickchar {
namespace {

using test::CountColor;
using test::InkBounds;

constexpr TColor White = 0xFFFFFF;     // clBtnHighlight
constexpr TColor Black = 0x000000;     // cl3DDkShadow
constexpr TColor Shadow = 0x808080;    // clBtnShadow
constexpr TColor Face = 0xC0C0C0;      // clBtnFace, cl3DLight

// A focusable control that answers a dialog code of the test's choice and
// records the keys that reach it.
class TKeyProbe : public TCustomControl {
public:
    TKeyProbe(TWinControl* parent, std::int64_t dialogCode) : TCustomControl(parent), DialogCode(dialogCode) {
        SetParent(parent);
        SetBounds(200, 10, 20, 20);
        SetTabStop(true);
    }
    std::int64_t DialogCode;
    std::vector<TWord> Keys;

protected:
    std::int64_t GetDlgCode() const override { return DialogCode; }
    void KeyDown(TWord& key, TShiftState shift) override {
        Keys.push_back(key);
        TCustomControl::KeyDown(key, shift);
    }
};

class TLookingButton : public TButton {
public:
    using TButton::TButton;
    using TButtonControl::Pressed;
};

// Owned by the form, as a resource's controls are, wherever it stands.
TButton* NewButton(TWinControl* parent, const std::string& caption, TRect bounds) {
    TCustomForm* form = GetParentForm(parent);
    auto* button = new TButton(form != nullptr ? static_cast<TComponent*>(form) : parent);
    button->SetParent(parent);
    button->SetCaption(caption);
    button->SetBounds(bounds.Left, bounds.Top, bounds.Width(), bounds.Height());
    return button;
}

// Enter clicks the default button and Esc the cancel button unless the
// focused control takes the key itself, which its dialog code says; a
// focused push button takes Enter as its own click.
TEST(ButtonKeys, EnterAndEscGoToTheirButtonsUnlessTheFocusedControlTakesThem) {
    struct Row {
        const char* What;
        std::int64_t ProbeCode;
        bool FocusCancel;
        bool OkDisabled;
        TWord Key;
        TShiftState Shift;
        int OkClicks;
        int CancelClicks;
        bool ProbeSawKey;
    };
    const Row rows[] = {
        {"Enter on a plain control clicks the default button", 0, false, false, VK_RETURN, {}, 1, 0, false},
        {"Esc on a plain control clicks the cancel button", 0, false, false, VK_ESCAPE, {}, 0, 1, false},
        {"a control that acts on Enter keeps it", DLGC_WANTRETURN, false, false, VK_RETURN, {}, 0, 0, true},
        {"but leaves Esc to the cancel button", DLGC_WANTRETURN, false, false, VK_ESCAPE, {}, 0, 1, false},
        {"a control that takes every key keeps Enter", DLGC_WANTALLKEYS, false, false, VK_RETURN, {}, 0, 0, true},
        {"and Esc", DLGC_WANTALLKEYS, false, false, VK_ESCAPE, {}, 0, 0, true},
        {"Shift+Enter is no button's", 0, false, false, VK_RETURN, {ssShift}, 0, 0, true},
        {"a disabled default button takes no Enter", 0, false, true, VK_RETURN, {}, 0, 0, true},
        {"Enter on another push button clicks that one", 0, true, false, VK_RETURN, {}, 0, 1, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.What);
        TForm form(nullptr);
        form.SetBounds(0, 0, 300, 100);
        auto* probe = new TKeyProbe(&form, row.ProbeCode);
        TButton* ok = NewButton(&form, "&OK", Bounds(10, 50, 75, 25));
        ok->SetDefault(true);
        TButton* cancel = NewButton(&form, "Cancel", Bounds(100, 50, 75, 25));
        cancel->SetCancel(true);
        int okClicks = 0;
        int cancelClicks = 0;
        ok->SetOnClick([&okClicks](TObject*) { ++okClicks; });
        cancel->SetOnClick([&cancelClicks](TObject*) { ++cancelClicks; });
        ok->SetEnabled(!row.OkDisabled);
        form.Show();
        THeadlessDriver user(form);
        user.ProcessMessages();
        ASSERT_TRUE(probe->Focused());
        if (row.FocusCancel) cancel->SetFocus();
        user.Key(row.Key, row.Shift);
        EXPECT_EQ(okClicks, row.OkClicks);
        EXPECT_EQ(cancelClicks, row.CancelClicks);
        EXPECT_EQ(!probe->Keys.empty(), row.ProbeSawKey);
    }
}

// Each row acts on a focused button beside another control and reads
// whether it looks pressed and how often it clicked.
TEST(Button, SpaceAndTheMouseClickOnReleaseAndAPressLooksPressedOnlyOverTheButton) {
    struct Row {
        const char* Action;
        std::function<void(THeadlessDriver&, TPoint inside, TPoint outside)> Act;
        bool Pressed;
        int Clicks;
    };
    const Row rows[] = {
        {"a left press", [](THeadlessDriver& d, TPoint in, TPoint) { d.MouseDown(in); }, true, 0},
        {"a left press moved off the button",
         [](THeadlessDriver& d, TPoint in, TPoint out) {
             d.MouseDown(in);
             d.MouseMove(out);
         },
         false, 0},
        {"moved off and back",
         [](THeadlessDriver& d, TPoint in, TPoint out) {
             d.MouseDown(in);
             d.MouseMove(out);
             d.MouseMove(in);
         },
         true, 0},
        {"moved off, back and released",
         [](THeadlessDriver& d, TPoint in, TPoint out) {
             d.MouseDown(in);
             d.MouseMove(out);
             d.MouseMove(in);
             d.MouseUp(in);
         },
         false, 1},
        {"released off the button",
         [](THeadlessDriver& d, TPoint in, TPoint out) {
             d.MouseDown(in);
             d.MouseMove(out);
             d.MouseUp(out);
         },
         false, 0},
        {"two quick clicks", [](THeadlessDriver& d, TPoint in, TPoint) { d.DoubleClick(in); }, false, 2},
        {"Space pressed", [](THeadlessDriver& d, TPoint, TPoint) { d.KeyDown(VK_SPACE); }, true, 0},
        {"Space tapped", [](THeadlessDriver& d, TPoint, TPoint) { d.Key(VK_SPACE); }, false, 1},
        {"its accelerator typed on the other control",
         [](THeadlessDriver& d, TPoint, TPoint) {
             d.Key(VK_TAB);
             d.Type("g");
         },
         false, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Action);
        TForm form(nullptr);
        form.SetBounds(0, 0, 300, 100);
        auto* button = new TLookingButton(&form);
        button->SetParent(&form);
        button->SetBounds(10, 10, 75, 25);
        button->SetCaption("&Go");
        new TKeyProbe(&form, 0);
        int clicks = 0;
        button->SetOnClick([&clicks](TObject*) { ++clicks; });
        form.Show();
        THeadlessDriver user(form);
        user.ProcessMessages();
        ASSERT_TRUE(button->Focused());
        row.Act(user, THeadlessDriver::CenterOf(*button), TPoint{150, 80});
        EXPECT_EQ(button->Pressed(), row.Pressed);
        EXPECT_EQ(clicks, row.Clicks);
        EXPECT_TRUE(button->Focused());
    }
}

TEST(Button, AClickGivesItsFormTheButtonsModalResultBeforeOnClick) {
    TForm form(nullptr);
    TButton* yes = NewButton(&form, "&Yes", Bounds(10, 10, 75, 25));
    yes->SetModalResult(mrYes);
    TButton* plain = NewButton(&form, "&Plain", Bounds(100, 10, 75, 25));
    TModalResult seen = mrNone;
    yes->SetOnClick([&](TObject*) { seen = form.ModalResult(); });
    yes->Click();
    EXPECT_EQ(seen, mrYes);
    EXPECT_EQ(form.ModalResult(), mrYes);
    plain->Click();  // mrNone leaves the form's result alone
    EXPECT_EQ(form.ModalResult(), mrYes);
    yes->SetOnClick([&](TObject*) { form.SetModalResult(mrNone); });  // a handler may take it back
    yes->Click();
    EXPECT_EQ(form.ModalResult(), mrNone);
}

TEST(GroupBox, ItsAcceleratorFocusesTheFirstControlInside) {
    TForm form(nullptr);
    form.SetBounds(0, 0, 300, 160);
    TButton* outside = NewButton(&form, "&Elsewhere", Bounds(200, 10, 75, 25));
    auto* group = new TGroupBox(&form);
    group->SetParent(&form);
    group->SetBounds(10, 10, 180, 120);
    group->SetCaption("&Options");
    auto* first = new TCheckBox(&form);
    first->SetParent(group);
    first->SetBounds(8, 20, 100, 17);
    first->SetCaption("&Notify");
    TButton* second = NewButton(group, "&Apply", Bounds(8, 50, 75, 25));
    form.Show();
    THeadlessDriver user(form);
    user.ProcessMessages();
    outside->SetFocus();
    user.Type("o");
    EXPECT_TRUE(first->Focused());
    EXPECT_FALSE(first->Checked()) << "the group's accelerator only focuses";
    user.Type("a");  // the accelerators of the controls inside still reach them
    EXPECT_TRUE(second->Focused());

    // A group with nothing inside that takes the focus lets its character
    // go on to the focused control.
    auto* empty = new TGroupBox(&form);
    empty->SetParent(&form);
    empty->SetBounds(200, 50, 90, 80);
    empty->SetCaption("&Remarks");
    std::vector<TChar> typed;
    second->SetOnKeyPress([&typed](TObject*, TChar& key) { typed.push_back(key); });
    user.Type("r");
    EXPECT_TRUE(second->Focused());
    EXPECT_EQ(typed, std::vector<TChar>{'r'});
}

// --- Painting ---------------------------------------------------------------------

std::string Hex(TColor c) {
    char text[16];
    std::snprintf(text, sizeof text, "%06X", static_cast<unsigned>(c));
    return text;
}

// A form of buttons, a panel and a group box, painted at the scale of the
// parameter. Points are logical, within a control; negative coordinates
// count from its right or bottom edge (-1 is the last pixel).
class StandardControlsPaint : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        HeadlessBackend().SetScale(TDeviceScale::FromFactor(GetParam()));
        Form = std::make_unique<TForm>(nullptr);
        Form->SetBounds(0, 0, 300, 180);
        Plain = NewButton(Form.get(), "&Plain", Bounds(10, 10, 75, 25));
        Default = NewButton(Form.get(), "&Default", Bounds(100, 10, 75, 25));
        Default->SetDefault(true);
        Probe = new TKeyProbe(Form.get(), 0);
        Panel = new TPanel(Form.get());
        Panel->SetParent(Form.get());
        Panel->SetBounds(10, 60, 100, 40);
        Panel->SetBevelInner(bvLowered);
        Panel->SetCaption("P");
        Group = new TGroupBox(Form.get());
        Group->SetParent(Form.get());
        Group->SetBounds(130, 60, 150, 100);
        Group->SetCaption("&Group");
        Form->Show();
        User = std::make_unique<THeadlessDriver>(*Form);
        User->ProcessMessages();
        Probe->SetFocus();
    }
    void TearDown() override {
        User.reset();
        Form.reset();
        HeadlessBackend().SetScale({});
    }
    int S() const { return GetParam(); }
    // The device pixel at the top left of a logical point of `c`.
    TColor At(const TControl& c, int x, int y) {
        const TSurface& s = User->Screenshot();
        const int lx = c.Left() + (x < 0 ? c.Width() + x : x);
        const int ly = c.Top() + (y < 0 ? c.Height() + y : y);
        return s.Pixel(lx * S(), ly * S());
    }
    // A logical rectangle of `c` in device pixels of the form.
    TRect Device(const TControl& c, TRect r) const {
        return Rect((c.Left() + r.Left) * S(), (c.Top() + r.Top) * S(), (c.Left() + r.Right) * S(),
                    (c.Top() + r.Bottom) * S());
    }
    struct TPoint3 {
        int X;
        int Y;
        TColor Color;
    };
    // The first point of `points` whose pixel is not its colour, or "".
    std::string Check(const TControl& c, std::initializer_list<TPoint3> points) {
        for (const TPoint3& p : points) {
            const TColor got = At(c, p.X, p.Y);
            if (got != p.Color) {
                return c.Caption() + " at (" + std::to_string(p.X) + ", " + std::to_string(p.Y) + ") is " + Hex(got) +
                       ", not " + Hex(p.Color);
            }
        }
        return {};
    }

    std::unique_ptr<TForm> Form;
    TButton* Plain = nullptr;
    TButton* Default = nullptr;
    TKeyProbe* Probe = nullptr;
    TPanel* Panel = nullptr;
    TGroupBox* Group = nullptr;
    std::unique_ptr<THeadlessDriver> User;
};

TEST_P(StandardControlsPaint, AButtonIsRaisedTheDefaultOneFramedAndAPressedOneFlat) {
    const int w = 37;  // the middle of a 75-pixel button
    const int h = 12;
    // Raised: light top and left, dark bottom and right, in two rings.
    EXPECT_EQ(Check(*Plain, {{w, 0, White}, {0, h, White}, {w, 1, Face}, {w, -1, Black}, {-1, h, Black},
                             {w, -2, Shadow}, {-2, h, Shadow}, {4, 4, Face}}),
              "");
    // The default button, which Enter would click, wears a dark frame round that.
    EXPECT_EQ(Check(*Default, {{w, 0, Black}, {0, h, Black}, {w, 1, White}, {1, h, White}, {w, -1, Black},
                               {w, -2, Black}, {w, -3, Shadow}}),
              "");

    // Focused, the plain one is what Enter clicks: framed, with a dotted focus
    // rectangle inside; the default one loses its frame.
    Plain->SetFocus();
    EXPECT_EQ(Check(*Plain, {{w, 0, Black}, {w, 1, White}, {4, 4, Black}, {5, 4, Face}, {4, -5, Black}}), "");
    EXPECT_EQ(Check(*Default, {{w, 0, White}, {w, -1, Black}, {w, -2, Shadow}}), "");

    // Pressed: flat, a shadow ring inside the frame, the caption a pixel down
    // and right.
    const TRect inside = Device(*Plain, Rect(5, 5, 70, 20));
    const TRect ink = InkBounds(User->Screenshot(), inside, Face);
    User->MouseDown(THeadlessDriver::CenterOf(*Plain));
    EXPECT_EQ(Check(*Plain, {{w, 0, Black}, {w, 1, Shadow}, {1, h, Shadow}, {w, -2, Shadow}, {w, -1, Black}}), "");
    const TRect pressedInk = InkBounds(User->Screenshot(), inside, Face);
    EXPECT_EQ(pressedInk.Left, ink.Left + S());
    EXPECT_EQ(pressedInk.Top, ink.Top + S());
    User->MouseUp(THeadlessDriver::CenterOf(*Plain));

    // Disabled, the caption is embossed: a light copy under a grey one.
    const TRect caption = Device(*Default, Rect(5, 5, 70, 20));
    EXPECT_EQ(CountColor(User->Screenshot(), caption, White), 0);
    Default->SetEnabled(false);
    EXPECT_GT(CountColor(User->Screenshot(), caption, White), 0);
}

TEST_P(StandardControlsPaint, APanelsBevelsFrameItsFaceWithTheCaptionInTheMiddle) {
    // Raised outside, lowered inside, the face within.
    EXPECT_EQ(Check(*Panel, {{50, 0, White}, {0, 20, White}, {50, -1, Shadow}, {-1, 20, Shadow},
                             {50, 1, Shadow}, {1, 20, Shadow}, {50, -2, White}, {-2, 20, White}, {5, 5, Face}}),
              "");
    const TRect ink = InkBounds(User->Screenshot(), Device(*Panel, Rect(2, 2, 98, 38)), Face);
    ASSERT_FALSE(ink.IsEmpty());
    const int middle = (Panel->Left() + 50) * S();
    EXPECT_LE(std::abs((ink.Left + ink.Right) / 2 - middle), S()) << "the caption is centred";

    Panel->SetBevelOuter(bvLowered);
    Panel->SetBevelInner(bvNone);
    EXPECT_EQ(Check(*Panel, {{50, 0, Shadow}, {50, -1, White}, {50, 1, Face}}), "");
}

TEST_P(StandardControlsPaint, AGroupBoxIsAnEtchedFrameWithItsCaptionInTheTopEdge) {
    TCanvas measure;
    measure.Font()->Assign(*Group->Font());
    const int top = measure.TextHeight("0") / 2 - 1;
    const int captionRight = 8 + measure.TextWidth("Group");
    // Etched: a dark line with a light one inside it, and a light one
    // outside the dark one at the bottom and right.
    EXPECT_EQ(Check(*Group, {{0, 50, Shadow}, {1, 50, White}, {-1, 50, White}, {-2, 50, Shadow},
                             {75, -1, White}, {75, -2, Shadow}, {4, top, Shadow}, {4, top + 1, White},
                             {captionRight + 4, top, Shadow}, {captionRight + 4, top + 1, White}, {20, 50, Face}}),
              "");
    // The caption stands over the top edge, 8 pixels in, and hides it there.
    const TRect above = InkBounds(User->Screenshot(), Device(*Group, Rect(0, 0, captionRight + 4, top)), Face);
    ASSERT_FALSE(above.IsEmpty());
    EXPECT_GE(above.Left, (Group->Left() + 8) * S());
    const TRect edge = Device(*Group, Rect(8, top, captionRight, top + 1));
    EXPECT_LT(CountColor(User->Screenshot(), edge, Shadow), edge.Width() * S() / 2);
}

INSTANTIATE_TEST_SUITE_P(Scales, StandardControlsPaint, ::testing::Values(1, 2));

// --- Form resources and accessibility -------------------------------------------------

TEST(StandardControlsResource, WhatIsWrittenReadsBackTheSame) {
    HeadlessBackend();
    TForm form(nullptr);
    form.SetName("Settings");
    form.SetBounds(0, 0, 300, 200);
    auto* panel = new TPanel(&form);
    panel->SetName("Status");
    panel->SetParent(&form);
    panel->SetAlign(alBottom);
    panel->SetAlignment(taLeftJustify);
    panel->SetBevelOuter(bvNone);
    panel->SetBevelInner(bvLowered);
    panel->SetCaption("Ready");
    auto* group = new TGroupBox(&form);
    group->SetName("Options");
    group->SetParent(&form);
    group->SetBounds(8, 8, 200, 100);
    group->SetAnchors({akLeft, akTop, akRight});
    group->SetCaption("&Options");
    TButton* ok = NewButton(group, "OK", Bounds(8, 60, 75, 25));
    ok->SetName("OkButton");
    ok->SetCaption("&OK");
    ok->SetDefault(true);
    ok->SetModalResult(mrOk);
    TButton* cancel = NewButton(&form, "Cancel", Bounds(216, 8, 75, 25));
    cancel->SetName("CancelButton");
    cancel->SetCaption("Cancel");
    cancel->SetCancel(true);
    cancel->SetModalResult(mrCancel);
    cancel->SetAnchors({akRight, akTop});

    const std::string written = WriteComponentResource(form);
    const std::string expected = R"(object Settings: TForm
  Left = 0
  Top = 0
  Width = 300
  Height = 200
  Caption = 'Settings'
  Font.Color = clWindowText
  Font.Height = -11
  Font.Name = 'MS Sans Serif'
  Font.Style = []
  PixelsPerInch = 96
  TextHeight = 13
  object Status: TPanel
    Left = 0
    Top = 159
    Width = 300
    Height = 41
    Align = alBottom
    Alignment = taLeftJustify
    BevelInner = bvLowered
    BevelOuter = bvNone
    Caption = 'Ready'
    TabOrder = 0
  end
  object Options: TGroupBox
    Left = 8
    Top = 8
    Width = 200
    Height = 100
    Anchors = [akLeft, akTop, akRight]
    Caption = '&Options'
    TabOrder = 1
    object OkButton: TButton
      Left = 8
      Top = 60
      Width = 75
      Height = 25
      Caption = '&OK'
      Default = True
      ModalResult = 1
      TabOrder = 0
    end
  end
  object CancelButton: TButton
    Left = 216
    Top = 8
    Width = 75
    Height = 25
    Anchors = [akTop, akRight]
    Cancel = True
    Caption = 'Cancel'
    ModalResult = 2
    TabOrder = 2
  end
end
)";
    EXPECT_EQ(written, expected);

    TForm again(nullptr);
    ReadComponentResource(again, written);
    EXPECT_EQ(WriteComponentResource(again), written);
    auto* readOk = dynamic_cast<TButton*>(again.FindComponent("OkButton"));
    auto* readPanel = dynamic_cast<TPanel*>(again.FindComponent("Status"));
    ASSERT_TRUE(readOk && readPanel);
    EXPECT_TRUE(readOk->Default());
    EXPECT_EQ(readOk->ModalResult(), mrOk);
    EXPECT_EQ(readOk->Parent(), again.FindComponent("Options"));
    EXPECT_EQ(readPanel->BevelInner(), bvLowered);
    EXPECT_EQ(readPanel->Color(), clBtnFace);
}

TEST(StandardControlsAccessible, RolesNamesAndActionsAreWhatAUserExpects) {
    HeadlessBackend();
    TForm form(nullptr);
    form.SetBounds(0, 0, 300, 200);
    TButton* ok = NewButton(&form, "&OK", Bounds(10, 10, 75, 25));
    ok->SetDefault(true);
    int clicks = 0;
    ok->SetOnClick([&clicks](TObject*) { ++clicks; });
    auto* named = new TPanel(&form);
    named->SetParent(&form);
    named->SetCaption("Status");
    auto* bare = new TPanel(&form);
    bare->SetParent(&form);
    auto* group = new TGroupBox(&form);
    group->SetParent(&form);
    group->SetCaption("&Options");
    form.Show();
    THeadlessDriver user(form);
    user.ProcessMessages();

    struct Row {
        TControl* Control;
        TAccessibleRole Role;
        const char* Name;
        int Actions;
    };
    const Row rows[] = {
        {ok, TAccessibleRole::arPushButton, "OK", 1},
        {named, TAccessibleRole::arPanel, "Status", 0},
        {bare, TAccessibleRole::arFiller, "", 0},
        {group, TAccessibleRole::arGrouping, "Options", 0},
    };
    for (const Row& row : rows) {
        TAccessible* a = row.Control->Accessible();
        EXPECT_EQ(a->Role(), row.Role) << row.Name;
        EXPECT_EQ(a->Name(), row.Name);
        EXPECT_EQ(a->ActionCount(), row.Actions) << row.Name;
    }
    TAccessible* button = ok->Accessible();
    EXPECT_EQ(button->ActionName(0), "click");
    EXPECT_EQ(button->KeyBinding(), "<Alt>o");
    EXPECT_TRUE(button->States().Contains(TAccessibleState::asDefault));
    EXPECT_TRUE(button->States().Contains(TAccessibleState::asFocusable));
    EXPECT_TRUE(button->DoAction(0));
    user.ProcessMessages();  // run by the loop, after the client's call
    EXPECT_EQ(clicks, 1);
    ok->SetEnabled(false);
    EXPECT_FALSE(button->DoAction(0)) << "a disabled button runs no action";
    EXPECT_EQ(clicks, 1);
    ok->SetDefault(false);
    EXPECT_FALSE(button->States().Contains(TAccessibleState::asDefault));
}

}  // namespace
}  // namespace pickchar
