// The pick box's keyboard, mouse and accelerator handling, driven through
// the headless backend as a user types and clicks: the events each action
// fires, in order, with the press state at each, and the press-state
// machine handler by handler.

#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "PickCharTestSupport.h"
#include "platform/controls/StdCtrls.h"

namespace pickchar::test {
namespace {

using Log = std::vector<std::string>;

// The state is used as an index, so the names must stand in the order of the values of TPickState.
// Reordering the enumeration without this table would put wrong names into the logs and still
// compile.
const char* StateName(TPickState state) {
    static const char* const names[] = {"Disabled", "Pressed", "StepBack", "StepForward", "Stepping", "Idle"};
    // A value outside the table gives "?" instead of a read past its end; a negative one becomes a
    // huge index in the cast and ends there too.
    const auto i = static_cast<std::size_t>(state);
    return i < std::size(names) ? names[i] : "?";
}

// Joins a log into one string, one event to a line, so that a failed comparison prints both whole
// sequences under each other. An empty log becomes "(nothing)", which keeps the message readable
// and still compares equal to another empty log.
std::string Lines(const Log& log) {
    std::string out;
    for (const std::string& line : log) out += "\n    " + line;
    return out.empty() ? "\n    (nothing)" : out;
}

// A pick box that reports its paints and lets a test call Click itself.
class TInputBox : public TPickCharProbe {
public:
    using TPickCharProbe::TPickCharProbe;
    using TPickChar::Click;
    // May stay empty: Paint tests it before the call, so a box without a listener paints as usual.
    std::function<void()> Painted;

protected:
    // Reports after the inherited Paint, because painting can itself change the press state: an
    // enabled box painted in pkDisabled comes out in pkIdle. The log therefore shows the state
    // that the paint left behind.
    void Paint() override {
        TPickCharProbe::Paint();
        if (Painted) Painted();
    }
};

// A form that reports the change notifications its children send up.
class TLogForm : public TForm {
public:
    using TForm::TForm;
    std::function<void()> ChangedSeen;
    void WndProc(TMessage& message) override {
        // Reported before the form handles the message, while the child is still inside its
        // change. That is why "Changed" stands before "P.OnClick" in the expected logs and carries
        // the state of the running step.
        if (message.Msg == CM_CHANGED && ChangedSeen) ChangedSeen();
        TForm::WndProc(message);
    }
};

// A shown form with a check box "Check" (first in tab order, so it has the
// focus at the start) and the pick box "P" with the yes/no list, '0'
// selected. Every event, change notification, paint of P and reported
// exception goes into Events, P's with the press state it saw.
class TScene {
public:
    // Builds the form, hooks all the events to Add and only then shows it. The handlers capture
    // this, so the scene must stay where it was built. The events of the set-up are logged as
    // well, until Start forgets them.
    TScene() {
        Form = std::make_unique<TLogForm>(nullptr);
        Form->SetBounds(0, 0, 300, 120);
        // State reads P, which is null until the pick box is created below, so nothing before that
        // may make a child send CM_CHANGED.
        Form->ChangedSeen = [this] { Add("Changed" + State()); };
        // The form owns both controls and frees them, so Check and P are plain pointers that are
        // good for as long as Form is.
        Check = new TCheckBox(Form.get());
        Check->SetName("Check");
        Check->SetParent(Form.get());
        Check->SetBounds(8, 80, 97, 17);
        Check->SetCaption("&Check");
        Check->SetOnEnter([this](TObject*) { Add("Check.OnEnter"); });
        Check->SetOnExit([this](TObject*) { Add("Check.OnExit"); });
        Check->SetOnClick([this](TObject*) { Add("Check.OnClick"); });
        // Keys are logged by number: a virtual key code here, as 80 for the P key, but a character
        // byte in OnKeyPress, as 112 for 'p'.
        Check->SetOnKeyDown([this](TObject*, TWord& key, TShiftState) { Add("Check.OnKeyDown " + std::to_string(key)); });
        Check->SetOnKeyPress([this](TObject*, TChar& key) { Add("Check.OnKeyPress " + std::to_string(key)); });
        Check->SetOnKeyUp([this](TObject*, TWord& key, TShiftState) { Add("Check.OnKeyUp " + std::to_string(key)); });

        P = new TInputBox(Form.get());
        P->SetName("P");
        P->SetParent(Form.get());
        P->SetBounds(8, 8, 97, 17);
        P->SetCaption("&PickChar1");
        P->Painted = [this] { Add("P.Paint" + State()); };
        P->SetOnEnter([this](TObject*) { Add("P.OnEnter" + State()); });
        P->SetOnExit([this](TObject*) { Add("P.OnExit" + State()); });
        P->SetOnClick([this](TObject*) {
            Add(std::string("P.OnClick ") + static_cast<char>(P->SelChar()) + State());
            // Counts down before it throws, so with 1 the first click fails and later ones go
            // through. The event is logged ahead of the throw and thus shows in both cases.
            if (RaiseInOnClick > 0) {
                --RaiseInOnClick;
                throw Exception("OnClick failed");
            }
        });
        P->SetOnMouseDown([this](TObject*, TMouseButton b, TShiftState s, int, int) {
            Add("P.OnMouseDown " + Button(b) + (s.Contains(ssDouble) ? " double" : "") + State());
        });
        P->SetOnMouseUp([this](TObject*, TMouseButton b, TShiftState, int, int) {
            Add("P.OnMouseUp " + Button(b) + State());
        });
        P->SetOnKeyDown([this](TObject*, TWord& key, TShiftState) {
            // Logged before the key may be zeroed, so the log keeps the code that arrived. The
            // handler runs ahead of the box's own treatment: Space still shows [Idle] here and
            // [Pressed] in the OnKeyPress that follows.
            Add("P.OnKeyDown " + std::to_string(key) + State());
            // An empty optional compares unequal to any key, so without a setting nothing is
            // swallowed.
            if (ZeroKeyDown == key) key = 0;
        });
        P->SetOnKeyPress([this](TObject*, TChar& key) {
            Add("P.OnKeyPress " + std::to_string(key) + State());
            // The log has the typed character and the box gets the replacement: 'Q' typed with '1'
            // set logs 113 and then selects '1'. A replacement of 0 cancels the character.
            if (ReplaceKeyPress) key = *ReplaceKeyPress;
        });
        P->SetOnKeyUp([this](TObject*, TWord& key, TShiftState) {
            Add("P.OnKeyUp " + std::to_string(key) + State());
            if (ZeroKeyUp == key) key = 0;
        });
        // An exception that leaves a handler during message processing ends up here as an "error:"
        // line, in its place among the events. Application is shared by all scenes, so the
        // destructor has to take this handler off again.
        Application->SetOnException([this](TObject*, const std::exception& e) { Add(std::string("error: ") + e.what()); });

        Driver = std::make_unique<THeadlessDriver>(*Form);
        Form->Show();
        Driver->ProcessMessages();
    }
    // The handler captured this scene; left in place, it would write into a destroyed log at the
    // next reported exception.
    ~TScene() { Application->SetOnException({}); }
    // The handlers hold the address of this scene, so a copy would have controls that log into the
    // original.
    TScene(const TScene&) = delete;
    TScene& operator=(const TScene&) = delete;

