// Focus, keyboard and mouse routing of the component layer, driven through
// the headless backend as a user would drive a real window.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/controls/Forms.h"
#include "platform/controls/StdCtrls.h"
#include "platform/controls/HeadlessDriver.h"
#include "platform/graphics/Surface.h"

namespace pickchar {
namespace {

using ::testing::ElementsAre;
using Log = std::vector<std::string>;

// A windowed control that records what reaches it.
class TProbe : public TCustomControl {
public:
    // The form is both owner and parent, so deleting the form frees the probe. The probes of a
    // test write to the same log, which makes the order of events across controls visible. A test
    // that sets its own handler replaces the one installed here, and with it that log line.
    TProbe(TWinControl* parent, const std::string& name, Log& log, int left, bool tabStop = true)
        : TCustomControl(parent), FLog(log) {
        SetName(name);
        SetParent(parent);
        SetBounds(left, 10, 40, 20);
        SetTabStop(tabStop);
        SetOnEnter([this](TObject*) { Add("OnEnter"); });
        SetOnExit([this](TObject*) { Add("OnExit"); });
        SetOnKeyDown([this](TObject*, TWord& key, TShiftState) { Add("OnKeyDown " + std::to_string(key)); });
        SetOnKeyPress([this](TObject*, TChar& key) { Add("OnKeyPress " + std::to_string(key)); });
        SetOnKeyUp([this](TObject*, TWord& key, TShiftState) { Add("OnKeyUp " + std::to_string(key)); });
        SetOnClick([this](TObject*) { Add("OnClick"); });
        SetOnMouseDown([this](TObject*, TMouseButton b, TShiftState s, int, int) {
            Add(std::string("OnMouseDown ") + ButtonName(b) + (s.Contains(ssDouble) ? " double" : ""));
        });
        SetOnMouseUp([this](TObject*, TMouseButton b, TShiftState, int, int) {
            Add(std::string("OnMouseUp ") + ButtonName(b));
        });
    }

    bool LogFocusChanges = false;
    int Paints = 0;

    // Logs before the base class handles the message. The switch is off by default, because a
    // focus change is sent to each probe and would crowd the logs of the other tests.
    void WndProc(TMessage& message) override {
        if (message.Msg == CM_FOCUSCHANGED && LogFocusChanges) Add("CM_FOCUSCHANGED");
        TCustomControl::WndProc(message);
    }

protected:
    void Paint() override { ++Paints; }

private:
    static const char* ButtonName(TMouseButton b) {
        return b == TMouseButton::mbLeft ? "left" : b == TMouseButton::mbRight ? "right" : "middle";
    }
    void Add(const std::string& what) { FLog.push_back(Name() + " " + what); }
    Log& FLog;
};

class ControlsTest : public ::testing::Test {
protected:
    // Four probes stand in a row, and C alone is no tab stop. Showing the form gives A the focus
    // and logs it, so the log is cleared afterwards and a test starts with an empty log and the
    // focus on A.
    void SetUp() override {
        form = new TForm(Application);
        form->SetBounds(0, 0, 300, 100);
        a = new TProbe(form, "A", log, 10);
        b = new TProbe(form, "B", log, 60);
        c = new TProbe(form, "C", log, 110, /*tabStop=*/false);
        d = new TProbe(form, "D", log, 160);
        drv = std::make_unique<THeadlessDriver>(*form);
        form->Show();
        drv->ProcessMessages();
        log.clear();
        // Exceptions that leave an event handler inside the loop end up here. Tests compare the
        // list to prove that an error was reported, or that there was none.
        Application->SetOnException([this](TObject*, const std::exception& e) { errors.push_back(e.what()); });
    }
    void TearDown() override {
        // The handler captures the fixture, while Application lives on after it. It has to go
        // before the fixture does.
        Application->SetOnException({});
        delete form;
    }

