// The bridge's ATK side without a bus: the ATK signals, which the
// ATK-AT-SPI bridge turns into what a screen reader hears, for each user
// action of the demonstration form, heard through ATK's global event
// listeners as that bridge hears them; and what its reads leave behind.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "component/PickChar.h"
#include "platform/a11y/AtkNotices.h"
#include "platform/a11y/AtkWrapper.h"
#include "platform/controls/Forms.h"
#include "platform/controls/HeadlessDriver.h"
#include "platform/controls/StdCtrls.h"

namespace pickchar {
namespace {

using ::testing::ElementsAreArray;

// The wrappers and the notices, as the bridge keeps them, fed by the layer.
class TTestBridge final : public TAccessibilityBridge, public TAtkRegistry {
public:
    TTestBridge() { SetAccessibilityBridge(this); }
    ~TTestBridge() override {
        SetAccessibilityBridge(nullptr);
        for (auto& [object, wrapper] : FWrappers) {
            DetachAtkWrapper(wrapper);
            g_object_unref(wrapper);
        }
    }
    TTestBridge(const TTestBridge&) = delete;
    TTestBridge& operator=(const TTestBridge&) = delete;

    void Changed(TAccessible& object, TAccessibleChange change) override { Notices.Add(object, change); }
    void Destroyed(TAccessible& object) override {
        Notices.Forget(object);
        const auto found = FWrappers.find(&object);
        if (found == FWrappers.end()) return;
        DetachAtkWrapper(found->second);
        g_object_unref(found->second);
        FWrappers.erase(found);
    }
    bool OfferKey(const TKeyStroke&) override { return false; }

    AtkObject* WrapperFor(TAccessible* object) override {
        if (object == nullptr) return nullptr;
        if (AtkObject* existing = ExistingWrapper(object)) return existing;
        return FWrappers[object] = NewAtkWrapper(*object, *this);
    }
    AtkObject* ExistingWrapper(TAccessible* object) const override {
        const auto found = FWrappers.find(object);
        return found != FWrappers.end() ? found->second : nullptr;
    }
    // A client has read the whole tree.
    void Read(TAccessible* object) {
        if (object == nullptr) return;
        WrapperFor(object);
        for (int i = 0; i < object->ChildCount(); ++i) Read(object->Child(i));
    }

