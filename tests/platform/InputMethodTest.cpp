// Keys and an input method: whether a key goes through it is decided when
// the form takes the key, for the control focused then, and only controls
// that take text use it. Driven through the headless backend with its
// stand-in input method switched on (romaji to hiragana; Return commits,
// and the commit arrives as a later key, as a real one's does).

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/controls/Forms.h"
#include "platform/controls/StdCtrls.h"
#include "platform/controls/HeadlessDriver.h"

namespace pickchar {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Log = std::vector<std::string>;

// A windowed control that records the keys and characters reaching it and
// takes the focus when pressed; with `takesText` it stands for an edit
// control.
class TKeyProbe : public TCustomControl {
public:
    TKeyProbe(TWinControl* parent, const std::string& name, int left, bool takesText, Log& log)
        : TCustomControl(parent), FTakesText(takesText), FLog(log) {
        SetName(name);
        SetParent(parent);
        SetBounds(left, 10, 40, 20);
        SetTabStop(true);
        SetOnKeyDown(
            [this](TObject*, TWord& key, TShiftState) { FLog.push_back(Name() + " down " + std::to_string(key)); });
    }
    bool TakesTextInput() const override { return FTakesText; }
    // The characters received, as UTF-8.
    std::string Text;

protected:
    std::int64_t GetDlgCode() const override { return FTakesText ? DLGC_WANTCHARS : 0; }
    void KeyPress(TChar& Key) override {
        TCustomControl::KeyPress(Key);
        Text.push_back(static_cast<char>(Key));
    }
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override {
        SetFocus();
        TCustomControl::MouseDown(Button, Shift, X, Y);
    }

private:
    bool FTakesText;
    Log& FLog;
};

class InputMethodTest : public ::testing::Test {
protected:
    void SetUp() override {
        HeadlessBackend().SetInputMethodOn(true);
        form = new TForm(Application);
        form->SetBounds(0, 0, 300, 100);
        text = new TKeyProbe(form, "Text", 10, true, log);
        box = new TKeyProbe(form, "Box", 60, false, log);
        check = new TCheckBox(form);
        check->SetParent(form);
        check->SetBounds(110, 10, 60, 20);
        check->SetCaption("&Check");
        check->SetTabStop(true);
        plain = new TKeyProbe(form, "Plain", 180, true, log);
        plain->SetImeMode(TImeMode::imDisable);
        drv = std::make_unique<THeadlessDriver>(*form);
        form->Show();
        drv->ProcessMessages();
    }
    void TearDown() override {
        delete form;
        HeadlessBackend().SetInputMethodOn(false);
    }
    THeadlessWindow& Window() { return dynamic_cast<THeadlessWindow&>(*form->NativeWindow()); }
    void Focus(TWinControl* control) {
        control->SetFocus();
        drv->ProcessMessages();
    }
    // Queues the keys of `keys` (letters, digits, \r, \t) at once and only
    // then lets the loop run, as when they arrive faster than it takes them.
    void TypeAtOnce(const std::string& keys) {
        drv->AutoProcess = false;
        for (const char c : keys) {
            const TWord key = c == '\t'   ? VK_TAB
                              : c == '\r' ? VK_RETURN
                              : (c >= 'a' && c <= 'z') ? static_cast<TWord>(c - 32)
                                                       : static_cast<TWord>(c);
            drv->Key(key);
        }
        drv->AutoProcess = true;
        drv->ProcessMessages();
    }

