// Modal forms on the headless backend: ShowModal runs the loop over the
// user's actions that the test posts, and ends by the default or the
// cancel button, the window's close or the program's own result; OnCloseQuery
// and OnClose may keep the form open or free it; the program's other forms
// are disabled meanwhile; a loop that nothing could end raises. Then
// MessageDlg: its default and cancel buttons, accelerators, its texts in
// English and Japanese and what a screen reader is told.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/controls/Dialogs.h"
#include "platform/controls/Forms.h"
#include "platform/controls/HeadlessDriver.h"
#include "platform/controls/StdCtrls.h"
#include "platform/graphics/Surface.h"
#include "tests/platform/SurfaceInk.h"

namespace pickchar {
namespace {

constexpr std::uint32_t StepMessage = 0x0401;

// The user's actions, one a posted message, so the modal loop looks at its
// form between them as it does between a user's actions. A step that opens
// a dialog of its own posts the steps for it first.
class TSteps : public TControl {
public:
    explicit TSteps(std::vector<std::function<void()>> steps) : TControl(nullptr), FSteps(std::move(steps)) {}
    void Start() { Application->PostMessage(this, StepMessage); }
    void WndProc(TMessage& message) override {
        if (message.Msg != StepMessage || FNext >= FSteps.size()) {
            TControl::WndProc(message);
            return;
        }
        const std::size_t step = FNext++;
        FSteps[step]();
        if (FNext < FSteps.size()) Start();
    }

private:
    std::vector<std::function<void()>> FSteps;
    std::size_t FNext = 0;
};

TButton* NewButton(TForm& form, const char* caption, int left, TModalResult result) {
    auto* button = new TButton(&form);
    button->SetParent(&form);
    button->SetCaption(caption);
    button->SetBounds(left, 60, 75, 25);
    button->SetModalResult(result);
    return button;
}

// A main form with a check box, and a settings dialog that asks for a name:
// an edit box, OK (the default, mrOk) and Cancel (the cancel button, mrCancel).
class ShowModalTest : public ::testing::Test {
protected:
    void SetUp() override {
        HeadlessBackend();
        Main = std::make_unique<TForm>(nullptr);
        Main->SetBounds(0, 0, 200, 100);
        Check = new TCheckBox(Main.get());
        Check->SetParent(Main.get());
        Check->SetCaption("&Notify");
        Dialog = std::make_unique<TForm>(nullptr);
        Dialog->SetBounds(50, 50, 260, 100);
        Field = new TEdit(Dialog.get());
        Field->SetParent(Dialog.get());
        Field->SetBounds(10, 10, 150, 21);
        Ok = NewButton(*Dialog, "OK", 90, mrOk);
        Ok->SetDefault(true);
        Cancel = NewButton(*Dialog, "Cancel", 175, mrCancel);
        Cancel->SetCancel(true);
        Main->Show();
        MainUser = std::make_unique<THeadlessDriver>(*Main);
        DialogUser = std::make_unique<THeadlessDriver>(*Dialog);
        MainUser->ProcessMessages();
        Application->SetOnException([this](TObject*, const std::exception& e) { Errors.push_back(e.what()); });
    }
    void TearDown() override {
        Application->SetOnException({});
        Steps.reset();
        DialogUser.reset();
        MainUser.reset();
        Dialog.reset();
        Main.reset();
    }
    // Shows the dialog modally with these steps of the user's, started as it shows.
    TModalResult Run(std::vector<std::function<void()>> steps) {
        Steps = std::make_unique<TSteps>(std::move(steps));
        Dialog->SetOnShow([this](TObject*) { Steps->Start(); });
        return Dialog->ShowModal();
    }

