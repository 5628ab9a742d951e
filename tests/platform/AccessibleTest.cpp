// What assistive technology reads from the layer's controls, forms and
// application, the notices a running bridge gets and their order, and the
// rules that decide whether the bridge runs; all without a bus.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <string>

#include "platform/controls/ControlAccessible.h"
#include "platform/controls/Forms.h"
#include "platform/controls/StdCtrls.h"
#include "platform/a11y/Accessibility.h"
#include "platform/a11y/StatusProbe.h"
#include "platform/controls/HeadlessDriver.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "tests/platform/RecordingBridge.h"

namespace pickchar {
namespace {

using ::testing::ElementsAre;
using test::TRecordingBridge;

// Each caption goes through both functions. A lone '&' before a character disappears from the name
// and gives the key, a doubled one becomes a literal '&' and gives none, and one at the very end
// stays as text. The key is lower case in the ASCII rows: "&PickChar1" is read as "PickChar1" with
// "<Alt>p".
TEST(AccessibleTextTest, CaptionsLoseTheirAcceleratorMark) {
    struct TCase {
        const char* Caption;
        const char* Name;
        const char* Binding;
    };
    const TCase cases[] = {
        {"&PickChar1", "PickChar1", "<Alt>p"},  {"曜日(&D)", "曜日(D)", "<Alt>d"},
        {"Save && quit", "Save & quit", ""},    {"&&", "&", ""},
        {"Trailing&", "Trailing&", ""},         {"&1st", "1st", "<Alt>1"},
        {"No mark", "No mark", ""},             {"", "", ""},
        {"A&&B &Copy", "A&B Copy", ""},  // the first '&' decides, as the keyboard does
        {"&\xC3\x89t\xC3\xA9", "\xC3\x89t\xC3\xA9", "<Alt>\xC3\x89"},  // &Été: every character is a key
    };
    // The caption is repeated in each message because the loop's failures all point at the same
    // two lines.
    for (const TCase& c : cases) {
        EXPECT_EQ(StripAccelerator(c.Caption), c.Name) << "caption '" << c.Caption << "'";
        EXPECT_EQ(AcceleratorBinding(c.Caption), c.Binding) << "caption '" << c.Caption << "'";
    }
}

// Shared by the tests below through FakeEnv. Each use assigns the whole map, so no variable is
// carried over from an earlier case or test.
std::map<std::string, std::string> Env;
// Takes the place of getenv and keeps its distinction between a missing variable (null) and an
// empty one (""). The pointer leads into Env, so it holds only until that entry is changed or the
// map is assigned again.
const char* FakeEnv(const char* name) {
    const auto found = Env.find(name);
    return found != Env.end() ? found->second.c_str() : nullptr;
}

// PICKCHAR_ACCESSIBILITY decides before the other two when it is "0" or "1". A value it does not
// know is warned of and then passed over: "on" with GNOME_ACCESSIBILITY "1" ends as arForcedOn
// with a warning. An empty value counts as unset, without one. NO_AT_BRIDGE can only turn the
// bridge off: its "0" leaves the question to the desktop.
TEST(AccessibilityStartTest, TheEnvironmentDecidesInItsOrder) {
    using R = TAccessibilityRequest;
    struct TCase {
        std::map<std::string, std::string> Env;
        R Request;
        // Only whether there is a warning is compared, so its wording may change freely.
        bool Warns;
    };
    const TCase cases[] = {
        {{}, R::arAskDesktop, false},
        {{{"PICKCHAR_ACCESSIBILITY", "1"}}, R::arForcedOn, false},
        {{{"PICKCHAR_ACCESSIBILITY", "0"}}, R::arForcedOff, false},
        {{{"PICKCHAR_ACCESSIBILITY", "0"}, {"GNOME_ACCESSIBILITY", "1"}}, R::arForcedOff, false},
        {{{"PICKCHAR_ACCESSIBILITY", "1"}, {"NO_AT_BRIDGE", "1"}}, R::arForcedOn, false},
        {{{"GNOME_ACCESSIBILITY", "1"}}, R::arForcedOn, false},
        {{{"GNOME_ACCESSIBILITY", "0"}}, R::arForcedOff, false},
        {{{"NO_AT_BRIDGE", "1"}}, R::arForcedOff, false},
        {{{"NO_AT_BRIDGE", "0"}}, R::arAskDesktop, false},
        {{{"PICKCHAR_ACCESSIBILITY", "yes"}}, R::arAskDesktop, true},
        {{{"PICKCHAR_ACCESSIBILITY", "on"}, {"GNOME_ACCESSIBILITY", "1"}}, R::arForcedOn, true},
        {{{"PICKCHAR_ACCESSIBILITY", ""}}, R::arAskDesktop, false},
    };
    for (const TCase& c : cases) {
        Env = c.Env;
        std::string label;
        for (const auto& [k, v] : c.Env) label += k + "='" + v + "' ";
        // Made anew for each case, so that a warning from one row cannot count for the next.
        std::string warning;
        EXPECT_EQ(AccessibilityRequest(&FakeEnv, warning), c.Request) << label;
        EXPECT_EQ(!warning.empty(), c.Warns) << label << warning;
    }
}

// The bus address comes from DBUS_SESSION_BUS_ADDRESS if that is set, else from a socket named
// "bus" in XDG_RUNTIME_DIR, else it is empty. The socket here is bound but never listens, so a
// lookup that tried to connect to it would be refused; being there must be enough.
TEST(AccessibilityStartTest, TheSessionBusIsFoundAsLibrariesFindIt) {
    // An array and not a pointer to a literal, because mkdtemp writes the real name over the X's.
    char dir[] = "/tmp/pickchar-a11y-test.XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string socketPath = std::string(dir) + "/bus";
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // One byte less than the field is copied; addr was zeroed, so the path keeps its terminator
    // whatever its length.
    std::strncpy(addr.sun_path, socketPath.c_str(), sizeof(addr.sun_path) - 1);
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);