    // Runs the queue after the focus change, so that its events and paints are over before the
    // caller goes on.
    void FocusP() {
        P->SetFocus();
        Driver->ProcessMessages();
    }
    // Forgets what the set-up did.
    void Start() {
        // The queue is run before the log is cleared; a paint still waiting from the set-up would
        // otherwise turn up among the events of the action.
        Driver->ProcessMessages();
        Events.clear();
        // The driver's count goes on from the set-up, so Beeps subtracts this value to get those
        // of the action alone.
        BeepsAtStart = Driver->Beeps();
    }
    int Beeps() const { return Driver->Beeps() - BeepsAtStart; }
    TPoint Inside() const { return THeadlessDriver::CenterOf(*P); }

    // Declared before Form and so destroyed after it: an event that fires while the form goes down
    // still finds a log to write to.
    Log Events;
    // These three are read by the handlers at each event, so a case may set them after the scene
    // is built. Unset, they leave keys and characters alone.
    std::optional<TWord> ZeroKeyDown;
    std::optional<TWord> ZeroKeyUp;
    std::optional<TChar> ReplaceKeyPress;
    int RaiseInOnClick = 0;
    std::unique_ptr<TLogForm> Form;
    TCheckBox* Check = nullptr;
    TInputBox* P = nullptr;
    // Declared after Form, so it is destroyed first and never refers to a form that is gone.
    std::unique_ptr<THeadlessDriver> Driver;

private:
    void Add(std::string line) { Events.push_back(std::move(line)); }
    // Reads the state at the moment of the event, since a state read later would already be that
    // of the next step.
    std::string State() const { return std::string(" [") + StateName(P->PressState()) + "]"; }
    static std::string Button(TMouseButton b) {
        return b == TMouseButton::mbLeft ? "left" : b == TMouseButton::mbRight ? "right" : "middle";
    }
    // Set by Start; a beep count is good only after it has run.
    int BeepsAtStart = 0;
};

// One user action: what the scene is set to, what the user does (each
// press and release as its own input, the queue run to idle after each),
// and the events that must follow.
struct TActionCase {
    const char* Name;
    // Runs before Start, so whatever it fires is not part of Expected.
    std::function<void(TScene&)> Setup;
    std::function<void(TScene&, THeadlessDriver&)> Act;
    Log Expected;
    // A case that names no number expects silence, and RunActions checks that too.
    int Beeps = 0;
};

void FocusOnP(TScene& s) { s.FocusP(); }
// Does nothing because a new scene already has the focus on the check box; the name lets a case
// say where it begins.
void FocusOnCheck(TScene&) {}

// Sends the same shift state with both halves. Cases where it changes between press and release
// spell the calls out instead.
void Tap(THeadlessDriver& d, TWord key, TShiftState shift = {}) {
    d.KeyDown(key, shift);
    d.KeyUp(key, shift);
}

// A key that types `chars`, as an input method delivers a character that
// is on no key of a US keyboard (the key reports as VK_OEM_7).
void TypeChars(THeadlessDriver& d, std::string_view chars, TShiftState shift = {}) {
    // 0xDE is 222 in decimal, the number that the expected logs show for OnKeyDown and OnKeyUp.
    constexpr TWord key = 0xDE;
    d.KeyDownWithChars(key, shift, chars);
    d.KeyUp(key, shift);
}

// Runs the table with a new scene for each case, so that no selection, mode or press state carries
// over. The order is fixed: Setup, then Start to forget its events, then Act. Events and beeps are
// compared once the action is over.
void RunActions(const std::vector<TActionCase>& cases) {
    for (const TActionCase& c : cases) {
        TScene scene;
        c.Setup(scene);
        scene.Start();
        c.Act(scene, *scene.Driver);
        // An EXPECT and not an ASSERT, so that one failing case does not hide the results of the
        // rest of the table.
        EXPECT_EQ(Lines(scene.Events), Lines(c.Expected)) << "action: " << c.Name;
        EXPECT_EQ(scene.Beeps(), c.Beeps) << "beeps of action: " << c.Name;
    }
}

using UserActions = PickCharTest;

// Kept as a function because two tests run the same table, one plainly and one with an input
// method on. The list steps in the order 0, 1, N, Y, so from '0' a step forward gives '1' and a
// step back wraps to 'Y'.
std::vector<TActionCase> EventOrderCases() {
    // Leaves pcmClickChecked out, so a click fires OnClick but does not step: the log has "OnClick
    // 0 [Pressed]" where the case above has "OnClick 1 [Stepping]". Captured by value below, as
    // the table outlives this function.
    const TPickCharModes noClick{pcmArrowWrap};
    return {
        {"left click released inside, pcmClickChecked", FocusOnCheck,
         [](TScene& s, THeadlessDriver& d) { d.MouseDown(s.Inside()); d.MouseUp(s.Inside()); },
         {"P.OnMouseDown left [Idle]", "Check.OnExit", "P.OnEnter [Idle]", "P.Paint [Pressed]",
          "Changed [Stepping]", "P.OnClick 1 [Stepping]", "P.OnMouseUp left [Stepping]", "P.Paint [Idle]"}},
        {"left click released inside, without pcmClickChecked", [noClick](TScene& s) { s.P->SetModes(noClick); },
         [](TScene& s, THeadlessDriver& d) { d.MouseDown(s.Inside()); d.MouseUp(s.Inside()); },
         {"P.OnMouseDown left [Idle]", "Check.OnExit", "P.OnEnter [Idle]", "P.Paint [Pressed]",
          "Changed [Pressed]", "P.OnClick 0 [Pressed]", "P.OnMouseUp left [Pressed]", "P.Paint [Idle]"}},
        {"left press released outside", FocusOnCheck,
         [](TScene& s, THeadlessDriver& d) { d.MouseDown(s.Inside()); d.MouseUp(TPoint{280, 110}); },
         {"P.OnMouseDown left [Idle]", "Check.OnExit", "P.OnEnter [Idle]", "P.Paint [Pressed]",
          "P.OnMouseUp left [Pressed]", "P.Paint [Idle]"}},
        {"left double click", FocusOnCheck, [](TScene& s, THeadlessDriver& d) { d.DoubleClick(s.Inside()); },
         {"P.OnMouseDown left [Idle]", "Check.OnExit", "P.OnEnter [Idle]", "Changed [Stepping]",
          "P.OnClick 1 [Stepping]", "P.OnMouseUp left [Stepping]", "P.OnMouseDown left double [Idle]",
          "P.OnMouseUp left [Pressed]", "P.Paint [Idle]"}},
        {"right click", FocusOnCheck,
         [](TScene& s, THeadlessDriver& d) { d.Click(s.Inside(), TMouseButton::mbRight); },
         {"P.OnMouseDown right [Idle]", "P.OnMouseUp right [Idle]"}},
        {"middle click", FocusOnCheck,
         [](TScene& s, THeadlessDriver& d) { d.Click(s.Inside(), TMouseButton::mbMiddle); },
         {"P.OnMouseDown middle [Idle]", "P.OnMouseUp middle [Idle]"}},
        {"Space tap", FocusOnP, [](TScene&, THeadlessDriver& d) { Tap(d, VK_SPACE); },
         {"P.OnKeyDown 32 [Idle]", "P.OnKeyPress 32 [Pressed]", "P.Paint [Pressed]", "P.OnKeyUp 32 [Pressed]",
          "Changed [Stepping]", "P.OnClick 1 [Stepping]", "P.Paint [Idle]"}},
        {"Space held through two repeats", FocusOnP,
         [](TScene&, THeadlessDriver& d) {
             // Three presses without a release are one press and two repeats. Each of them sets
             // and paints the pressed state again, but none steps.
             for (int n = 0; n < 3; ++n) d.KeyDown(VK_SPACE);
             // The step belongs to the release, so the whole hold moves the selection once, from
             // '0' to '1'.
             d.KeyUp(VK_SPACE);
         },
         {"P.OnKeyDown 32 [Idle]", "P.OnKeyPress 32 [Pressed]", "P.Paint [Pressed]",
          "P.OnKeyDown 32 [Pressed]", "P.OnKeyPress 32 [Pressed]", "P.Paint [Pressed]",
          "P.OnKeyDown 32 [Pressed]", "P.OnKeyPress 32 [Pressed]", "P.Paint [Pressed]",
          "P.OnKeyUp 32 [Pressed]", "Changed [Stepping]", "P.OnClick 1 [Stepping]", "P.Paint [Idle]"}},
        {"Shift+Space tap steps back, wrapping", FocusOnP,
         [](TScene&, THeadlessDriver& d) {
             // Shift is a key of its own and reaches the box as 16 without touching the press
             // state.
             d.KeyDown(VK_SHIFT, {ssShift});
             Tap(d, VK_SPACE, {ssShift});
             // Sent without ssShift, as the key is no longer down. By now the step is over and the
             // box idle.
             d.KeyUp(VK_SHIFT);
         },
         {"P.OnKeyDown 16 [Idle]", "P.OnKeyDown 32 [Idle]", "P.OnKeyPress 32 [Pressed]", "P.Paint [Pressed]",
          "P.OnKeyUp 32 [Pressed]", "Changed [Stepping]", "P.OnClick Y [Stepping]", "P.Paint [Idle]",
          "P.OnKeyUp 16 [Idle]"}},
        {"Enter with pcmEnterChecked, and a repeat",
         [](TScene& s) { s.FocusP(); s.P->SetModes(s.P->Modes() + TPickCharModes{pcmEnterChecked}); },
         [](TScene&, THeadlessDriver& d) {
             // Enter steps on its character, not on the release, so the press and its repeat step
             // twice: '0' to '1', then '1' to 'N'. The box never goes through pkPressed, which
             // belongs to Space and the left button.
             d.KeyDown(VK_RETURN);
             d.KeyDown(VK_RETURN);
             d.KeyUp(VK_RETURN);
         },
         {"P.OnKeyDown 13 [Idle]", "P.OnKeyPress 13 [Idle]", "Changed [Stepping]", "P.OnClick 1 [Stepping]",
          "P.Paint [Idle]", "P.OnKeyDown 13 [Idle]", "P.OnKeyPress 13 [Idle]", "Changed [Stepping]",
          "P.OnClick N [Stepping]", "P.Paint [Idle]", "P.OnKeyUp 13 [Idle]"}},
        {"Enter with pcmEnterNext",
         [](TScene& s) { s.FocusP(); s.P->SetModes(s.P->Modes() + TPickCharModes{pcmEnterNext}); },
         [](TScene&, THeadlessDriver& d) { Tap(d, VK_RETURN); },
         {"P.OnKeyDown 13 [Idle]", "P.OnKeyPress 13 [Idle]", "P.OnExit [Idle]", "Check.OnEnter", "P.Paint [Idle]",
          "Check.OnKeyUp 13"}},
        {"Enter with neither Enter mode", FocusOnP, [](TScene&, THeadlessDriver& d) { Tap(d, VK_RETURN); },
         {"P.OnKeyDown 13 [Idle]", "P.OnKeyPress 13 [Idle]", "P.OnKeyUp 13 [Idle]"}, 1},
        {"a listed character typed", FocusOnP, [](TScene&, THeadlessDriver& d) { Tap(d, '1'); },
         {"P.OnKeyDown 49 [Idle]", "P.OnKeyPress 49 [Idle]", "Changed [Idle]", "P.OnClick 1 [Idle]",
          "P.Paint [Idle]", "P.OnKeyUp 49 [Idle]"}},
        {"the selected character typed again", FocusOnP, [](TScene&, THeadlessDriver& d) { Tap(d, '0'); },
         {"P.OnKeyDown 48 [Idle]", "P.OnKeyPress 48 [Idle]", "Changed [Idle]", "P.OnClick 0 [Idle]",
          "P.Paint [Idle]", "P.OnKeyUp 48 [Idle]"}},
        {"a listed letter typed in the other case", FocusOnP, [](TScene&, THeadlessDriver& d) { Tap(d, 'Y'); },
         {"P.OnKeyDown 89 [Idle]", "P.OnKeyPress 121 [Idle]", "Changed [Idle]", "P.OnClick Y [Idle]",
          "P.Paint [Idle]", "P.OnKeyUp 89 [Idle]"}},
        {"an unlisted character typed", FocusOnP, [](TScene&, THeadlessDriver& d) { Tap(d, 'Q'); },
         {"P.OnKeyDown 81 [Idle]", "P.OnKeyPress 113 [Idle]", "P.OnKeyUp 81 [Idle]"}, 1},
        {"the caption's accelerator typed on another control", FocusOnCheck,
         [](TScene&, THeadlessDriver& d) { Tap(d, 'P'); },
         {"Check.OnKeyDown 80", "Check.OnExit", "P.OnEnter [StepForward]", "Changed [Stepping]",
          "P.OnClick 1 [Stepping]", "P.Paint [Idle]", "P.OnKeyUp 80 [Idle]"}},
        {"the caption's accelerator with Alt", FocusOnCheck,
         [](TScene&, THeadlessDriver& d) {
             // Alt goes down while the check box has the focus, so its press is logged there as
             // 18. The accelerator then moves the focus, and the releases of both P and Alt arrive
             // at the pick box.
             d.KeyDown(VK_MENU, {ssAlt});
             Tap(d, 'P', {ssAlt});
             d.KeyUp(VK_MENU);
         },
         {"Check.OnKeyDown 18", "Check.OnKeyDown 80", "Check.OnExit", "P.OnEnter [StepForward]",
          "Changed [Stepping]", "P.OnClick 1 [Stepping]", "P.Paint [Idle]", "P.OnKeyUp 80 [Idle]",
          "P.OnKeyUp 18 [Idle]"}},
    };
}

TEST_F(UserActions, FireTheirEventsInOrder) { RunActions(EventOrderCases()); }

// Neither the pick box nor the check box takes text, so their keys never
// meet an input method: with one on in hiragana mode, where Space, letters
// and Enter would compose or commit, every action fires the same events.
TEST_F(UserActions, AreTheSameWithAnInputMethodOn) {
    // A setting of the backend and not of the scene, so it lasts through all the scenes of the
    // table and has to be set back below for the tests that follow.
    HeadlessBackend().SetInputMethodOn(true);
    RunActions(EventOrderCases());
    // Reached even when cases fail, since the checks in RunActions do not end the test.
    HeadlessBackend().SetInputMethodOn(false);
}

// Cases where press and release disagree, a handler changes the key, or the accelerator is no
// plain ASCII letter. They follow the same pattern as the event order table, but run only without
// an input method.
TEST_F(UserActions, EdgeCases) {
    const std::vector<TActionCase> cases = {
        {"Shift pressed after Space and held at its release", FocusOnP,
         [](TScene&, THeadlessDriver& d) {
             // Pressed without Shift and released with it: the direction is taken from the shift
             // state of the release, so the box steps back from '0' to 'Y'.
             d.KeyDown(VK_SPACE);
             d.KeyDown(VK_SHIFT, {ssShift});
             d.KeyUp(VK_SPACE, {ssShift});
             d.KeyUp(VK_SHIFT);
         },
         {"P.OnKeyDown 32 [Idle]", "P.OnKeyPress 32 [Pressed]", "P.Paint [Pressed]", "P.OnKeyDown 16 [Pressed]",
          "P.OnKeyUp 32 [Pressed]", "Changed [Stepping]", "P.OnClick Y [Stepping]", "P.Paint [Idle]",
          "P.OnKeyUp 16 [Idle]"}},
        {"Space released after the focus arrived while it was held", FocusOnCheck,
         [](TScene&, THeadlessDriver& d) {
             // The press goes to the check box, which has the focus at the start; the pick box
             // never sees it and never becomes pressed.
             d.KeyDown(VK_SPACE);
             // The focus moves when Tab goes down, so its release is already the pick box's,
             // logged as 9.
             Tap(d, VK_TAB);
             // The release alone is enough for a step: the box goes from [Idle] through [Stepping]
             // to '1' without having been pressed.
             d.KeyUp(VK_SPACE);
         },
         {"Check.OnKeyDown 32", "Check.OnKeyPress 32", "Check.OnExit", "P.OnEnter [Idle]", "P.Paint [Idle]",
          "P.OnKeyUp 9 [Idle]", "P.OnKeyUp 32 [Idle]", "Changed [Stepping]", "P.OnClick 1 [Stepping]",
          "P.Paint [Idle]"}},
        {"the pick box's own accelerator letter, listed, typed while it has the focus",
         [](TScene& s) { s.FocusP(); s.P->SetCaption("&Yes"); }, [](TScene&, THeadlessDriver& d) { Tap(d, 'Y'); },
         {"P.OnKeyDown 89 [Idle]", "Changed [Stepping]", "P.OnClick 1 [Stepping]", "P.Paint [Idle]",
          "P.OnKeyUp 89 [Idle]"}},
        {"an accelerator of another control, and of the pick box too, typed on the pick box",
         [](TScene& s) { s.FocusP(); s.P->SetCaption("&Cat"); }, [](TScene&, THeadlessDriver& d) { Tap(d, 'C'); },
         {"P.OnKeyDown 67 [Idle]", "P.OnExit [Idle]", "Check.OnEnter", "Check.OnClick", "P.Paint [Idle]",
          "Check.OnKeyUp 67"}},
        // Accelerators are whole characters, compared without regard to
        // case under the user's locale (here the C locale, which gives
        // the Unicode case mappings); a typed character keeps its bytes.
        {"a non-ASCII accelerator typed in the other case",
         [](TScene& s) { s.P->SetCaption("&\xC3\xA9" "clair"); },  // &éclair
         [](TScene&, THeadlessDriver& d) { TypeChars(d, "\xC3\x89"); },  // É
         {"Check.OnKeyDown 222", "Check.OnExit", "P.OnEnter [StepForward]", "Changed [Stepping]",
          "P.OnClick 1 [Stepping]", "P.Paint [Idle]", "P.OnKeyUp 222 [Idle]"}},
        {"a non-ASCII accelerator typed in its own case, with Alt",
         [](TScene& s) { s.P->SetCaption("&\xC3\x89t\xC3\xA9"); },  // &Été
         [](TScene&, THeadlessDriver& d) { TypeChars(d, "\xC3\x89", {ssAlt}); },
         {"Check.OnKeyDown 222", "Check.OnExit", "P.OnEnter [StepForward]", "Changed [Stepping]",
          "P.OnClick 1 [Stepping]", "P.Paint [Idle]", "P.OnKeyUp 222 [Idle]"}},
        {"a Greek accelerator, and a character of four bytes that is none",
         [](TScene& s) { s.P->SetCaption("&\xCE\xB1lpha"); },  // &alpha, with a Greek alpha
         [](TScene&, THeadlessDriver& d) {
             // The four bytes F0 9F 98 80 match no accelerator, so they reach the check box as the
             // characters 240, 159, 152 and 128, between one press and one release.
             TypeChars(d, "\xF0\x9F\x98\x80");  // an emoji: typed, byte by byte
             // CE 91 differs in bytes from the caption's CE B1, but the two are one letter in two
             // cases, so the whole character is taken as the accelerator and no OnKeyPress
             // follows.
             TypeChars(d, "\xCE\x91");           // capital alpha
         },
         {"Check.OnKeyDown 222", "Check.OnKeyPress 240", "Check.OnKeyPress 159", "Check.OnKeyPress 152",
          "Check.OnKeyPress 128", "Check.OnKeyUp 222", "Check.OnKeyDown 222", "Check.OnExit",
          "P.OnEnter [StepForward]", "Changed [Stepping]", "P.OnClick 1 [Stepping]", "P.Paint [Idle]",
          "P.OnKeyUp 222 [Idle]"}},
        {"another character that shares the accelerator's first byte",
         [](TScene& s) { s.P->SetCaption("&\xC3\xA9" "clair"); },
         [](TScene&, THeadlessDriver& d) { TypeChars(d, "\xC3\xA0"); },  // à
         {"Check.OnKeyDown 222", "Check.OnKeyPress 195", "Check.OnKeyPress 160", "Check.OnKeyUp 222"}},
        {"the accelerator of a disabled pick box", [](TScene& s) { s.P->SetEnabled(false); },
         [](TScene&, THeadlessDriver& d) { Tap(d, 'P'); },
         {"Check.OnKeyDown 80", "Check.OnKeyPress 112", "Check.OnKeyUp 80"}},
        {"cancel mode while the left button is held", FocusOnCheck,
         [](TScene& s, THeadlessDriver& d) { d.MouseDown(s.Inside()); d.FocusOut(); },
         {"P.OnMouseDown left [Idle]", "Check.OnExit", "P.OnEnter [Idle]", "P.Paint [Pressed]",
          "P.OnMouseUp left [Pressed]", "P.Paint [Idle]"}},
        {"Tab moves the focus on", FocusOnP, [](TScene&, THeadlessDriver& d) { Tap(d, VK_TAB); },
         {"P.OnExit [Idle]", "Check.OnEnter", "P.Paint [Idle]", "Check.OnKeyUp 9"}},
        {"an arrow moves the focus on", FocusOnP, [](TScene&, THeadlessDriver& d) { Tap(d, VK_DOWN); },
         {"P.OnExit [Idle]", "Check.OnEnter", "P.Paint [Idle]", "Check.OnKeyUp 40"}},
        {"Esc, when nothing takes it", FocusOnP, [](TScene&, THeadlessDriver& d) { Tap(d, VK_ESCAPE); },
         {"P.OnKeyDown 27 [Idle]", "P.OnKeyPress 27 [Idle]", "P.OnKeyUp 27 [Idle]"}, 1},
        {"Backspace", FocusOnP, [](TScene&, THeadlessDriver& d) { Tap(d, VK_BACK); },
         {"P.OnKeyDown 8 [Idle]", "P.OnKeyPress 8 [Idle]", "P.OnKeyUp 8 [Idle]"}, 1},
        {"Ctrl+letter", FocusOnP, [](TScene&, THeadlessDriver& d) { Tap(d, 'A', {ssCtrl}); },
         {"P.OnKeyDown 65 [Idle]", "P.OnKeyPress 1 [Idle]", "P.OnKeyUp 65 [Idle]"}, 1},
        {"OnKeyDown zeroes Space: no press, the release still steps",
         [](TScene& s) { s.FocusP(); s.ZeroKeyDown = VK_SPACE; }, [](TScene&, THeadlessDriver& d) { Tap(d, VK_SPACE); },
         {"P.OnKeyDown 32 [Idle]", "P.OnKeyPress 32 [Idle]", "P.OnKeyUp 32 [Idle]", "Changed [Stepping]",
          "P.OnClick 1 [Stepping]", "P.Paint [Idle]"}},
        {"OnKeyUp zeroes Space: no step, the box stays pressed",
         [](TScene& s) { s.FocusP(); s.ZeroKeyUp = VK_SPACE; }, [](TScene&, THeadlessDriver& d) { Tap(d, VK_SPACE); },
         {"P.OnKeyDown 32 [Idle]", "P.OnKeyPress 32 [Pressed]", "P.Paint [Pressed]", "P.OnKeyUp 32 [Pressed]"}},
        {"OnKeyPress cancels the character", [](TScene& s) { s.FocusP(); s.ReplaceKeyPress = 0; },
         [](TScene&, THeadlessDriver& d) { Tap(d, 'Q'); },
         {"P.OnKeyDown 81 [Idle]", "P.OnKeyPress 113 [Idle]", "P.OnKeyUp 81 [Idle]"}},
        {"OnKeyPress turns the character into a listed one", [](TScene& s) { s.FocusP(); s.ReplaceKeyPress = '1'; },
         [](TScene&, THeadlessDriver& d) { Tap(d, 'Q'); },
         {"P.OnKeyDown 81 [Idle]", "P.OnKeyPress 113 [Idle]", "Changed [Idle]", "P.OnClick 1 [Idle]",
          "P.Paint [Idle]", "P.OnKeyUp 81 [Idle]"}},
        {"OnKeyPress turns Enter into Space, which is silent",
         [](TScene& s) { s.FocusP(); s.ReplaceKeyPress = ' '; }, [](TScene&, THeadlessDriver& d) { Tap(d, VK_RETURN); },
         {"P.OnKeyDown 13 [Idle]", "P.OnKeyPress 13 [Idle]", "P.OnKeyUp 13 [Idle]"}},
        {"with pcmCaseSensitive a letter in the other case beeps",
         [](TScene& s) { s.FocusP(); s.P->SetModes(s.P->Modes() + TPickCharModes{pcmCaseSensitive}); },
         [](TScene&, THeadlessDriver& d) { Tap(d, 'Y'); },
         {"P.OnKeyDown 89 [Idle]", "P.OnKeyPress 121 [Idle]", "P.OnKeyUp 89 [Idle]"}, 1},
        {"an upper-case letter selects its listed lower case",
         [](TScene& s) { s.FocusP(); s.P->SetSelectStr("y : yes, n : no"); },
         [](TScene&, THeadlessDriver& d) { Tap(d, 'Y', {ssShift}); },
         {"P.OnKeyDown 89 [Idle]", "P.OnKeyPress 89 [Idle]", "Changed [Idle]", "P.OnClick y [Idle]",
          "P.Paint [Idle]", "P.OnKeyUp 89 [Idle]"}},
    };
    RunActions(cases);
}

// What raises inside a step or a handler reaches the application's report
// and leaves the press state where it was.
TEST_F(UserActions, FailuresLeaveThePressStateAsItWas) {
    const std::vector<TActionCase> cases = {
        {"OnClick raises on a Space release; the next typed character is not announced",
         [](TScene& s) { s.FocusP(); s.RaiseInOnClick = 1; },
         [](TScene&, THeadlessDriver& d) {
             // Steps to '1' and fires OnClick, which raises. The step is cut short there, so the
             // box stays in pkStepping instead of going back to pkIdle.
             Tap(d, VK_SPACE);
             // Typed while the state is still pkStepping: 'Y' is selected, but neither Changed nor
             // OnClick is fired for it.
             Tap(d, 'Y');
             // Shows both that 'Y' was selected, since the step wraps from it to '0', and that a
             // step which succeeds brings the box back to pkIdle.
             Tap(d, VK_SPACE);
         },
         {"P.OnKeyDown 32 [Idle]", "P.OnKeyPress 32 [Pressed]", "P.Paint [Pressed]", "P.OnKeyUp 32 [Pressed]",
          "Changed [Stepping]", "P.OnClick 1 [Stepping]", "error: OnClick failed", "P.Paint [Stepping]",
          "P.OnKeyDown 89 [Stepping]", "P.OnKeyPress 121 [Stepping]", "P.Paint [Stepping]",
          "P.OnKeyUp 89 [Stepping]", "P.OnKeyDown 32 [Stepping]", "P.OnKeyPress 32 [Pressed]", "P.Paint [Pressed]",
          "P.OnKeyUp 32 [Pressed]", "Changed [Stepping]", "P.OnClick 0 [Stepping]", "P.Paint [Idle]"}},
        {"OnClick raises on a mouse click: the release is not reported", [](TScene& s) { s.RaiseInOnClick = 1; },
         [](TScene& s, THeadlessDriver& d) { d.MouseDown(s.Inside()); d.MouseUp(s.Inside()); },
         {"P.OnMouseDown left [Idle]", "Check.OnExit", "P.OnEnter [Idle]", "P.Paint [Pressed]",
          "Changed [Stepping]", "P.OnClick 1 [Stepping]", "error: OnClick failed", "P.Paint [Stepping]"}},
        {"a step over an empty list",
         [](TScene& s) {
             s.FocusP();
             // Storing an empty text takes an item out, so after the four keys of the list nothing
             // is left to step to.
             for (char key : {'0', '1', 'N', 'Y'}) s.P->StoreItem(static_cast<TChar>(key), "");
         },
         [](TScene&, THeadlessDriver& d) {
             // The release enters pkStepping and then fails with the message that names the box;
             // no Changed and no OnClick come, and the state remains.
             Tap(d, VK_SPACE);
             Tap(d, VK_SHIFT);  // shows the state that stayed
         },
         {"P.OnKeyDown 32 [Idle]", "P.OnKeyPress 32 [Pressed]", "P.Paint [Pressed]", "P.OnKeyUp 32 [Pressed]",
          "error: Invalid SelectStr (P)", "P.OnKeyDown 16 [Stepping]", "P.OnKeyUp 16 [Stepping]"}},
    };
    RunActions(cases);
}

TEST_F(UserActions, ClickAsksForTheFocusWithoutTestingFirst) {
    TScene s;
    // A hidden control cannot take the focus, so the request that Click makes has to fail.
    s.P->SetVisible(false);
    s.Start();
    // Click is called directly and not through a message, so the exception comes to the test
    // itself and leaves no "error:" line in the log.
    EXPECT_THROW(s.P->Click(), EInvalidOperation);
    s.Driver->ProcessMessages();
    EXPECT_EQ(Lines(s.Events), Lines({})) << "no step, no Changed, no OnClick";
    EXPECT_EQ(s.P->SelChar(), '0');
}

// Goes through both ways of holding the box down. Disabling has to end the press at once, and the
// release that still comes afterwards must neither step nor click.
TEST_F(UserActions, DisablingWhilePressedDisablesAtOnceAndTheReleaseClicksNothing) {
    struct Case { const char* name; std::function<void(TScene&)> press, release; };
    const Case cases[] = {
        {"left button", [](TScene& s) { s.Driver->MouseDown(s.Inside()); },
         [](TScene& s) { s.Driver->MouseUp(s.Inside()); }},
        {"Space", [](TScene& s) { s.FocusP(); s.Driver->KeyDown(VK_SPACE); },
         [](TScene& s) { s.Driver->KeyUp(VK_SPACE); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TScene s;
        c.press(s);
        // Makes sure that the press took hold; without it the checks below would hold for a box
        // that was never pressed.
        ASSERT_EQ(s.P->PressState(), pkPressed);
        s.P->SetEnabled(false);
        // Read before the queue is run, so the change comes from disabling itself and not from a
        // later paint.
        EXPECT_EQ(s.P->PressState(), pkDisabled);
        // Clears the events of the press, so that the loop below looks at those of the release
        // alone.
        s.Start();
        c.release(s);
        // Not a comparison with a fixed log: other events may come with the release, but no
        // OnClick and no reported exception.
        for (const std::string& line : s.Events) {
            EXPECT_TRUE(line.find("OnClick") == std::string::npos && line.find("error") == std::string::npos)
                << line;
        }
        EXPECT_EQ(s.P->PressState(), pkDisabled);
        EXPECT_EQ(s.P->SelChar(), '0');
        s.P->SetEnabled(true);
        // Enabling gives pkIdle and does not bring the interrupted press back.
        EXPECT_EQ(s.P->PressState(), pkIdle);
    }
}

TEST_F(UserActions, AFocusChangeBetweenTwoOtherControlsRepaintsEveryPickBox) {
    TScene s;
    auto* second = new TCheckBox(s.Form.get());
    second->SetParent(s.Form.get());
    second->SetBounds(150, 80, 97, 17);
    // The check box has place 0 and the pick box had place 1. Put in between, this control gets
    // the focus from a single Tab, and the pick box is passed over.
    second->SetTabOrder(1);
    auto* q = new TInputBox(s.Form.get());
    q->SetParent(s.Form.get());
    q->SetBounds(150, 8, 97, 17);
    // Writes into the log directly because Add is private to the scene. No state is given, as the
    // scene's State would be that of P.
    q->Painted = [&s] { s.Events.push_back("Q.Paint"); };
    s.Start();
    Tap(*s.Driver, VK_TAB);
    // If the Tab had landed on a pick box, its repaint would prove nothing, so the test stops
    // here.
    ASSERT_EQ(s.Form->ActiveControl(), second);
    // Neither box gains or loses the focus, yet both repaint. The second check box has no
    // handlers, so its own OnEnter does not show.
    EXPECT_EQ(Lines(s.Events), Lines({"Check.OnExit", "P.Paint [Idle]", "Q.Paint"}));
}

// A control that takes text, as an edit would: its keys go through the
// input method.
class TTextBox : public TCustomControl {
public:
    // Takes one control as both owner and parent, so the form frees it. The bounds keep clear of
    // the pick box, whose centre a step of the test clicks.
    explicit TTextBox(TWinControl* parent) : TCustomControl(parent) {
        SetParent(parent);
        SetBounds(150, 80, 97, 17);
        // Needed for the steps that reach it by Tab and leave it by Shift+Tab.
        SetTabStop(true);
    }
    // The one difference from the pick box that matters here: the window's input method is on
    // while a control that answers true has the focus.
    bool TakesTextInput() const override { return true; }
};

// The pick box takes keys, not text: while it holds the focus, however it
// got it, the window's input method is off, and on again for a control
// that takes text.
TEST_F(UserActions, AFocusedPickBoxTurnsTheWindowsInputMethodOff) {
    TScene s;
    auto* text = new TTextBox(s.Form.get());
    s.Start();
    // A cast to a reference, so a window of another kind would end the test with an exception
    // instead of a null pointer. It comes after the scene has shown the form.
    auto& window = dynamic_cast<THeadlessWindow&>(*s.Form->NativeWindow());
    // Holds the control that must have the focus after the step and whether the input method must
    // then be on.
    struct Step { const char* name; std::function<void()> act; TWinControl* focused; bool enabled; };
    auto focus = [&s](TWinControl* c) {
        c->SetFocus();
        s.Driver->ProcessMessages();
    };
    // The steps build on each other and must run in this order: "the window away and back" needs
    // the focus that the click before it gave the pick box, and the Tab after it starts from
    // there.
    const Step steps[] = {
        {"SetFocus of the text box", [&] { focus(text); }, text, true},
        {"a click on the pick box", [&] { s.Driver->Click(s.Inside()); }, s.P, false},
        {"the window away and back", [&] { s.Driver->FocusOut(); s.Driver->FocusIn(); }, s.P, false},
        {"Tab on to the text box", [&] { Tap(*s.Driver, VK_TAB); }, text, true},
        {"SetFocus of the pick box", [&] { focus(s.P); }, s.P, false},
        {"Shift+Tab back from the text box", [&] { focus(text); Tap(*s.Driver, VK_TAB, {ssShift}); }, s.P, false},
    };
    for (const Step& step : steps) {
        step.act();
        // Checked along with the input method, so that a wrong setting can be told from a focus
        // that did not move.
        EXPECT_EQ(s.Form->FocusedControl(), step.focused) << step.name;
        EXPECT_EQ(window.InputMethodEnabled(), step.enabled) << step.name;
    }
}

// The press-state machine, one handler at a time: each row presets the
// state (the handler must not look at it where the row says "any"), sends
// the one message, and reads the state right after it, before any paint.
TEST_F(UserActions, PressStateTransitions) {
    struct Row {
        const char* Event;
        TPickState From;
        std::function<void(TScene&)> Setup;
        std::function<void(TScene&)> Act;
        TPickState To;
        const char* SeenInOnClick;  // the state OnClick saw, or "" when it did not fire
        TChar Selected;
    };
    // Perform hands the message straight to the box without the queue, so no paint can come
    // between the handler and the check. The inner function keeps copies of the arguments, as it
    // is called long after this one has returned.
    auto send = [](std::uint32_t msg, TWord key, TShiftState shift = {}) {
        return [=](TScene& s) { s.P->Perform(TWMKey::Make(msg, key, shift)); };
    };
    auto type = [](std::uint32_t msg, char32_t c) {
        return [=](TScene& s) { s.P->Perform(TWMChar::Make(msg, c, {})); };
    };
    // The point 5, 5 lies inside the box of 97 x 17 pixels.
    auto mouse = [](std::uint32_t msg) {
        return [=](TScene& s) { s.P->Perform(TWMMouse::Make(msg, {}, TPoint{5, 5})); };
    };
    // Adds to the modes the box has, so that a row changes nothing but what it names.
    auto addModes = [](TPickCharModes modes) {
        return [=](TScene& s) { s.P->SetModes(s.P->Modes() + modes); };
    };
    // Marks the box as invalid and paints it at once, without the message loop.
    auto paint = [](TScene& s) {
        s.P->Invalidate();
        s.Form->PaintInvalid();
    };
    auto none = [](TScene&) {};
    auto disable = [](TScene& s) { s.P->SetEnabled(false); };
    // From is often a state the event would not meet in use. "KeyUp Space" starts in pkDisabled
    // and still steps to '1', which shows that the handler ignores the state; Enter with
    // pcmEnterChecked from the same pkDisabled does not step, so there the state does count.
    const std::vector<Row> rows = {
        {"CMEnabledChanged to disabled", pkPressed, none, disable, pkDisabled, "", '0'},
        {"CMEnabledChanged to enabled", pkStepping, disable, [](TScene& s) { s.P->SetEnabled(true); }, pkIdle, "", '0'},
        {"paint while disabled", pkIdle, disable, paint, pkDisabled, "", '0'},
        {"paint, pkDisabled while enabled", pkDisabled, none, paint, pkIdle, "", '0'},
        {"paint, disabled in a designer", pkDisabled, [](TScene& s) { s.P->SetEnabled(false); s.P->SetDesigning(true); },
         paint, pkIdle, "", '0'},
        {"paint leaves the other states", pkPressed, none, paint, pkPressed, "", '0'},
        {"KeyDown Space", pkStepping, none, send(WM_KEYDOWN, VK_SPACE), pkPressed, "", '0'},
        {"KeyDown of another key", pkStepping, none, send(WM_KEYDOWN, 'A'), pkStepping, "", '0'},
        {"KeyUp Space with Shift", pkStepping, none, send(WM_KEYUP, VK_SPACE, {ssShift}), pkIdle, "Stepping", 'Y'},
        {"KeyUp Space", pkDisabled, none, send(WM_KEYUP, VK_SPACE), pkIdle, "Stepping", '1'},
        {"KeyUp of another key", pkPressed, none, send(WM_KEYUP, VK_RETURN), pkPressed, "", '0'},
        {"KeyPress Enter, pcmEnterChecked", pkStepping, addModes({pcmEnterChecked}), type(WM_CHAR, '\r'), pkIdle,
         "Stepping", '1'},
        {"KeyPress Enter, pcmEnterChecked, from pkDisabled", pkDisabled, addModes({pcmEnterChecked}),
         type(WM_CHAR, '\r'), pkDisabled, "", '0'},
        {"KeyPress of a listed character", pkPressed, none, type(WM_CHAR, '1'), pkPressed, "Pressed", '1'},
        {"MouseDown left", pkStepping, none, mouse(WM_LBUTTONDOWN), pkPressed, "", '0'},
        {"MouseDown right", pkStepping, none, mouse(WM_RBUTTONDOWN), pkStepping, "", '0'},
        {"MouseUp left, no click pending", pkStepping, none, mouse(WM_LBUTTONUP), pkIdle, "", '0'},
        {"MouseUp right", pkPressed, none, mouse(WM_RBUTTONUP), pkPressed, "", '0'},
        {"CMDialogChar, the accelerator", pkPressed, none, type(CM_DIALOGCHAR, 'p'), pkIdle, "Stepping", '1'},
        {"CMDialogChar, another character", pkPressed, none, type(CM_DIALOGCHAR, 'q'), pkPressed, "", '0'},
        {"Click, focused, from pkStepBack", pkStepBack, none, [](TScene& s) { s.P->Click(); }, pkStepping,
         "Stepping", 'Y'},
        {"Click, focused, from pkStepForward", pkStepForward, none, [](TScene& s) { s.P->Click(); }, pkStepping,
         "Stepping", '1'},
        {"Click, focused, from pkPressed with pcmClickChecked", pkPressed, none, [](TScene& s) { s.P->Click(); },
         pkStepping, "Stepping", '1'},
        {"Click, focused, from pkPressed without pcmClickChecked", pkPressed,
         [](TScene& s) { s.P->SetModes(TPickCharModes{pcmArrowWrap}); }, [](TScene& s) { s.P->Click(); }, pkPressed,
         "Pressed", '0'},
        {"Click, focused, from pkIdle", pkIdle, none, [](TScene& s) { s.P->Click(); }, pkIdle, "Idle", '0'},
        {"Click, not focused, from pkStepForward", pkStepForward, [](TScene& s) { s.Driver->FocusOut(); },
         [](TScene& s) { s.P->Click(); }, pkStepForward, "StepForward", '0'},
    };
    for (const Row& row : rows) {
        TScene s;
        // Comes before Setup, since most rows need the focus; the row without it takes it away
        // again through FocusOut.
        s.FocusP();
        row.Setup(s);
        std::string seen;
        int clicks = 0;
        // Replaces the scene's handler to catch the state during OnClick, which the row's Act may
        // have left again by the time it returns.
        s.P->SetOnClick([&](TObject*) {
            seen = StateName(s.P->PressState());
            ++clicks;
        });
        // Set after Setup, because Setup may change the state itself. The row "CMEnabledChanged to
        // enabled" disables the box, which gives pkDisabled, then is put into pkStepping here, and
        // must reach pkIdle when Act enables it.
        s.P->SetPressState(row.From);
        row.Act(s);
        EXPECT_STREQ(StateName(s.P->PressState()), StateName(row.To)) << row.Event << " from " << StateName(row.From);
        EXPECT_EQ(seen, row.SeenInOnClick) << row.Event;
        // An empty name means that OnClick did not fire; otherwise it must have fired exactly
        // once, which the name alone would not show.
        EXPECT_EQ(clicks, seen.empty() ? 0 : 1) << row.Event;
        EXPECT_EQ(s.P->SelChar(), row.Selected) << row.Event;
    }
}

// Beside a form's default and cancel buttons: a box that acts on Enter
// keeps it, one that only beeps at it lets the default button have it, and
// Esc is always the cancel button's.
TEST(PickCharDialogKeys, EnterIsTheBoxsWhenItActsOnItElseTheDefaultButtons) {
    // Counts are what each button's OnClick must have fired, and FocusMoved tells whether the box
    // has lost the focus. A row thus shows which one control acted on the key.
    struct Row {
        const char* What;
        TPickCharModes Modes;
        TWord Key;
        int DefaultClicks;
        int CancelClicks;
        char Selected;
        bool FocusMoved;
    };
    const Row rows[] = {
        {"pcmEnterChecked: Enter steps", {pcmEnterChecked}, VK_RETURN, 0, 0, '1', false},
        {"pcmEnterNext: Enter moves on", {pcmEnterNext}, VK_RETURN, 0, 0, '0', true},
        {"neither: Enter is the default button's", {}, VK_RETURN, 1, 0, '0', false},
        {"pcmEnterNext: Esc is the cancel button's", {pcmEnterNext}, VK_ESCAPE, 0, 1, '0', false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.What);
        HeadlessBackend();
        // A new form for each row; it frees the box and both buttons at the end of the round.
        TForm form(nullptr);
        form.SetBounds(0, 0, 300, 100);
        // Keeps the list it is created with, which starts on '0' and steps to '1', so the
        // selection alone shows whether the box acted.
        auto* box = new TPickChar(&form);
        box->SetParent(&form);
        box->SetBounds(8, 8, 120, 18);
        // Replaces the whole set, so the row with {} has neither Enter mode.
        box->SetModes(row.Modes);
        auto* ok = new TButton(&form);
        ok->SetParent(&form);
        ok->SetBounds(8, 40, 75, 25);
        // Gets the Enter that the focused box does not use; in the row without modes this button's
        // count goes to 1 and the box stays on '0'.
        ok->SetDefault(true);
        auto* cancel = new TButton(&form);
        cancel->SetParent(&form);
        cancel->SetBounds(100, 40, 75, 25);
        // Gets Esc even while the box has pcmEnterNext, which concerns Enter alone.
        cancel->SetCancel(true);
        int okClicks = 0;
        int cancelClicks = 0;
        ok->SetOnClick([&okClicks](TObject*) { ++okClicks; });
        cancel->SetOnClick([&cancelClicks](TObject*) { ++cancelClicks; });
        form.Show();
        THeadlessDriver user(form);
        user.ProcessMessages();
        // The key is only a fair test if the box has the focus. It was created first, so it comes
        // first in the tab order.
        ASSERT_TRUE(box->Focused());
        // Taken after the form is shown, so that only beeps caused by the key count.
        const int beeps = user.Beeps();
        user.Key(row.Key);
        EXPECT_EQ(okClicks, row.DefaultClicks);
        EXPECT_EQ(cancelClicks, row.CancelClicks);
        EXPECT_EQ(box->SelChar(), row.Selected);
        // With pcmEnterNext the focus leaves the box, yet the default button is not clicked by the
        // same key.
        EXPECT_EQ(!box->Focused(), row.FocusMoved);
        EXPECT_EQ(user.Beeps(), beeps) << "a key a button or the box takes does not beep";
    }
}

}  // namespace
}  // namespace pickchar::test