    std::unique_ptr<TForm> Main;
    TCheckBox* Check = nullptr;
    std::unique_ptr<TForm> Dialog;
    TEdit* Field = nullptr;
    TButton* Ok = nullptr;
    TButton* Cancel = nullptr;
    std::unique_ptr<THeadlessDriver> MainUser;
    std::unique_ptr<THeadlessDriver> DialogUser;
    std::unique_ptr<TSteps> Steps;
    std::vector<std::string> Errors;
};

TEST_F(ShowModalTest, EndsByItsButtonsTheWindowsCloseOrTheProgramsOwnResult) {
    struct Row {
        const char* What;
        std::function<void(THeadlessDriver&, TForm&)> Act;
        TModalResult Result;
        const char* Typed;
    };
    const Row rows[] = {
        {"typed into the edit box, then Enter: the default button",
         [](THeadlessDriver& u, TForm&) {
             u.Type("Ann");
             u.Key(VK_RETURN);
         },
         mrOk, "Ann"},
        {"Esc: the cancel button", [](THeadlessDriver& u, TForm&) { u.Key(VK_ESCAPE); }, mrCancel, ""},
        {"the window closed", [](THeadlessDriver& u, TForm&) { u.CloseWindow(); }, mrCancel, ""},
        {"OK clicked", [this](THeadlessDriver& u, TForm&) { u.ClickControl(*Ok); }, mrOk, ""},
        {"Tab to Cancel, then Space",
         [](THeadlessDriver& u, TForm&) {
             u.Key(VK_TAB);
             u.Key(VK_TAB);
             u.Key(VK_SPACE);
         },
         mrCancel, ""},
        {"the program's own result", [](THeadlessDriver&, TForm& d) { d.SetModalResult(mrRetry); }, mrRetry, ""},
        {"the program closes it", [](THeadlessDriver&, TForm& d) { d.Close(); }, mrCancel, ""},
        {"the program hides it", [](THeadlessDriver&, TForm& d) { d.Hide(); }, mrCancel, ""},
        {"the program sets a result and hides it",
         [](THeadlessDriver&, TForm& d) {
             d.SetModalResult(mrYes);
             d.Hide();
         },
         mrYes, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.What);
        Field->SetText("");
        Dialog->SetActiveControl(Field);  // as the dialog is shown for the first time
        bool othersDisabled = false;
        const TModalResult result = Run({[&] {
            othersDisabled = !Main->Enabled() && Dialog->Modal() && Application->ModalForm() == Dialog.get();
            row.Act(*DialogUser, *Dialog);
        }});
        EXPECT_EQ(result, row.Result);
        EXPECT_EQ(Field->Text(), row.Typed);
        EXPECT_TRUE(othersDisabled);
        EXPECT_FALSE(Dialog->Visible());
        EXPECT_FALSE(Dialog->Modal());
        EXPECT_TRUE(Main->Enabled());
        MainUser->ProcessMessages();
        EXPECT_TRUE(Main->Active()) << "the form that was active has the focus again";
    }
    EXPECT_THAT(Errors, ::testing::ElementsAre());
}

TEST_F(ShowModalTest, OnCloseQueryAndOnCloseMayKeepItOpen) {
    std::vector<std::string> log;
    Dialog->SetOnCloseQuery([&](TObject*, bool& canClose) {
        log.push_back("query");
        canClose = log.size() > 1;
    });
    Dialog->SetOnClose([&](TObject*, TCloseAction& action) {
        log.push_back("close");
        EXPECT_EQ(action, caHide);
        if (log.size() == 3) action = caNone;
    });
    int clicks = 0;
    Ok->SetOnClick([&](TObject*) { ++clicks; });
    const auto enter = [this] { DialogUser->Key(VK_RETURN); };
    EXPECT_EQ(Run({enter, enter, enter}), mrOk);
    EXPECT_EQ(clicks, 3);
    EXPECT_THAT(log, ::testing::ElementsAre("query", "query", "close", "query", "close"));
}

TEST_F(ShowModalTest, TheOtherFormsTakeNoInputMeanwhile) {
    Check->SetFocus();
    const TModalResult result = Run({[this] {
                                         MainUser->ClickControl(*Check);
                                         MainUser->Type("n");
                                         MainUser->CloseWindow();
                                         MainUser->FocusIn();  // handed on to the dialog
                                     },
                                     [this] {
                                         EXPECT_TRUE(Main->Visible());
                                         EXPECT_TRUE(Dialog->Active());
                                         DialogUser->Key(VK_ESCAPE);
                                     }});
    EXPECT_EQ(result, mrCancel);
    EXPECT_FALSE(Check->Checked());
    MainUser->ProcessMessages();
    EXPECT_TRUE(Check->Focused());
}

// Without anything that could end it, the loop would wait for ever on the
// headless backend: it raises, as Run does, and leaves everything as it was.
TEST_F(ShowModalTest, RaisesWhenNothingCouldEndItAndLeavesTheOtherFormsAsTheyWere) {
    try {
        Dialog->ShowModal();
        ADD_FAILURE() << "ShowModal returned";
    } catch (const EInvalidOperation& e) {
        EXPECT_NE(e.Message().find("no input source"), std::string::npos) << e.Message();
    }
    EXPECT_FALSE(Dialog->Visible());
    EXPECT_FALSE(Dialog->Modal());
    EXPECT_TRUE(Main->Enabled());

    Dialog->Show();
    EXPECT_THROW(Dialog->ShowModal(), EInvalidOperation) << "a visible form";
    Dialog->Hide();
    Dialog->SetEnabled(false);
    EXPECT_THROW(Dialog->ShowModal(), EInvalidOperation) << "a disabled form";
}

TEST_F(ShowModalTest, AFormThatItsCloseActionFreesGoesAfterTheLoop) {
    auto* dialog = new TForm(nullptr);
    const TControlRef<TForm> kept = dialog;
    dialog->SetOnClose([](TObject*, TCloseAction& action) { action = caFree; });
    TSteps steps({[dialog] { THeadlessDriver(*dialog).CloseWindow(); }});
    dialog->SetOnShow([&steps](TObject*) { steps.Start(); });
    EXPECT_EQ(dialog->ShowModal(), mrCancel);
    EXPECT_EQ(kept.Get(), dialog) << "still there as ShowModal returns";
    MainUser->ProcessMessages();
    EXPECT_EQ(kept.Get(), nullptr);
}

// A dialog that asks a question of its own: the inner one disables the
// outer, which takes input again once the question is answered.
TEST_F(ShowModalTest, ADialogMayAskAQuestionOfItsOwn) {
    auto* ask = NewButton(*Dialog, "&Ask", 5, mrNone);
    TModalResult answer = mrNone;
    bool outerDisabled = false;
    TSteps inner({[&] {
        outerDisabled = !Dialog->Enabled() && !Main->Enabled();
        THeadlessDriver(*Application->ModalForm()).Type("n");
    }});
    ask->SetOnClick([&](TObject*) {
        inner.Start();
        answer = MessageDlg("Sure?", mtConfirmation, {mbYes, mbNo});
    });
    EXPECT_EQ(Run({[&] { DialogUser->ClickControl(*ask); },
                   [&] {
                       EXPECT_TRUE(Dialog->Enabled());
                       EXPECT_FALSE(Main->Enabled());
                       DialogUser->ClickControl(*Ok);
                   }}),
              mrOk);
    EXPECT_EQ(answer, mrNo);
    EXPECT_TRUE(outerDisabled);
    EXPECT_TRUE(Main->Enabled());
}

// A question asked as soon as the dialog has ended, before the main form
// has handled getting the focus back: the main form gets it once more when
// the question ends, not a window that has gone.
TEST_F(ShowModalTest, AQuestionRightAfterTheDialogGivesTheFocusBackToo) {
    TSteps answer({[] { THeadlessDriver(*Application->ModalForm()).Key(VK_ESCAPE); }});
    EXPECT_EQ(Run({[&] { DialogUser->Key(VK_RETURN); }}), mrOk);
    answer.Start();
    EXPECT_EQ(MessageDlg("Save the settings?", mtConfirmation, {mbYes, mbNo}), mrNo);
    MainUser->ProcessMessages();
    EXPECT_TRUE(Main->Active()) << "no window has the focus";
}

// --- MessageDlg -------------------------------------------------------------------------

// Answers the next MessageDlg with the user's actions, once it runs.
class MessageDlgTest : public ::testing::Test {
protected:
    void SetUp() override { HeadlessBackend(); }
    void TearDown() override { InitMsgDlgTexts(LocaleInfoFor("C")); }
    TModalResult Answer(TMsgDlgButtons buttons, std::vector<std::function<void(THeadlessDriver&)>> actions) {
        std::vector<std::function<void()>> steps;
        for (auto& act : actions) {
            steps.push_back([act] {
                THeadlessDriver user(*Application->ModalForm());
                act(user);
            });
        }
        TSteps posted(std::move(steps));
        posted.Start();
        return MessageDlg("Save the changes?", mtConfirmation, buttons);
    }
};

TEST_F(MessageDlgTest, EnterEscAndTheAcceleratorsGiveTheirButtonsResult) {
    using TAct = std::function<void(THeadlessDriver&)>;
    const TAct enter = [](THeadlessDriver& u) { u.Key(VK_RETURN); };
    const TAct esc = [](THeadlessDriver& u) { u.Key(VK_ESCAPE); };
    const TAct close = [](THeadlessDriver& u) { u.CloseWindow(); };
    struct Row {
        const char* What;
        TMsgDlgButtons Buttons;
        std::vector<TAct> Acts;
        TModalResult Result;
    };
    const std::vector<Row> rows = {
        {"Yes, No, Cancel: Enter is Yes", mbYesNoCancel, {enter}, mrYes},
        {"Yes, No, Cancel: Esc is Cancel", mbYesNoCancel, {esc}, mrCancel},
        {"Yes, No: Esc is No", {mbYes, mbNo}, {esc}, mrNo},
        {"OK, Cancel: Enter is OK", mbOKCancel, {enter}, mrOk},
        {"OK alone: Esc is OK too", {mbOK}, {esc}, mrOk},
        {"Abort, Retry, Ignore: Enter is Retry", mbAbortRetryIgnore, {enter}, mrRetry},
        {"Abort, Retry, Ignore: Esc does nothing, closing is Cancel", mbAbortRetryIgnore, {esc, close}, mrCancel},
        {"Yes, No: typing n", {mbYes, mbNo}, {[](THeadlessDriver& u) { u.Type("n"); }}, mrNo},
        {"Yes, No: Tab to No and Enter",
         {mbYes, mbNo},
         {[](THeadlessDriver& u) {
             u.Key(VK_TAB);
             u.Key(VK_RETURN);
         }},
         mrNo},
        {"no buttons given: an OK button", {}, {enter}, mrOk},
        {"the window closed", {mbYes, mbNo}, {close}, mrCancel},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.What);
        EXPECT_EQ(Answer(row.Buttons, row.Acts), row.Result);
        EXPECT_EQ(Application->ModalForm(), nullptr);
    }
}

TEST_F(MessageDlgTest, ButtonsAndTitleAreInTheUsersLanguage) {
    struct Row {
        const char* Locale;
        const char* Yes;
        const char* No;
        const char* Cancel;
        const char* Retry;
        const char* Confirm;
        const char* Error;
    };
    const Row rows[] = {
        {"C", "&Yes", "&No", "Cancel", "&Retry", "Confirm", "Error"},
        {"de_DE.UTF-8", "&Yes", "&No", "Cancel", "&Retry", "Confirm", "Error"},
        {"ja_JP.UTF-8", "はい(&Y)", "いいえ(&N)", "キャンセル", "再試行(&R)", "確認", "エラー"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Locale);
        InitMsgDlgTexts(LocaleInfoFor(row.Locale));
        const std::unique_ptr<TForm> confirm(CreateMessageDialog("?", mtConfirmation, mbYesNoCancel));
        EXPECT_EQ(confirm->Caption(), row.Confirm);
        const auto caption = [&](TForm& form, const char* name) {
            auto* button = dynamic_cast<TButton*>(form.FindComponent(name));
            return button != nullptr ? button->Caption() : std::string("(none)");
        };
        EXPECT_EQ(caption(*confirm, "Yes"), row.Yes);
        EXPECT_EQ(caption(*confirm, "No"), row.No);
        EXPECT_EQ(caption(*confirm, "Cancel"), row.Cancel);
        EXPECT_EQ(caption(*confirm, "OK"), "(none)");
        const std::unique_ptr<TForm> error(CreateMessageDialog("!", mtError, mbAbortRetryIgnore));
        EXPECT_EQ(error->Caption(), row.Error);
        EXPECT_EQ(caption(*error, "Retry"), row.Retry);
    }
}

// The text is shown as it is, '&' too, wrapped at half the screen's width,
// with the buttons below it; a screen reader meets an alert and reads the
// text as it is.
TEST_F(MessageDlgTest, TheTextIsShownAsItIsAndTheWindowIsAnAlert) {
    const std::string text =
        "Save & quit? The settings you changed are lost otherwise, and the program cannot bring them back.";
    const std::unique_ptr<TForm> form(CreateMessageDialog(text, mtWarning, mbYesNoCancel));
    auto* label = dynamic_cast<TLabel*>(form->FindComponent("Message"));
    auto* yes = dynamic_cast<TButton*>(form->FindComponent("Yes"));
    auto* cancel = dynamic_cast<TButton*>(form->FindComponent("Cancel"));
    ASSERT_TRUE(label && yes && cancel);
    EXPECT_EQ(label->Accessible()->Name(), text);
    EXPECT_LE(label->Width(), HeadlessBackend().ScreenSize().cx / 2);
    EXPECT_GT(label->Height(), label->Canvas()->TextHeight("x")) << "a long text wraps";
    EXPECT_GE(yes->Top(), label->Top() + label->Height());
    EXPECT_LE(cancel->Left() + cancel->Width(), form->Width());
    EXPECT_TRUE(yes->Default());
    EXPECT_TRUE(cancel->Cancel());
    EXPECT_EQ(form->Accessible()->Role(), TAccessibleRole::arAlert);
    EXPECT_EQ(form->Accessible()->Name(), "Warning");
    EXPECT_EQ(form->Left(), (HeadlessBackend().ScreenSize().cx - form->Width()) / 2) << "in the middle of the screen";
}

// A word longer than a line (a path, say) is broken between its
// characters, so the dialog and its buttons stay on the screen.
TEST_F(MessageDlgTest, ALongWordBreaksAndTheButtonsStayOnTheScreen) {
    std::string path = "/home/user";
    while (path.size() < 600) path += "/a-folder-with-a-long-name";
    const std::unique_ptr<TForm> form(CreateMessageDialog("Cannot open " + path + ".", mtError, mbOKCancel));
    auto* label = dynamic_cast<TLabel*>(form->FindComponent("Message"));
    auto* cancel = dynamic_cast<TButton*>(form->FindComponent("Cancel"));
    ASSERT_TRUE(label && cancel);
    const int screen = HeadlessBackend().ScreenSize().cx;
    EXPECT_LE(label->Width(), screen / 2);
    EXPECT_LE(form->Width(), screen);
    EXPECT_LE(cancel->Left() + cancel->Width(), form->Width());
    EXPECT_GT(label->Height(), 3 * label->Canvas()->TextHeight("x")) << "the path takes several lines";
    EXPECT_EQ(label->Accessible()->Name(), "Cannot open " + path + ".") << "as it is, without the breaks";
    // The lines it is broken into are all painted: ink on the last of them.
    form->Show();
    THeadlessDriver user(*form);
    const TSurface& shot = user.Screenshot();
    const TRect lastLine = Rect(label->Left(), label->Top() + label->Height() - label->Canvas()->TextHeight("x"),
                                label->Left() + label->Width(), label->Top() + label->Height());
    EXPECT_FALSE(test::InkBounds(shot, lastLine, 0xC0C0C0).IsEmpty()) << "in the button face's colour elsewhere";
}

}  // namespace
}  // namespace pickchar