    // The directory does hold a socket at this point, so this shows that the explicit address wins
    // over a usable one, and that it is returned as it stands, though nothing exists at /x.
    Env = {{"DBUS_SESSION_BUS_ADDRESS", "unix:path=/x"}, {"XDG_RUNTIME_DIR", dir}};
    EXPECT_EQ(SessionBusAddress(&FakeEnv), "unix:path=/x");
    Env = {{"XDG_RUNTIME_DIR", dir}};
    EXPECT_EQ(SessionBusAddress(&FakeEnv), "unix:path=" + socketPath);
    // A runtime directory without the socket gives an empty address, not a path that would fail
    // later.
    Env = {{"XDG_RUNTIME_DIR", "/nonexistent"}};
    EXPECT_EQ(SessionBusAddress(&FakeEnv), "");
    Env = {};
    EXPECT_EQ(SessionBusAddress(&FakeEnv), "");
    close(fd);
    // Closing a bound Unix socket leaves its name in the file system, and rmdir removes only an
    // empty directory, so the name has to go first.
    unlink(socketPath.c_str());
    rmdir(dir);
}

// The first entry of the ';' list that yields a Unix socket is used, and keys other than the path
// are skipped. An abstract name is marked by a leading zero byte. Percent escapes are decoded, so
// "/a%2cb%25c" becomes "/a,b%c", while a malformed one such as "%zz" rules out its entry and the
// next is tried.
TEST(AccessibilityStartTest, BusAddressesGiveTheirUnixSocket) {
    // Built by count, since a literal that starts with a zero byte would convert to an empty
    // string. For the same reason the expected values are std::string and not char pointers.
    const std::string zero(1, '\0');
    const std::pair<const char*, std::string> cases[] = {
        {"unix:path=/run/user/1000/bus", "/run/user/1000/bus"},
        {"unix:path=/tmp/dbus-X,guid=0123abcd", "/tmp/dbus-X"},
        {"unix:guid=0123,abstract=/tmp/dbus-Y", zero + "/tmp/dbus-Y"},
        {"tcp:host=localhost,port=1;unix:path=/run/bus", "/run/bus"},
        {"unix:path=/a%2cb%25c", "/a,b%c"},
        {"unix:path=/bad%zz;unix:path=/good", "/good"},
        {"unix:path=", ""},
        {"unix:tmpdir=/tmp", ""},
        {"autolaunch:", ""},
        {"", ""},
    };
    for (const auto& [address, socket] : cases) {
        EXPECT_EQ(UnixSocketOfBusAddress(address), socket) << "address '" << address << "'";
    }
}

// A probe pointed at nothing reports the failure and leaves no wait source.
TEST(AccessibilityStartTest, AProbeOfAMissingBusFailsAtOnce) {
    std::string reason;
    bool enabled = false;
    TStatusProbe probe(
        "/nonexistent/bus", false, [&](const std::string&) { enabled = true; },
        [&](const std::string& why) { reason = why; });
    // The reason is checked without running the message loop: the failure callback must have been
    // called by the time Open returns.
    EXPECT_FALSE(probe.Open());
    EXPECT_FALSE(enabled);
    EXPECT_THAT(reason, ::testing::HasSubstr("cannot connect"));
    EXPECT_FALSE(HaveWaitSources());
}

// --- The descriptions -----------------------------------------------------------------

class AccessibleTreeTest : public ::testing::Test {
protected:
    // The label is made first and "Second" before "First", so the order of creation differs from
    // the tab order the tests expect. The form's corner at 100, 50 is the offset in the screen
    // positions they check.
    void SetUp() override {
        form = std::make_unique<TForm>(nullptr);
        form->SetCaption("Settings");
        form->SetBounds(100, 50, 300, 200);
        label = new TLabel(form.get());
        label->SetParent(form.get());
        label->SetCaption("&Name");
        label->SetBounds(8, 8, 40, 14);
        second = new TCheckBox(form.get());
        second->SetParent(form.get());
        second->SetCaption("&Second");
        second->SetBounds(8, 60, 97, 17);
        first = new TCheckBox(form.get());
        first->SetParent(form.get());
        first->SetCaption("&First");
        first->SetBounds(8, 30, 97, 17);
        // Moves this box ahead of "Second", which was made earlier; it therefore has the focus
        // once the form is shown.
        first->SetTabOrder(0);
        first->SetOnClick([this](TObject*) { ++clicks; });
        driver = std::make_unique<THeadlessDriver>(*form);
        form->Show();
        // Handles what showing the form has queued, so that a test starts with an idle loop.
        driver->ProcessMessages();
    }
    // The driver was built on a reference to the form, so it goes first.
    void TearDown() override {
        driver.reset();
        form.reset();
    }
    static std::vector<std::string> ChildNames(const TAccessible& a) {
        std::vector<std::string> names;
        for (int i = 0; i < a.ChildCount(); ++i) names.push_back(a.Child(i)->Name());
        return names;
    }