    Log log;
    TForm* form = nullptr;
    TKeyProbe* text = nullptr;
    TKeyProbe* box = nullptr;
    TCheckBox* check = nullptr;
    TKeyProbe* plain = nullptr;
    std::unique_ptr<THeadlessDriver> drv;
};

TEST_F(InputMethodTest, TheControlThatTakesTextGetsTheCharactersCommitted) {
    Focus(text);
    EXPECT_TRUE(Window().InputMethodEnabled());
    drv->Type("ka");
    EXPECT_EQ(text->Text, "") << "composed, not committed yet";
    drv->Key(VK_RETURN);
    EXPECT_EQ(text->Text, "か");
    drv->Key(VK_SPACE);
    EXPECT_EQ(text->Text, "か\u3000") << "Space with nothing composed commits a full-width space";
    EXPECT_THAT(log, IsEmpty()) << "keys the input method took reach no control";
}

TEST_F(InputMethodTest, ControlsThatTakeNoTextNeverMeetTheInputMethod) {
    Focus(check);
    EXPECT_FALSE(Window().InputMethodEnabled());
    drv->Key(VK_SPACE);
    EXPECT_TRUE(check->Checked()) << "Space toggles the check box";
    Focus(box);
    EXPECT_FALSE(Window().InputMethodEnabled());
    drv->Type("k");
    EXPECT_EQ(box->Text, "k");
    drv->Type("c");
    EXPECT_FALSE(check->Checked()) << "a typed character is an accelerator";
    EXPECT_EQ(form->ActiveControl(), check);
    drv->Key('C', {ssAlt});
    EXPECT_TRUE(check->Checked()) << "Alt+character is an accelerator";
    drv->FocusOut();
    EXPECT_FALSE(Window().InputMethodEnabled()) << "an inactive form takes no text";
}

TEST_F(InputMethodTest, ImeModeDisableKeepsItOffForAControlThatTakesText) {
    Focus(plain);
    EXPECT_FALSE(Window().InputMethodEnabled());
    drv->Type("ka");
    EXPECT_EQ(plain->Text, "ka");
}

// Each key is translated for the control focused when the form takes it,
// after the Tab before it has moved the focus.
TEST_F(InputMethodTest, AKeyRightAfterTabGoesWhereTheTabMovedTheFocus) {
    Focus(text);
    TypeAtOnce("\ty");
    EXPECT_EQ(form->ActiveControl(), box);
    EXPECT_EQ(box->Text, "y");
    EXPECT_EQ(Window().InputMethod().Composition(), "");

    // From the check box past the one that keeps the input method off, to
    // the text: the letters compose for it.
    Focus(check);
    TypeAtOnce("\t\tka\r");
    EXPECT_EQ(form->ActiveControl(), text);
    EXPECT_EQ(text->Text, "か");
    EXPECT_EQ(plain->Text, "");
}

TEST_F(InputMethodTest, AFocusChangeEndsTheCompositionOfTheControlThatLosesIt) {
    Focus(text);
    drv->Type("ka");
    drv->ClickControl(*box);
    EXPECT_EQ(form->ActiveControl(), box);
    EXPECT_EQ(text->Text, "か") << "what was composed goes to the control it was composed for";
    EXPECT_EQ(Window().InputMethod().Composition(), "");
    drv->Type("y");
    EXPECT_EQ(box->Text, "y");
    Focus(text);
    drv->Key(VK_TAB);
    EXPECT_EQ(form->ActiveControl(), box) << "no composition is left to eat the Tab";
}

// Return went to the input method for the text, and its commit arrives
// after the Tab typed next has moved the focus.
TEST_F(InputMethodTest, ALateCommitGoesToTheControlItWasComposedFor) {
    Focus(text);
    TypeAtOnce("ka\r\t");
    EXPECT_EQ(form->ActiveControl(), box);
    EXPECT_EQ(text->Text, "か");
    EXPECT_EQ(box->Text, "");
}

TEST_F(InputMethodTest, CommitsWithNowhereToGoAreDropped) {
    Focus(box);
    drv->Commit("か");
    EXPECT_EQ(box->Text, "") << "no control that takes text has had the focus";

    Focus(text);
    drv->Type("ka");
    drv->AutoProcess = false;
    drv->Commit("き");
    delete text;  // while its composition and a commit for it are pending
    text = nullptr;
    drv->AutoProcess = true;
    drv->ProcessMessages();
    EXPECT_FALSE(Window().InputMethodEnabled());
    drv->Type("ka");
    EXPECT_EQ(Window().InputMethod().Composition(), "");

    auto* other = new TForm(Application);
    auto* note = new TKeyProbe(other, "Note", 10, true, log);
    THeadlessDriver otherDrv(*other);
    other->Show();
    note->SetFocus();
    otherDrv.ProcessMessages();
    other->Close();
    otherDrv.Commit("か");
    EXPECT_EQ(note->Text, "") << "a closed form takes no commit";
    otherDrv.AutoProcess = false;
    otherDrv.Commit("か");
    delete other;  // with a commit for it queued
    drv->ProcessMessages();
}

}  // namespace
}  // namespace pickchar