    TAtkNotices Notices{*this};

private:
    std::map<TAccessible*, AtkObject*> FWrappers;
};

// The ATK signals as lines "signal object [detail]", heard as the ATK-AT-SPI
// bridge hears them.
std::vector<std::string> Heard;

std::string NameOf(gpointer object) {
    const char* name = atk_object_get_name(ATK_OBJECT(object));
    const AtkRole role = atk_object_get_role(ATK_OBJECT(object));
    if (role == ATK_ROLE_LIST) return "list";
    return name != nullptr && *name != '\0' ? name : "?";
}

gboolean Hear(GSignalInvocationHint* hint, guint n, const GValue* values, gpointer) {
    GSignalQuery query;
    g_signal_query(hint->signal_id, &query);
    const std::string signal = query.signal_name;
    std::string line = signal + " " + NameOf(g_value_get_object(&values[0]));
    if (signal == "state-change" && n >= 3) {
        line = std::string(g_value_get_string(&values[1])) + (g_value_get_boolean(&values[2]) ? " on " : " off ") +
               NameOf(g_value_get_object(&values[0]));
    } else if (signal == "property-change" && n >= 2) {
        const auto* property = static_cast<AtkPropertyValues*>(g_value_get_pointer(&values[1]));
        line = std::string(property->property_name) + " " + NameOf(g_value_get_object(&values[0]));
    } else if (signal == "active-descendant-changed" && n >= 2) {
        line += " -> " + NameOf(g_value_get_pointer(&values[1]));
    } else if ((signal == "text-insert" || signal == "text-remove") && n >= 4) {
        line += " at " + std::to_string(g_value_get_int(&values[1])) + ": " + g_value_get_string(&values[3]);
    } else if (signal == "text-caret-moved" && n >= 2) {
        line += " " + std::to_string(g_value_get_int(&values[1]));
    }
    Heard.push_back(line);
    return TRUE;
}

void HearFocus(AtkObject* object) { Heard.push_back("focus " + NameOf(object)); }

void ListenAsTheBridgeDoes() {
    static const bool listening = [] {
        // The listeners need ATK's interfaces made, which an object that
        // has them all does, as in the ATK-AT-SPI bridge.
        GObject* plain = G_OBJECT(g_object_new(ATK_TYPE_OBJECT, nullptr));
        g_object_unref(atk_no_op_object_new(plain));
        g_object_unref(plain);
        for (const char* event : {"Gtk:AtkObject:state-change", "Gtk:AtkObject:property-change",
                                  "Gtk:AtkObject:active-descendant-changed", "Gtk:AtkSelection:selection-changed",
                                  "Gtk:AtkText:text-insert", "Gtk:AtkText:text-remove",
                                  "Gtk:AtkText:text-caret-moved", "Gtk:AtkText:text-selection-changed",
                                  "Atk:AtkWindow:activate", "Atk:AtkWindow:deactivate"}) {
            EXPECT_NE(atk_add_global_event_listener(Hear, event), 0U) << event;
        }
        G_GNUC_BEGIN_IGNORE_DEPRECATIONS
        atk_add_focus_tracker(HearFocus);
        G_GNUC_END_IGNORE_DEPRECATIONS
        return true;
    }();
    (void)listening;
}

// The demo's form: two pick boxes and a check box, the first focused.
class AtkNoticesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ListenAsTheBridgeDoes();
        InitBoxTypeStrings(EnglishLocale());
        Form.SetCaption("MainForm");
        Form.SetBounds(200, 107, 200, 375);
        Pick1 = Add(new TPickChar(&Form), "&PickChar1", 16);
        Pick1->SetModes({pcmArrowWrap, pcmClickChecked, pcmEnterNext});
        Pick1->SetSelectStr("1 : Yes, 0 : No, Y : Yes, N : No");
        Pick1->SetSelChar('0');
        Pick2 = Add(new TPickChar(&Form), "曜日(&D)", 52);
        Pick2->SetModes({pcmArrowWrap, pcmEnterNext});
        Pick2->SetSelectStr("1 : 日, 2 : 月, 3 : 火, 4 : 水, 5 : 木, 6 : 金, 7 : 土");
        Pick2->SetSelChar('1');
        Check = Add(new TCheckBox(&Form), "&CheckBox1", 88);
        Form.Show();
        Driver.ProcessMessages();
        Bridge.Read(Application->Accessible());
        Bridge.Read(Form.Accessible());
        Bridge.Notices.Flush();
        Heard.clear();
    }
    template <class C>
    C* Add(C* control, const char* caption, int top) {
        control->SetParent(&Form);
        control->SetCaption(caption);
        control->SetBounds(4, top, 90, 18);
        return control;
    }
    // What one action let a screen reader hear, told as the bridge tells
    // it when the loop next waits.
    std::vector<std::string> After(const std::function<void()>& action) {
        Heard.clear();
        action();
        Driver.ProcessMessages();
        Bridge.Notices.Flush();
        return std::exchange(Heard, {});
    }

    TForm Form{nullptr};
    TPickChar* Pick1 = nullptr;
    TPickChar* Pick2 = nullptr;
    TCheckBox* Check = nullptr;
    THeadlessDriver Driver{Form};
    TTestBridge Bridge;
};