    std::unique_ptr<TForm> form;
    // The form owns the three controls. A test that deletes one itself must not use its pointer
    // afterwards.
    TLabel* label = nullptr;
    TCheckBox* first = nullptr;
    TCheckBox* second = nullptr;
    std::unique_ptr<THeadlessDriver> driver;
    // Counts the OnClick calls of "First" only.
    int clicks = 0;
};

TEST_F(AccessibleTreeTest, TheApplicationHoldsShownFormsAndTheirControlsInTabOrder) {
    TAccessible& app = *Application->Accessible();
    EXPECT_EQ(app.Role(), TAccessibleRole::arApplication);
    EXPECT_FALSE(app.Name().empty());
    ASSERT_EQ(app.ChildCount(), 1);
    TAccessible& frame = *app.Child(0);
    // The same object must come back by both ways, since clients compare and keep descriptions.
    EXPECT_EQ(&frame, form->Accessible());
    EXPECT_EQ(frame.Role(), TAccessibleRole::arFrame);
    EXPECT_EQ(frame.Name(), "Settings");
    EXPECT_EQ(frame.Parent(), &app);
    EXPECT_TRUE(frame.Facets().Contains(TAccessibleFacet::afWindow));
    EXPECT_TRUE(frame.States().Contains(TAccessibleState::asActive));
    // Rect takes edges, not sizes: 100 + 300 = 400 and 50 + 200 = 250.
    EXPECT_EQ(frame.ScreenBounds(), Rect(100, 50, 400, 250));
    // Tab order decides among the boxes, and the label, which takes no focus, comes after them
    // although it was made first.
    EXPECT_THAT(ChildNames(frame), ElementsAre("First", "Second", "Name"));
    for (int i = 0; i < frame.ChildCount(); ++i) {
        EXPECT_EQ(frame.Child(i)->IndexInParent(), i);
        EXPECT_EQ(frame.Child(i)->Parent(), &frame);
    }
    // Hiding removes the form from the application's children, but its description lives on and
    // can still be asked for its states.
    form->Hide();
    EXPECT_EQ(app.ChildCount(), 0);
    EXPECT_FALSE(frame.States().Contains(TAccessibleState::asShowing));
}

TEST_F(AccessibleTreeTest, IndexesOutOfRangeAnswerNothing) {
    TAccessible& frame = *form->Accessible();
    // The frame has three children, so 3 is the first index past its end.
    for (const int index : {-1, 3, 1000}) {
        EXPECT_EQ(frame.Child(index), nullptr) << index;
        // The application has a single child, so 1 takes the place of 3 as its first index past
        // the end.
        EXPECT_EQ(Application->Accessible()->Child(index == 3 ? 1 : index), nullptr) << index;
    }
    TAccessible& box = *first->Accessible();
    EXPECT_EQ(box.Child(0), nullptr);
    EXPECT_EQ(box.ActionName(1), "");
    EXPECT_FALSE(box.DoAction(1));
    EXPECT_FALSE(box.DoAction(-1));
    EXPECT_EQ(clicks, 0);
}

TEST_F(AccessibleTreeTest, ControlsReportRoleStatesExtentsAndKeys) {
    TAccessible& box = *first->Accessible();
    EXPECT_EQ(box.Role(), TAccessibleRole::arCheckBox);
    EXPECT_EQ(box.Name(), "First");
    EXPECT_EQ(box.KeyBinding(), "<Alt>f");
    // The box's 8, 30 plus the form's 100, 50 gives 108, 80; its size of 97 x 17 then gives 205,
    // 97.
    EXPECT_EQ(box.ScreenBounds(), Rect(108, 80, 205, 97));
    using S = TAccessibleState;
    // The whole set is compared, so a state too many fails as well as one missing; asChecked must
    // be absent from an unchecked box.
    EXPECT_EQ(box.States(), (TAccessibleStates{S::asEnabled, S::asVisible, S::asShowing, S::asFocusable,
                                               S::asFocused, S::asCheckable}));
    EXPECT_FALSE(second->Accessible()->States().Contains(S::asFocused));
    TAccessible& text = *label->Accessible();
    EXPECT_EQ(text.Role(), TAccessibleRole::arLabel);
    EXPECT_EQ(text.Name(), "Name");
    EXPECT_EQ(text.Text(), "Name");
    EXPECT_FALSE(text.States().Contains(S::asFocusable));

    second->SetVisible(false);
    EXPECT_FALSE(second->Accessible()->States().Contains(S::asShowing));
    // A hidden control has an empty rectangle, not its last position.
    EXPECT_TRUE(second->Accessible()->ScreenBounds().IsEmpty());
    form->SetEnabled(false);
    EXPECT_FALSE(box.States().Contains(S::asEnabled));  // a parent's Enabled counts
}

// Screen positions are the display's device pixels, rounded as the window
// and its back buffer are.
TEST(AccessibleExtentsTest, ExtentsFollowTheDeviceScale) {
    for (const double factor : {1.0, 1.5, 2.0}) {
        // Set before the form is made, so that its window has this scale from the start.
        HeadlessBackend().SetScale(TDeviceScale::FromFactor(factor));
        TForm form(nullptr);
        form.SetBounds(101, 51, 300, 200);
        auto* box = new TCheckBox(&form);
        box->SetParent(&form);
        box->SetBounds(7, 9, 97, 17);
        form.Show();
        const TDeviceScale s = form.NativeWindow()->Scale();
        const int left = s.Edge(101);
        const int top = s.Edge(51);
        // The corner and the size are scaled separately and then added: the right edge is
        // s.Edge(101) + s.Edge(300), which with rounding can differ from s.Edge(401).
        EXPECT_EQ(form.Accessible()->ScreenBounds(), Rect(left, top, left + s.Edge(300), top + s.Edge(200))) << factor;
        // Within the form each edge is scaled from its own logical position, 7 + 97 = 104 and 9 +
        // 17 = 26. Scaling the width alone and adding it could be a pixel off at 1.5.
        EXPECT_EQ(box->Accessible()->ScreenBounds(),
                  Rect(left + s.Edge(7), top + s.Edge(9), left + s.Edge(104), top + s.Edge(26)))
            << factor;
    }
    // The backend is shared by all tests in the program, so the default scale is put back for
    // those that follow.
    HeadlessBackend().SetScale(TDeviceScale{});
}

// Extents past the end of int stop at its end instead of overflowing.
TEST(AccessibleExtentsTest, ExtentsFarOutSaturate) {
    constexpr int Max = std::numeric_limits<int>::max();
    TForm form(nullptr);
    form.SetBounds(101, 51, 300, 200);
    auto* box = new TCheckBox(&form);
    box->SetParent(&form);
    box->SetBounds(Max - 10, 9, 97, 17);
    form.Show();
    // The left edge would be 101 + Max - 10, which is 91 too far, and the right edge further
    // still; both stop at Max, so the width is 0. The vertical edges are unaffected: 51 + 9 = 60
    // and 60 + 17 = 77.
    EXPECT_EQ(box->Accessible()->ScreenBounds(), Rect(Max, 60, Max, 77));
}

// Answered at once, run from the loop: the client's call has returned
// before OnClick runs.
TEST_F(AccessibleTreeTest, TheCheckBoxActionTogglesOnlyAnUsableBox) {
    TAccessible& box = *first->Accessible();
    ASSERT_EQ(box.ActionCount(), 1);
    EXPECT_EQ(box.ActionName(0), "toggle");
    // True means that the request was accepted, not that it was carried out; the toggle waits in
    // the queue until ProcessMessages.
    EXPECT_TRUE(box.DoAction(0));
    EXPECT_EQ(clicks, 0) << "toggled inside the client's call";
    driver->ProcessMessages();
    EXPECT_TRUE(first->Checked());
    EXPECT_TRUE(box.States().Contains(TAccessibleState::asChecked));
    EXPECT_EQ(clicks, 1);
    first->SetEnabled(false);
    // A box that is disabled when asked refuses at once, so the client learns of it.
    EXPECT_FALSE(box.DoAction(0));
    // Disabled after the answer, before the loop ran it: not toggled.
    first->SetEnabled(true);
    EXPECT_TRUE(box.DoAction(0));
    // The box is usable when it answers and not when its turn comes, so the check has to be made a
    // second time in the loop. It stays checked from the first toggle.
    first->SetEnabled(false);
    driver->ProcessMessages();
    EXPECT_TRUE(first->Checked());
    EXPECT_EQ(clicks, 1);
}

// A client's request runs the program's handlers, which may show a modal
// form; they run from the loop, once the call is over, and a control freed
// meanwhile is left alone.
TEST_F(AccessibleTreeTest, AClientsRequestsRunFromTheLoopAfterTheirCall) {
    std::vector<std::string> order;
    first->SetOnClick([&](TObject*) {
        order.push_back("OnClick");
        TForm dialog(nullptr);
        dialog.SetOnShow([&](TObject*) {
            order.push_back("dialog shown");
            // Gives the dialog its result as it appears, so ShowModal returns without any input;
            // otherwise the test would wait in the modal loop.
            dialog.SetModalResult(mrOk);
        });
        dialog.ShowModal();
    });
    second->SetOnEnter([&](TObject*) { order.push_back("OnEnter"); });
    // Both requests are queued before either runs. "answered" must therefore come first in the
    // log, and the handlers follow in the order of the requests.
    EXPECT_TRUE(first->Accessible()->DoAction(0));
    EXPECT_TRUE(second->Accessible()->GrabFocus());
    order.push_back("answered");
    driver->ProcessMessages();
    EXPECT_THAT(order, ElementsAre("answered", "OnClick", "dialog shown", "OnEnter"));
    EXPECT_TRUE(second->Focused());

    EXPECT_TRUE(first->Accessible()->DoAction(0));
    // The accepted toggle is still in the queue when its box is freed. The log staying at four
    // entries shows that its OnClick did not run.
    delete first;
    first = nullptr;
    driver->ProcessMessages();
    EXPECT_EQ(order.size(), 4U);
}

TEST_F(AccessibleTreeTest, FocusNoticesTellTheLossBeforeTheGain) {
    // Notices are sent only for controls whose description was asked for, so both are made before
    // the focus moves.
    first->Accessible();
    second->Accessible();
    TRecordingBridge bridge;
    bridge.Know(*first->Accessible());
    bridge.Know(*form->Accessible());
    driver->Key(VK_TAB);
    EXPECT_THAT(bridge.Log, ElementsAre("First states", "Second focus"));
    bridge.Log.clear();
    driver->FocusOut();
    driver->FocusIn();
    // On the way out the control loses its focus state before the window is deactivated; on the
    // way back the window is activated before its control gains the focus.
    EXPECT_THAT(bridge.Log, ElementsAre("Second states", "Settings deactivated", "Settings activated",
                                        "Second focus"));
}

TEST_F(AccessibleTreeTest, ChangesAreToldOnlyForDescriptionsThatWereMade) {
    TRecordingBridge bridge;
    second->SetCaption("Other");
    label->SetCaption("Label");
    // The message is built only if the check fails, so front() is not called on an empty log.
    EXPECT_TRUE(bridge.Log.empty()) << bridge.Log.front();
    // Asking is enough to make the description, and from here on this box is reported. The label
    // is never asked, so its change above goes untold.
    second->Accessible();
    second->SetCaption("&Third");
    second->SetChecked(true);
    second->SetEnabled(false);
    // A new caption gives two notices, name and text, as both come from it; the check and the
    // disabling give one each for states.
    EXPECT_THAT(bridge.Log, ElementsAre("Third name", "Third text", "Third states", "Third states"));
}

TEST_F(AccessibleTreeTest, AFreedControlIsToldAsDestroyedAndLeavesItsParent) {
    TRecordingBridge bridge;
    bridge.Know(*second->Accessible());
    bridge.Know(*form->Accessible());
    delete second;
    // The control is told as destroyed before its parent's list of children is told as changed.
    EXPECT_THAT(bridge.Log, ElementsAre("Second destroyed", "Settings children"));
    EXPECT_THAT(ChildNames(*form->Accessible()), ElementsAre("First", "Name"));
}

}  // namespace
}  // namespace pickchar