    Log log;
    std::vector<std::string> errors;
    TForm* form = nullptr;
    TProbe* a = nullptr;
    TProbe* b = nullptr;
    TProbe* c = nullptr;
    TProbe* d = nullptr;
    std::unique_ptr<THeadlessDriver> drv;
};
using RoutingTest = ControlsTest;

TEST_F(RoutingTest, ShowingTheFormFocusesTheFirstTabStop) {
    EXPECT_EQ(form->ActiveControl(), a);
    EXPECT_TRUE(a->Focused());
    EXPECT_FALSE(b->Focused());
}

TEST_F(RoutingTest, TabAndArrowsMoveTheFocusWithoutReachingTheControl) {
    // The steps build on each other, each one starting where the last left the focus. From A, Tab
    // goes to B, then D, then round to A, and Shift+Tab goes back to D. From D the arrows go to C
    // and B, return through C to D, and wrap to A.
    struct Step {
        TWord key;
        TShiftState shift;
        TProbe* expected;
    };
    // Tab skips C, which is no tab stop; arrows do not.
    const Step steps[] = {
        {VK_TAB, {}, b},   {VK_TAB, {}, d},    {VK_TAB, {}, a},  {VK_TAB, {ssShift}, d},
        {VK_LEFT, {}, c},  {VK_UP, {}, b},     {VK_RIGHT, {}, c}, {VK_DOWN, {}, d},
        {VK_DOWN, {}, a},
    };
    for (const Step& s : steps) {
        log.clear();
        drv->KeyDown(s.key, s.shift);
        EXPECT_EQ(form->ActiveControl(), s.expected) << "key " << s.key;
        // The log may hold enter and exit lines from the move. Only the key press itself must not
        // show up, since the form used it for navigation.
        for (const std::string& line : log) {
            EXPECT_EQ(line.find("OnKeyDown"), std::string::npos) << line;
            EXPECT_EQ(line.find("OnKeyPress"), std::string::npos) << line;
        }
        drv->KeyUp(s.key, s.shift);
    }
}

TEST_F(RoutingTest, FocusMovesWithExitThenEnterThenFocusChangedToAll) {
    for (TProbe* p : {a, b, c, d}) p->LogFocusChanges = true;
    drv->Key(VK_TAB);
    // The key that moved the focus is swallowed, but its release is not. It goes to B, which has
    // the focus by then.
    EXPECT_THAT(log, ElementsAre("A OnExit", "B OnEnter", "A CM_FOCUSCHANGED", "B CM_FOCUSCHANGED",
                                 "C CM_FOCUSCHANGED", "D CM_FOCUSCHANGED", "B OnKeyUp 9"));
}

TEST_F(RoutingTest, KeysReachTheFocusedControlInOrder) {
    // The letter arrives as key code 65, the same for upper and lower case, and as character 97,
    // which is the lower-case a.
    drv->Type("a");
    EXPECT_THAT(log, ElementsAre("A OnKeyDown 65", "A OnKeyPress 97", "A OnKeyUp 65"));
    log.clear();
    // With Ctrl the character is the control code, 65 - 64 = 1, while the key code stays 65.
    drv->Key('A', {ssCtrl});
    EXPECT_THAT(log, ElementsAre("A OnKeyDown 65", "A OnKeyPress 1", "A OnKeyUp 65"));
    log.clear();
    drv->Key(VK_ESCAPE);
    drv->Key(VK_BACK);
    EXPECT_THAT(log, ElementsAre("A OnKeyDown 27", "A OnKeyPress 27", "A OnKeyUp 27", "A OnKeyDown 8",
                                 "A OnKeyPress 8", "A OnKeyUp 8"));
}

TEST_F(RoutingTest, KeyPreviewRunsFirstAndCanSwallowTheKey) {
    form->SetKeyPreview(true);
    form->SetOnKeyDown([&](TObject*, TWord& key, TShiftState) {
        log.push_back("form OnKeyDown " + std::to_string(key));
        // Setting the key to 0 stops the key-down event before it reaches A. The character and the
        // release are separate messages and still arrive, as the second half of the expected log
        // shows.
        if (key == 'X') key = 0;
    });
    drv->Key('Y');
    drv->Key('X');
    EXPECT_THAT(log, ElementsAre("form OnKeyDown 89", "A OnKeyDown 89", "A OnKeyPress 121", "A OnKeyUp 89",
                                 "form OnKeyDown 88", "A OnKeyPress 120", "A OnKeyUp 88"));
}

TEST_F(RoutingTest, ClickIsReportedBetweenPressAndRelease) {
    const TPoint inside = THeadlessDriver::CenterOf(*b);
    drv->Click(inside);
    // The click comes before the release event, so an OnClick handler runs while OnMouseUp is
    // still to come.
    EXPECT_THAT(log, ElementsAre("B OnMouseDown left", "B OnClick", "B OnMouseUp left"));

    log.clear();  // released outside: no click, the release still goes to the captured control
    drv->MouseDown(inside);
    // X is 80 + 200 = 280, still on the form but far from B. The press captured the mouse, so B
    // hears of the release there, and as it lies outside B it makes no click.
    drv->MouseUp(TPoint{inside.X + 200, inside.Y});
    EXPECT_THAT(log, ElementsAre("B OnMouseDown left", "B OnMouseUp left"));

    log.clear();  // the second press of a double click makes no click
    drv->DoubleClick(inside);
    EXPECT_THAT(log, ElementsAre("B OnMouseDown left", "B OnClick", "B OnMouseUp left", "B OnMouseDown left double",
                                 "B OnMouseUp left"));

    log.clear();
    drv->Click(inside, TMouseButton::mbRight);
    drv->Click(inside, TMouseButton::mbMiddle);
    EXPECT_THAT(log, ElementsAre("B OnMouseDown right", "B OnMouseUp right", "B OnMouseDown middle",
                                 "B OnMouseUp middle"));
}

TEST_F(RoutingTest, CancelModeReportsAReleaseOutside) {
    drv->MouseDown(THeadlessDriver::CenterOf(*b));
    // Taking the window's focus away in the middle of a press must end the press. B gets its
    // release, so code that pairs the two events stays balanced, but no click, and the capture is
    // given up.
    drv->FocusOut();
    EXPECT_THAT(log, ElementsAre("B OnMouseDown left", "B OnMouseUp left"));
    EXPECT_EQ(Application->CaptureControl(), nullptr);
}

TEST_F(RoutingTest, DisablingAControlWhileItsButtonIsHeldCancelsThePress) {
    const TPoint inside = THeadlessDriver::CenterOf(*b);
    drv->MouseDown(inside);
    // The press ends at this point, with a release event for B. The real release that follows adds
    // no second one, because B no longer holds the capture.
    b->SetEnabled(false);
    EXPECT_EQ(Application->CaptureControl(), nullptr);
    drv->MouseUp(inside);  // lands on the form now: the disabled control takes no input
    EXPECT_THAT(log, ElementsAre("B OnMouseDown left", "B OnMouseUp left"));
    EXPECT_THAT(errors, ElementsAre());
}

TEST_F(RoutingTest, TypedCharactersAreOfferedAsAcceleratorsFirst) {
    auto* check = new TCheckBox(form);
    check->SetParent(form);
    check->SetBounds(10, 50, 97, 17);
    check->SetCaption("&Check");
    int clicks = 0;
    check->SetOnClick([&](TObject*) { ++clicks; });

    // A sees the key go down but not the character, which the check box takes as its accelerator.
    // The focus moves at once, so A misses the release as well, and the check box does not write
    // to the log.
    drv->Type("c");  // A does not ask for characters, so the check box takes it
    EXPECT_TRUE(check->Checked());
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(form->ActiveControl(), check);
    EXPECT_THAT(log, ElementsAre("A OnKeyDown 67", "A OnExit"));

    log.clear();
    a->SetFocus();
    // The same accelerator toggles the box back, so it is now unchecked after two clicks.
    drv->Key('C', {ssAlt});  // Alt+C from anywhere, never a key press
    EXPECT_FALSE(check->Checked());
    EXPECT_EQ(clicks, 2);
    EXPECT_THAT(log, ElementsAre("A OnEnter", "A OnKeyDown 67", "A OnExit"));
}

TEST_F(RoutingTest, APostedNextControlMessageRunsBeforeTheKeyRelease) {
    // Replaces the handler that the probe installed and therefore writes the log line itself. The
    // posted message asks the form to move on to the next control.
    a->SetOnKeyPress([&](TObject*, TChar& key) {
        log.push_back("A OnKeyPress " + std::to_string(key));
        Application->PostMessage(form, WM_NEXTDLGCTL, 0, 0);
    });
    // Without automatic processing, the press and the release are both waiting before the loop
    // runs. Only then does the order mean something: the posted message overtakes the queued
    // release, which lands on B.
    drv->AutoProcess = false;
    drv->KeyDown('Q');
    drv->KeyUp('Q');
    drv->ProcessMessages();
    EXPECT_THAT(log, ElementsAre("A OnKeyDown 81", "A OnKeyPress 113", "A OnExit", "B OnEnter", "B OnKeyUp 81"));
}

TEST_F(RoutingTest, AnExceptionFromAHandlerIsReportedAndTheLoopGoesOn) {
    // The click is raised before OnMouseUp, so the exception skips that event and the log has no
    // release for B. The loop catches the exception, reports it once and handles the next key as
    // usual.
    b->SetOnClick([](TObject*) -> void { throw Exception("boom"); });
    drv->Click(THeadlessDriver::CenterOf(*b));
    drv->Type("z");
    EXPECT_THAT(errors, ElementsAre("boom"));
    // The release of the failed click is not reported; the next key is (a
    // plain custom control does not take the focus on a click).
    EXPECT_THAT(log, ElementsAre("B OnMouseDown left", "A OnKeyDown 90", "A OnKeyPress 122", "A OnKeyUp 90"));
}

TEST_F(RoutingTest, FocusErrorsAndDisabling) {
    b->SetEnabled(false);
    try {
        b->SetFocus();
        FAIL() << "focusing a disabled control must raise";
    } catch (const EInvalidOperation& e) {
        EXPECT_STREQ(e.what(), "Cannot focus a disabled or invisible window");
    }
    // Owned by the form but living on the stack, so it goes at the end of this test, before
    // TearDown deletes the form. Without a parent it is part of no window and cannot take the
    // focus.
    TProbe orphanParentless(form, "E", log, 250);
    orphanParentless.SetParent(nullptr);
    EXPECT_THROW(orphanParentless.SetFocus(), EInvalidOperation);

    log.clear();
    // Disabling the active control moves the focus to the form, not to the next tab stop. A is
    // told with OnExit.
    a->SetEnabled(false);  // the active control loses the focus to its form
    EXPECT_EQ(form->ActiveControl(), nullptr);
    EXPECT_FALSE(a->Focused());
    EXPECT_THAT(log, ElementsAre("A OnExit"));
}

TEST_F(RoutingTest, InvalidateCoalescesAndPaintsAfterTheMessage) {
    const int before = a->Paints;
    a->Invalidate();
    // The second request joins the first, which is still outstanding. Painting happens once, when
    // the loop runs, and not inside Invalidate.
    a->Invalidate();
    b->Invalidate();
    EXPECT_EQ(a->Paints, before);
    drv->ProcessMessages();
    EXPECT_EQ(a->Paints, before + 1);
}

TEST_F(RoutingTest, ParentFontReachesChildrenThatFollowIt) {
    int changes = 0;
    struct TFontProbe : TProbe {
        using TProbe::TProbe;
        int* Changes = nullptr;
        // Counts font changes as they reach the control. While the base constructor runs, virtual
        // calls do not come here yet, so Changes is not read before the test has set it.
        void WndProc(TMessage& m) override {
            if (m.Msg == CM_FONTCHANGED) ++*Changes;
            TProbe::WndProc(m);
        }
    };
    auto* follower = new TFontProbe(form, "F", log, 200);
    follower->Changes = &changes;
    // Changing its own font cuts A off from the form's. The form's new font name then reaches the
    // follower, with exactly one message, and passes A by.
    a->Font()->SetHeight(-20);  // a font of its own: no longer the parent's
    form->Font()->SetName("DejaVu Sans Mono");
    EXPECT_EQ(follower->Font()->Name(), "DejaVu Sans Mono");
    EXPECT_TRUE(follower->ParentFont());
    EXPECT_EQ(changes, 1);
    EXPECT_NE(a->Font()->Name(), "DejaVu Sans Mono");
    EXPECT_FALSE(a->ParentFont());
}

TEST_F(RoutingTest, ControlsWithoutAWindowAreListedFirst) {
    auto* label = new TLabel(form);
    // The label is added last and yet gets index 0. Controls without a window are listed before
    // the windowed ones, so code that walks Controls() cannot take the index for the order of
    // creation.
    label->SetParent(form);
    ASSERT_EQ(form->ControlCount(), 5);
    EXPECT_EQ(form->Controls(0), label);
    EXPECT_EQ(form->Controls(1), a);
    EXPECT_EQ(form->Controls(4), d);
}

TEST_F(RoutingTest, AHintShowsAfterThePauseAndHidesOnAPress) {
    // The part before the bar is the short text that the hint window shows. The part after it
    // stays out of that window.
    b->SetHint("Second|long text");
    b->SetShowHint(true);
    drv->MouseMove(THeadlessDriver::CenterOf(*b));
    // The window may not exist yet, or exist hidden. Both mean that no hint is shown, so the test
    // accepts either.
    EXPECT_TRUE(Application->HintWindow() == nullptr || !Application->HintWindow()->IsShown());
    drv->AdvanceTime(std::chrono::milliseconds(600));
    ASSERT_NE(Application->HintWindow(), nullptr);
    EXPECT_TRUE(Application->HintWindow()->IsShown());
    EXPECT_EQ(Application->HintWindow()->HintText(), "Second");
    drv->MouseDown(THeadlessDriver::CenterOf(*b));
    EXPECT_FALSE(Application->HintWindow()->IsShown());
    drv->MouseUp(THeadlessDriver::CenterOf(*b));
}

// What the form and the application keep of a control (a hint shown for
// it, the focus, the mouse's capture, a message posted to it) goes with
// it, and a control taken off its parent takes the focus with it; the form
// tells no one.
TEST_F(RoutingTest, AControlThatGoesTakesWhatWasKeptOfItWithIt) {
    b->SetHint("Second");
    b->SetShowHint(true);
    drv->MouseMove(THeadlessDriver::CenterOf(*b));
    drv->AdvanceTime(std::chrono::milliseconds(600));
    ASSERT_TRUE(Application->HintWindow()->IsShown());
    // Deleted while its hint is on the screen. Running the loop must take the hint down without
    // touching the freed control.
    delete b;
    drv->ProcessMessages();
    EXPECT_FALSE(Application->HintWindow()->IsShown());

    d->SetFocus();
    drv->MouseDown(THeadlessDriver::CenterOf(*d));
    ASSERT_EQ(Application->CaptureControl(), d);
    log.clear();
    // Still queued when D is deleted in the next statement. It has to leave the queue together
    // with D, or the loop below would deliver it to a freed object.
    Application->PostMessage(d, TWMChar::Make(WM_CHAR, U'x', {}));
    delete d;
    EXPECT_EQ(Application->CaptureControl(), nullptr);
    EXPECT_EQ(form->ActiveControl(), nullptr);
    // With no active control left, the form itself receives the keyboard input.
    EXPECT_EQ(form->FocusedControl(), form);
    drv->ProcessMessages();
    // Ends the press at a point where D used to be. D and its capture are gone, so the release
    // must find its way without them.
    drv->MouseUp(TPoint{170, 20});

    a->SetFocus();
    drv->ProcessMessages();
    log.clear();
    // A still exists and remains owned by the form, but it is no longer part of the window. It
    // loses the focus without an OnExit, so the log stays empty, unlike when a control is
    // disabled.
    a->SetParent(nullptr);
    EXPECT_EQ(form->ActiveControl(), nullptr);
    EXPECT_EQ(form->FocusedControl(), form);
    EXPECT_FALSE(a->Focused());
    EXPECT_THAT(log, ElementsAre());
    EXPECT_THAT(errors, ElementsAre());
}

TEST(ControlRef, EveryReferenceBecomesNullWhenItsControlGoes) {
    auto* first = new TCustomControl(nullptr);
    auto* second = new TCustomControl(nullptr);
    TControlRef<TControl> head = first;
    // Several references to one control, which have to be tracked one by one so that each can be
    // cleared when the control goes.
    std::vector<TControlRef<TCustomControl>> copies(4, first);
    { const TControlRef<TControl> gone = first; }  // leaves from the middle of the list
    // Erasing an element moves the later ones down and destroys the last, so references are
    // assigned and removed while others to the same control stay in place.
    copies.erase(copies.begin() + 1);
    TControlRef<TControl> moved = second;
    // Switches from one control to the other. The reference must be dropped from the first
    // control's list, or deleting that control in the next statement would clear it although it
    // now points elsewhere.
    moved = first;
    delete second;
    EXPECT_EQ(moved.Get(), first);
    TControlRef<TControl> taken = std::move(moved);  // takes its place in the list
    EXPECT_EQ(taken.Get(), first);
    delete first;
    EXPECT_EQ(head.Get(), nullptr);
    EXPECT_EQ(taken.Get(), nullptr);
    for (const auto& copy : copies) EXPECT_EQ(copy.Get(), nullptr);
}

// The loop of Application->Run on the headless backend, which has no input
// source: a program of its own reaches it after CreateForm.
TEST(ApplicationRun, ReturnsWhenNoFormIsShownAndRefusesToWaitForInputThatCannotCome) {
    HeadlessBackend();  // the test's choice, which Initialize keeps
    Application->Initialize();
    EXPECT_EQ(Backend().Name(), "headless");

    TForm* main = nullptr;
    Application->CreateForm(main);
    // The first form created becomes the main form.
    ASSERT_EQ(Application->MainForm(), main);
    main->SetBounds(0, 0, 120, 60);
    main->SetOnClick([&main](TObject*) { main->Hide(); });
    // The click waits in the queue until Run takes it; its handler hides
    // the only form, and Run returns instead of waiting.
    THeadlessDriver drv(*main);
    drv.AutoProcess = false;
    drv.Click(TPoint{10, 10});
    Application->Run();
    EXPECT_FALSE(main->Visible());

    // Shown again with nothing queued, the loop would wait for ever.
    try {
        Application->Run();
        ADD_FAILURE() << "Run returned";
    } catch (const EInvalidOperation& e) {
        EXPECT_NE(e.Message().find("the headless backend has no input source"), std::string::npos) << e.Message();
    }
    delete main;
    EXPECT_EQ(Application->MainForm(), nullptr);
}

// A form class that asks for more alignment than the allocator's own (a
// page, which storage that ignored it would all but never happen to have),
// and tells what CreateForm's reference held while it was being made.
class alignas(4096) TAlignedForm : public TForm {
public:
    explicit TAlignedForm(TComponent* owner);
    // Static, because CreateForm passes the constructor nothing but the owner. The test has no
    // other way to tell it to fail or to learn what it saw.
    static inline bool Refuse = false;
    static inline bool SawItself = false;
};
// At namespace scope so that the constructor can read the very variable that was handed to
// CreateForm.
TAlignedForm* AlignedForm = nullptr;
TAlignedForm::TAlignedForm(TComponent* owner) : TForm(owner) {
    // True only if CreateForm stored the address before it ran the constructor. Code in a form's
    // constructor that uses the form's global variable needs that.
    SawItself = AlignedForm == this;
    if (Refuse) throw Exception("refused");
}

TEST(CreateForm, TheReferenceHoldsTheFormWhileItIsMadeAlignedAsItsClassAsks) {
    HeadlessBackend();
    Application->CreateForm(AlignedForm);
    ASSERT_NE(AlignedForm, nullptr);
    EXPECT_TRUE(TAlignedForm::SawItself);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(AlignedForm) % alignof(TAlignedForm), 0u);
    EXPECT_EQ(Application->MainForm(), AlignedForm);
    delete AlignedForm;
    EXPECT_EQ(Application->MainForm(), nullptr);