// Each action's signals in their order. Orca reads an object whole when it
// hears its "focused", so everything else goes before it, and the new value
// of a box the action focused is read with it; a step of the focused box
// moves its active descendant, which Orca follows after Space as well.
TEST_F(AtkNoticesTest, EachActionOfTheKeyTableIsHeardOnceInOrder) {
    struct TCase {
        const char* Action;
        std::function<void()> Do;
        std::vector<std::string> Heard;
    };
    const TCase cases[] = {
        {"Tab onto PickChar2", [this] { Driver.Key(VK_TAB); },
         {"focused off PickChar1", "focused on 曜日(D)", "focus 曜日(D)"}},
        {"Space steps the focused PickChar2",
         [this] { Driver.Key(VK_SPACE); },
         {"selected off 1 : 日", "selected on 2 : 月", "active-descendant-changed 曜日(D) -> 2 : 月",
          "accessible-value 曜日(D)", "checked on 曜日(D)"}},
        {"a typed listed character selects it", [this] { Driver.Type("5"); },
         {"selected off 2 : 月", "selected on 5 : 木", "active-descendant-changed 曜日(D) -> 5 : 木",
          "accessible-value 曜日(D)"}},
        {"an unlisted character changes nothing", [this] { Driver.Type("y"); }, {}},
        {"Enter moves on (pcmEnterNext)", [this] { Driver.Key(VK_RETURN); },
         {"focused off 曜日(D)", "focused on CheckBox1", "focus CheckBox1"}},
        {"Space checks the focused check box", [this] { Driver.Key(VK_SPACE); },
         {"checked on CheckBox1"}},
        {"Alt+P focuses PickChar1 and steps it",
         [this] { Driver.Key('P', {ssAlt}); },
         {"focused off CheckBox1", "selected off 0 : No", "selected on 1 : Yes", "accessible-value PickChar1",
          "checked on PickChar1", "focused on PickChar1", "focus PickChar1"}},
        {"Alt+C focuses the check box and toggles it",
         [this] { Driver.Key('C', {ssAlt}); },
         {"focused off PickChar1", "checked off CheckBox1", "focused on CheckBox1", "focus CheckBox1"}},
        {"a click on PickChar1 focuses it and steps it (pcmClickChecked)",
         [this] { Driver.ClickControl(*Pick1); },
         {"focused off CheckBox1", "selected off 1 : Yes", "selected on N : No", "accessible-value PickChar1",
          "checked off PickChar1", "focused on PickChar1", "focus PickChar1"}},
        {"a click on the focused PickChar1 steps it",
         [this] { Driver.ClickControl(*Pick1); },
         {"selected off N : No", "selected on Y : Yes", "active-descendant-changed PickChar1 -> Y : Yes",
          "accessible-value PickChar1", "checked on PickChar1"}},
        {"the window loses the focus", [this] { Driver.FocusOut(); },
         {"focused off PickChar1", "active off MainForm", "deactivate MainForm"}},
        {"the window gets it back", [this] { Driver.FocusIn(); },
         {"active on MainForm", "activate MainForm", "focused on PickChar1", "focus PickChar1"}},
        {"the program selects in the unfocused PickChar2", [this] { Pick2->SetSelChar('7'); },
         {"selected off 5 : 木", "selected on 7 : 土", "selection-changed list", "accessible-value 曜日(D)"}},
    };
    for (const TCase& c : cases) {
        EXPECT_THAT(After(c.Do), ElementsAreArray(c.Heard)) << c.Action;
    }
}

// The window's activation and the focus as a client that starts listening
// hears them, when the last report had them already.
TEST_F(AtkNoticesTest, WhatIsShownIsToldAgainToAClientThatStartsListening) {
    const std::vector<std::string> heard = After([&] {
        NotifyAccessible(Form.Accessible(), TAccessibleChange::acActivated);
        NotifyAccessible(Pick1->Accessible(), TAccessibleChange::acFocus);
    });
    EXPECT_THAT(heard, ElementsAreArray({"activate MainForm", "focused on PickChar1", "focus PickChar1"}));
}

// A caption assigned piece by piece, as the demo's report is, is one
// change by the time the loop waits.
TEST_F(AtkNoticesTest, ATextAssignedPieceByPieceIsToldOnceAsItEnded) {
    auto* label = Add(new TLabel(&Form), "Label1", 120);
    Bridge.Read(label->Accessible());
    const std::vector<std::string> heard = After([&] {
        for (const char* text : {"", "Checked ", "Checked True", "Checked True\nSelChar Y"}) label->SetCaption(text);
    });
    EXPECT_THAT(heard, ElementsAreArray({"accessible-name Checked True\nSelChar Y",
                                         "text-remove Checked True\nSelChar Y at 0: Label1",
                                         "text-insert Checked True\nSelChar Y at 0: Checked True\nSelChar Y"}));
}

// An edit box tells only the characters an edit replaced, and where its
// caret and selection went.
TEST_F(AtkNoticesTest, AnEditBoxTellsWhatChangedWhereAndTheCaret) {
    auto* label = Add(new TLabel(&Form), "&Name:", 120);
    auto* edit = Add(new TEdit(&Form), "", 140);
    label->SetFocusControl(edit);
    Bridge.Read(Form.Accessible());
    edit->SetFocus();
    Driver.ProcessMessages();
    Bridge.Notices.Flush();
    struct TCase {
        const char* Action;
        std::function<void()> Do;
        std::vector<std::string> Heard;
    };
    const TCase cases[] = {
        {"typing, told once the loop waits", [this] { Driver.Type("a\xC3\xA9" "b"); },
         {"text-insert Name: at 0: a\xC3\xA9" "b", "text-caret-moved Name: 3"}},
        {"a character typed at the start", [this] { Driver.Key(VK_HOME); Driver.Type("x"); },
         {"text-insert Name: at 0: x", "text-caret-moved Name: 1"}},
        {"a caret that moves and comes back tells nothing", [this] { Driver.Key(VK_RIGHT); Driver.Key(VK_LEFT); }, {}},
        {"selecting", [this] { Driver.Key(VK_END, {ssShift}); },
         {"text-selection-changed Name:", "text-caret-moved Name: 4"}},
        {"the selection deleted", [this] { Driver.Key(VK_DELETE); },
         {"text-remove Name: at 1: a\xC3\xA9" "b", "text-selection-changed Name:", "text-caret-moved Name: 1"}},
    };
    for (const TCase& c : cases) EXPECT_THAT(After(c.Do), ElementsAreArray(c.Heard)) << c.Action;
}