// --- Keys for the screen reader --------------------------------------------------------

namespace pickchar {
namespace {

// A screen reader hears each key, press and release, before the form does.
TEST_F(AccessibleTreeTest, EveryKeyIsOfferedBeforeTheFormHandlesIt) {
    TRecordingBridge bridge;
    std::vector<std::string> order;
    // Called for each key offered; returning false leaves the key to the form.
    bridge.Takes = [&](const TKeyStroke& key) {
        order.push_back(std::string(key.Press ? "offered " : "offered release ") + key.Text);
        return false;
    };
    first->SetOnKeyDown([&](TObject*, TWord&, TShiftState) { order.push_back("OnKeyDown"); });
    first->SetOnKeyUp([&](TObject*, TWord&, TShiftState) { order.push_back("OnKeyUp"); });
    driver->Key(VK_SPACE);
    // One Key call is a press and a release, and each is offered just before its own handler, not
    // both ahead of the two.
    EXPECT_THAT(order, ElementsAre("offered space", "OnKeyDown", "offered release space", "OnKeyUp"));
    EXPECT_TRUE(first->Checked());
    EXPECT_EQ(clicks, 1);
}

// As X names them, which the registry and the screen reader use.
TEST_F(AccessibleTreeTest, KeysAreOfferedByTheirSymbolsCodesModifiersAndText) {
    TRecordingBridge bridge;
    struct TCase {
        TWord Key;
        TShiftState Shift;
        std::uint32_t Symbol;
        std::uint32_t Modifiers;
        const char* Text;
    };
    // Modifiers are X's mask bits: 1 Shift, 4 Control, 8 Alt. A letter's symbol and text follow
    // Shift, 'y' or 'Y' from the same key, and Shift+Tab has a symbol of its own, ISO_Left_Tab, in
    // place of Tab's.
    const TCase cases[] = {
        {VK_SPACE, {}, 0x20, 0, "space"},           {'Y', {}, 'y', 0, "y"},
        {'Y', {ssShift}, 'Y', 1, "Y"},              {'5', {}, '5', 0, "5"},
        {VK_TAB, {}, 0xFF09, 0, "Tab"},             {VK_TAB, {ssShift}, 0xFE20, 1, "ISO_Left_Tab"},
        {VK_RETURN, {}, 0xFF0D, 0, "Return"},       {'D', {ssAlt}, 'd', 8, "d"},
        {VK_LEFT, {ssCtrl}, 0xFF51, 4, "Left"},
    };
    for (const TCase& c : cases) {
        bridge.Keys.clear();
        driver->Key(c.Key, c.Shift);
        // Stops the test here on a wrong count, because Keys[0] and Keys[1] are read below.
        ASSERT_EQ(bridge.Keys.size(), 2U) << c.Text;
        for (const TKeyStroke& k : bridge.Keys) {
            EXPECT_EQ(k.Symbol, c.Symbol) << c.Text;
            EXPECT_EQ(k.Modifiers, c.Modifiers) << c.Text;
            EXPECT_EQ(k.Text, c.Text);
            EXPECT_EQ(k.Code, bridge.Keys[0].Code) << c.Text << ": a release has its press's code";
        }
        EXPECT_TRUE(bridge.Keys[0].Press) << c.Text;
        EXPECT_FALSE(bridge.Keys[1].Press) << c.Text;
    }
}

// A key the screen reader takes (one of its commands) goes no further: no
// control sees it, nor the release of its press, which the reader hears
// when it answered at once; when the answer took the bridge's whole wait,
// the offers pause and the release is dropped unasked.
TEST_F(AccessibleTreeTest, AKeyTheScreenReaderTakesGoesNoFurther) {
    using std::chrono::milliseconds;
    struct TCase {
        const char* Answer;
        milliseconds Takes;
        std::size_t Offered;
    };
    for (const TCase c : {TCase{"at once", milliseconds(0), 2}, TCase{"after the bridge's wait", milliseconds(500), 1}}) {
        SCOPED_TRACE(c.Answer);
        // The round before ended with Tab, which left the focus on "Second".
        first->SetFocus();
        driver->ProcessMessages();
        TRecordingBridge bridge;
        bridge.Takes = [&](const TKeyStroke& key) {
            // Moves the backend's clock on instead of sleeping, so the slow answer costs the test
            // no real time.
            HeadlessBackend().AdvanceTime(c.Takes);
            // Only the press is claimed. The release must be kept from the control all the same,
            // which keyEvents staying 0 shows.
            return key.Press && key.Text == "space";
        };
        int keyEvents = 0;
        first->SetOnKeyDown([&](TObject*, TWord&, TShiftState) { ++keyEvents; });
        first->SetOnKeyUp([&](TObject*, TWord&, TShiftState) { ++keyEvents; });
        driver->Key(VK_SPACE);
        EXPECT_EQ(keyEvents, 0);
        EXPECT_FALSE(first->Checked());
        EXPECT_EQ(clicks, 0);
        ASSERT_EQ(bridge.Keys.size(), c.Offered);
        EXPECT_TRUE(bridge.Keys.front().Press);
        // With two offers the last must be the release; with one, front and back are the same
        // press and there is nothing more to check.
        EXPECT_FALSE(c.Offered == 2 && bridge.Keys.back().Press);
        // The next key is the form's again.
        driver->Key(VK_TAB);
        EXPECT_TRUE(second->Focused());
        // The handlers refer to this round's keyEvents, which is gone in the next round, so they
        // are taken off here.
        first->SetOnKeyDown({});
        first->SetOnKeyUp({});
        HeadlessBackend().AdvanceTime(milliseconds(5000));  // past any pause
    }
}

// An offer holds the program until the registry answers; one left
// unanswered (the registry or the screen reader stalled, and the bridge
// gave up) means the next keys go to the form unasked for a while, not
// each held as long, and none of them is lost. Then one is offered again.
TEST_F(AccessibleTreeTest, AfterAnUnansweredOfferKeysGoOnUnaskedForAWhile) {
    using std::chrono::milliseconds;
    TRecordingBridge bridge;
    bool stalled = true;
    bridge.Takes = [&](const TKeyStroke&) {
        if (stalled) HeadlessBackend().AdvanceTime(milliseconds(500));  // the bridge's wait
        return false;
    };
    int keyDowns = 0;
    first->SetOnKeyDown([&](TObject*, TWord&, TShiftState) { ++keyDowns; });
    driver->Key(VK_SPACE);
    // Of the first stroke only the press is offered. Its answer takes 500 ms, which starts the
    // pause, so the release goes to the form unasked.
    EXPECT_EQ(bridge.Keys.size(), 1U) << "the release was held as long as the press";
    for (int i = 0; i < 4; ++i) driver->Key(VK_SPACE);
    EXPECT_EQ(bridge.Keys.size(), 1U);
    // The first stroke and the four during the pause: all five reach the box, and each toggles it.
    EXPECT_EQ(keyDowns, 5);
    EXPECT_EQ(clicks, 5);
    // The pause over, the registry is asked again, and keys are offered
    // as before once it answers.
    stalled = false;
    HeadlessBackend().AdvanceTime(milliseconds(5000));
    driver->Key(VK_SPACE);
    driver->Key(VK_SPACE);
    // The one offer from before plus two strokes of a press and a release each: 1 + 2 * 2 = 5.
    EXPECT_EQ(bridge.Keys.size(), 5U);
    EXPECT_EQ(keyDowns, 7);
    EXPECT_EQ(clicks, 7);
}

// While the screen reader is asked, clients' calls are served; one that
// frees the form leaves a key the form must not touch.
TEST_F(AccessibleTreeTest, AFormFreedWhileItsKeyIsOfferedIsLeftAlone) {
    TRecordingBridge bridge;
    bridge.Takes = [&](const TKeyStroke&) {
        // Frees the form while the driver's KeyDown is still on the stack, so whatever handles the
        // key after the offer must first find out that the form is gone.
        form.reset();
        return false;
    };
    // Only a press is sent, as no form is left to receive a release. TearDown then finds the form
    // already null, and its reset does nothing.
    driver->KeyDown(VK_SPACE);
    EXPECT_EQ(form, nullptr);
    EXPECT_EQ(bridge.Keys.size(), 1U);
}

}  // namespace
}  // namespace pickchar