    TAlignedForm::Refuse = true;
    // The variable still has the address of the deleted form at this point. Finding null
    // afterwards shows that CreateForm resets it when the constructor throws.
    EXPECT_THROW(Application->CreateForm(AlignedForm), Exception);
    EXPECT_EQ(AlignedForm, nullptr);
    // The flag is static and would make the constructor fail in any test that runs later in the
    // same process.
    TAlignedForm::Refuse = false;
}

TEST(Label, SizesItselfToItsLinesAndCheckBoxTogglesBySpace) {
    TForm form(nullptr);
    auto* label = new TLabel(&form);
    label->SetParent(&form);
    label->SetCaption("one");
    const int oneLine = label->Height();
    const int width = label->Width();
    // A line break adds one line height. The width is that of the widest line, and "two" is not
    // wider than "one", so it stays.
    label->SetCaption("one\r\ntwo");
    EXPECT_EQ(label->Height(), 2 * oneLine);
    EXPECT_EQ(label->Width(), width);

    auto* check = new TCheckBox(&form);
    check->SetParent(&form);
    form.Show();
    THeadlessDriver drv(form);
    drv.ProcessMessages();
    // The label comes first but cannot take the focus, so the check box is the first control that
    // can.
    ASSERT_EQ(form.ActiveControl(), check);
    drv.Key(VK_SPACE);
    EXPECT_TRUE(check->Checked());
    drv.KeyUp(VK_SPACE);  // a release without its press does nothing
    EXPECT_TRUE(check->Checked());
    drv.ClickControl(*check);
    EXPECT_EQ(check->State(), TCheckBoxState::cbUnchecked);
}

// The press of a control that is pressed and then clicks (TButtonControl),
// seen through a check box: each row acts on a focused box beside another
// control and reads whether it is held down and how often it clicked.
TEST(ButtonControl, APressHoldsTheControlDownUntilItsReleaseOrTheFocusGoes) {
    // The using declaration makes Pressed callable from the test, so that the held-down state can
    // be read without changing the class itself.
    class TLookingBox : public TCheckBox {
    public:
        using TCheckBox::TCheckBox;
        using TButtonControl::Pressed;
    };
    struct Row {
        const char* Action;
        std::function<void(THeadlessDriver&, TLookingBox&)> Act;
        bool Pressed;
        int Clicks;
    };
    const auto center = [](TLookingBox& box) { return THeadlessDriver::CenterOf(box); };
    // A click needs the press and its matching release on the same control. Losing the focus in
    // between, by Tab or by the window going away, drops the press, so the later release of Space
    // finds nothing to complete. The point (150,70) lies on the bare form, beside both boxes.
    const Row rows[] = {
        {"a left press", [&](THeadlessDriver& d, TLookingBox& b) { d.MouseDown(center(b)); }, true, 0},
        {"a left click", [&](THeadlessDriver& d, TLookingBox& b) { d.Click(center(b)); }, false, 1},
        {"a left press released outside",
         [&](THeadlessDriver& d, TLookingBox& b) { d.MouseDown(center(b)); d.MouseUp(TPoint{150, 70}); }, false, 0},
        {"a right click", [&](THeadlessDriver& d, TLookingBox& b) { d.Click(center(b), TMouseButton::mbRight); },
         false, 0},
        {"Space pressed", [](THeadlessDriver& d, TLookingBox&) { d.KeyDown(VK_SPACE); }, true, 0},
        {"Space tapped", [](THeadlessDriver& d, TLookingBox&) { d.Key(VK_SPACE); }, false, 1},
        {"Space released alone", [](THeadlessDriver& d, TLookingBox&) { d.KeyUp(VK_SPACE); }, false, 0},
        {"Space pressed, the window away, Space released",
         [](THeadlessDriver& d, TLookingBox&) { d.KeyDown(VK_SPACE); d.FocusOut(); d.FocusIn(); d.KeyUp(VK_SPACE); },
         false, 0},
        {"Space pressed, Tab on, Space released",
         [](THeadlessDriver& d, TLookingBox&) { d.KeyDown(VK_SPACE); d.Key(VK_TAB); d.KeyUp(VK_SPACE); }, false, 0},
        {"its accelerator from the other control",
         [](THeadlessDriver& d, TLookingBox&) { d.Key(VK_TAB); d.Type("b"); }, false, 1},
    };
    // Each row gets a new form, so a press that one row leaves held, such as "Space pressed",
    // cannot affect the next.
    for (const Row& row : rows) {
        TForm form(nullptr);
        form.SetBounds(0, 0, 200, 100);
        auto* box = new TLookingBox(&form);
        box->SetParent(&form);
        box->SetCaption("&Box");
        auto* other = new TCheckBox(&form);
        other->SetParent(&form);
        // Placed below the box under test, so that clicks at that box's centre do not hit this
        // one. It is also the place Tab goes to.
        other->SetBounds(0, 40, 97, 17);
        int clicks = 0;
        box->SetOnClick([&clicks](TObject*) { ++clicks; });
        form.Show();
        THeadlessDriver drv(form);
        drv.ProcessMessages();
        // The rows that press Space without clicking first depend on the box having the focus from
        // the start.
        ASSERT_TRUE(box->Focused());
        row.Act(drv, *box);
        EXPECT_EQ(box->Pressed(), row.Pressed) << row.Action;
        EXPECT_EQ(clicks, row.Clicks) << row.Action;
    }
}

// A mouse message made for each button, press kind and position reads back
// as it was made, the far ends of int and the release outside (-1, -1)
// included.
TEST(MessageRecords, AMouseMessageReadsBackAsItWasMade) {
    struct Case { TMouseButton Button; bool Double; bool Up; TShiftState Shift; TPoint Pos; };
    // The positions go beyond 16 bits on purpose. Packed into 16-bit halves, 65536 would read back
    // as 0 and the ends of int would be lost, so the message has to carry both coordinates in
    // full.
    const Case cases[] = {
        {TMouseButton::mbLeft, false, false, {ssLeft}, {5, 7}},
        {TMouseButton::mbLeft, true, false, {ssLeft, ssShift}, {0, 0}},
        {TMouseButton::mbLeft, false, true, {}, {-1, -1}},
        {TMouseButton::mbRight, false, false, {ssRight, ssCtrl}, {INT_MIN, INT_MAX}},
        {TMouseButton::mbRight, true, false, {ssRight}, {INT_MAX, INT_MIN}},
        {TMouseButton::mbRight, false, true, {ssAlt}, {-30000, 12}},
        {TMouseButton::mbMiddle, false, false, {ssMiddle}, {1, -1}},
        {TMouseButton::mbMiddle, true, false, {ssMiddle, ssLeft}, {-1, 1}},
        {TMouseButton::mbMiddle, false, true, {}, {65536, -65536}},
    };
    for (const Case& c : cases) {
        // A release has no double form, so UpMessage takes the button alone. The rows with Up set
        // keep Double false, which is what DoubleClick() must then report.
        const std::uint32_t msg = c.Up ? TWMMouse::UpMessage(c.Button) : TWMMouse::DownMessage(c.Button, c.Double);
        const TMessage message = TWMMouse::Make(msg, c.Shift, c.Pos);
        const TWMMouse mouse(message);
        const std::string where = "button " + std::to_string(static_cast<int>(c.Button)) + (c.Double ? " double" : "") +
                                  (c.Up ? " up" : " down") + " at " + std::to_string(c.Pos.X) + "," +
                                  std::to_string(c.Pos.Y);
        EXPECT_EQ(mouse.Button(), c.Button) << where;
        EXPECT_EQ(mouse.DoubleClick(), c.Double) << where;
        EXPECT_EQ(mouse.Shift(), c.Shift) << where;
        EXPECT_EQ(mouse.Pos(), c.Pos) << where;
    }
}

}  // namespace
}  // namespace pickchar