// An edit box that takes the focus with its text selected: the box first,
// then the selection, which a reader reads with it ("Name: text. Bob
// selected."); told before the focus it would be read on its own.
TEST_F(AtkNoticesTest, AnEditBoxTakingTheFocusTellsItsSelectionAfterIt) {
    auto* label = Add(new TLabel(&Form), "&Name:", 120);
    auto* edit = Add(new TEdit(&Form), "", 140);
    label->SetFocusControl(edit);
    edit->SetText("Bob");
    Bridge.Read(Form.Accessible());
    Driver.ProcessMessages();
    Bridge.Notices.Flush();
    EXPECT_THAT(After([this] { Driver.Key('N', {ssAlt}); }),
                ElementsAreArray({"focused off PickChar1", "focused on Name:", "focus Name:",
                                  "text-selection-changed Name:", "text-caret-moved Name: 3"}));
}

// A form is a dialog while ShowModal shows it, as a reader must say it
// ("Settings dialog"); a client that knew it before hears the change.
TEST_F(AtkNoticesTest, AFormShownModallyIsADialog) {
    TForm dialog(nullptr);
    dialog.SetCaption("Settings");
    AtkObject* wrapper = Bridge.WrapperFor(dialog.Accessible());
    EXPECT_EQ(atk_object_get_role(wrapper), ATK_ROLE_FRAME);
    std::vector<std::string> heard;
    dialog.SetOnShow([&](TObject*) {
        Bridge.Notices.Flush();
        heard = std::exchange(Heard, {});
        EXPECT_EQ(atk_object_get_role(wrapper), ATK_ROLE_DIALOG);
        dialog.SetModalResult(mrOk);
    });
    Heard.clear();
    dialog.ShowModal();
    EXPECT_THAT(heard, ::testing::Contains("accessible-role Settings"));
    Bridge.Notices.Flush();
    EXPECT_EQ(atk_object_get_role(wrapper), ATK_ROLE_FRAME);
}

// What a screen reader reads of a text at an offset: the character, the
// word (the box's own, with the blanks after it) and the line, through
// both of ATK's calls; nothing outside the text; one run of attributes
// over all of it, which readers split a line into; ranges answered at
// once, however long.
TEST_F(AtkNoticesTest, ATextIsReadByCharacterWordAndLine) {
    auto* edit = Add(new TEdit(&Form), "", 140);
    edit->SetText("ab \xE6\x97\xA5\xE6\x9C\xAC cd");  // "ab 日本 cd"
    AtkText* text = ATK_TEXT(Bridge.WrapperFor(edit->Accessible()));
    struct TCase {
        gint Offset;
        AtkTextBoundary Boundary;
        const char* Text;  // null: nothing
        gint Start, End;
    };
    const TCase cases[] = {
        {0, ATK_TEXT_BOUNDARY_CHAR, "a", 0, 1},
        {3, ATK_TEXT_BOUNDARY_CHAR, "\xE6\x97\xA5", 3, 4},
        {8, ATK_TEXT_BOUNDARY_CHAR, "", 8, 8},
        {0, ATK_TEXT_BOUNDARY_WORD_START, "ab ", 0, 3},
        {1, ATK_TEXT_BOUNDARY_WORD_START, "ab ", 0, 3},
        {2, ATK_TEXT_BOUNDARY_WORD_START, "ab ", 0, 3},
        {7, ATK_TEXT_BOUNDARY_WORD_START, "cd", 6, 8},
        {8, ATK_TEXT_BOUNDARY_WORD_START, "", 8, 8},
        {4, ATK_TEXT_BOUNDARY_LINE_START, "ab \xE6\x97\xA5\xE6\x9C\xAC cd", 0, 8},
        {8, ATK_TEXT_BOUNDARY_LINE_START, "ab \xE6\x97\xA5\xE6\x9C\xAC cd", 0, 8},
        {-1, ATK_TEXT_BOUNDARY_CHAR, nullptr, -1, -1},
        {9, ATK_TEXT_BOUNDARY_LINE_START, nullptr, -1, -1},
        {G_MAXINT, ATK_TEXT_BOUNDARY_WORD_START, nullptr, -1, -1},
    };
    for (const TCase& c : cases) {
        gint start = 99;
        gint end = 99;
        // The older call, which Orca 43 uses.
        G_GNUC_BEGIN_IGNORE_DEPRECATIONS
        gchar* got = atk_text_get_text_at_offset(text, c.Offset, c.Boundary, &start, &end);
        G_GNUC_END_IGNORE_DEPRECATIONS
        EXPECT_EQ(got != nullptr ? std::string(got) : "(null)", c.Text != nullptr ? c.Text : "(null)")
            << c.Offset << ", " << c.Boundary;
        EXPECT_EQ(std::pair(start, end), std::pair(c.Start, c.End)) << c.Offset << ", " << c.Boundary;
        g_free(got);
    }
    // The words are the box's own: a word read at the caret ends where
    // Ctrl+Right takes it.
    edit->SetFocus();
    Driver.Key(VK_HOME);
    for (int i = 0; i < 3; ++i) Driver.Key(VK_RIGHT);
    gint start = 0;
    gint end = 0;
    g_free(atk_text_get_string_at_offset(text, 3, ATK_TEXT_GRANULARITY_WORD, &start, &end));
    EXPECT_EQ(start, 3);
    Driver.Key(VK_RIGHT, {ssCtrl});
    EXPECT_EQ(end, atk_text_get_caret_offset(text));

    AtkAttributeSet* run = atk_text_get_run_attributes(text, 5, &start, &end);
    EXPECT_EQ(run, nullptr);
    EXPECT_EQ(std::pair(start, end), std::pair(0, 8));

    AtkTextRectangle rect{7, 7, 7, 7};
    atk_text_get_range_extents(text, 0, G_MAXINT, ATK_XY_SCREEN, &rect);
    EXPECT_EQ(rect.x + rect.y + rect.width + rect.height, 0);
}

// Clients hear it is defunct, at once, and nothing of what it had to tell.
TEST_F(AtkNoticesTest, AnObjectFreedBeforeTheBatchTellsNothingMore) {
    const std::vector<std::string> heard = After([&] {
        Pick2->SetSelChar('3');
        delete Pick2;
        Pick2 = nullptr;
    });
    EXPECT_FALSE(heard.empty());
    for (const std::string& line : heard) EXPECT_EQ(line.rfind("defunct on ", 0), 0U) << line;
}

// --- What the ATK-AT-SPI bridge's reads leave behind ---------------------------------------

// The ATK-AT-SPI bridge reads a value with its text and never frees the
// text (at-spi2-core 2.46, Value.CurrentValue): a text handed out there
// leaks with every read, which LeakSanitizer reports for this test.
TEST_F(AtkNoticesTest, ReadingTheValueAsTheBridgeDoesLeavesNothingToFree) {
    AtkObject* box = Bridge.WrapperFor(Pick1->Accessible());
    ASSERT_TRUE(ATK_IS_VALUE(box));
    for (int i = 0; i < 100; ++i) {
        gdouble value = -1;
        gchar* text = nullptr;
        atk_value_get_value_and_text(ATK_VALUE(box), &value, &text);
        EXPECT_EQ(value, 0);  // "0 : No" is the first in stepping order
        EXPECT_EQ(text, nullptr);
    }
}

// A client's range goes to ATK as it came; a bad one must not reach ATK's
// own check, which prints a critical warning per call.
TEST_F(AtkNoticesTest, ABadTextRangeIsAnsweredQuietly) {
    AtkObject* box = Bridge.WrapperFor(Pick1->Accessible());
    ASSERT_TRUE(ATK_IS_TEXT(box));
    static int criticals = 0;
    const guint handler = g_log_set_handler(
        "Atk", static_cast<GLogLevelFlags>(G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING),
        [](const gchar*, GLogLevelFlags, const gchar*, gpointer) { ++criticals; }, nullptr);
    struct TCase {
        gint Start, End;
    };
    for (const TCase c : {TCase{-1, 5}, TCase{2, 2}, TCase{3, 1}, TCase{-5, -1}}) {
        AtkTextRectangle rect{7, 7, 7, 7};
        atk_text_get_range_extents(ATK_TEXT(box), c.Start, c.End, ATK_XY_SCREEN, &rect);
        EXPECT_EQ(rect.x + rect.y + rect.width + rect.height, 0) << c.Start << ", " << c.End;
    }
    g_log_remove_handler("Atk", handler);
    EXPECT_EQ(criticals, 0);
}

}  // namespace
}  // namespace pickchar
