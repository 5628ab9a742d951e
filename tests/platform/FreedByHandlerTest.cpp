// A handler that frees its own form (or control) in the middle of the
// user's action: the click, key, change, resize or close that ran it ends
// there, and nothing of what was freed is touched afterwards. Each row is
// a form made with new, a handler of one of its controls that deletes it,
// and the action that runs the handler; the sanitizer builds catch any
// use of the freed form.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>

#include "platform/controls/ExtCtrls.h"
#include "platform/controls/Forms.h"
#include "platform/controls/HeadlessDriver.h"
#include "platform/controls/StdCtrls.h"

namespace pickchar {
namespace {

constexpr std::uint32_t StepMessage = 0x0401;

// Runs `step` from the loop, as a user's action between two messages.
class TPostedStep : public TControl {
public:
    explicit TPostedStep(std::function<void()> step) : TControl(nullptr), FStep(std::move(step)) {}
    void Post() { Application->PostMessage(this, StepMessage); }
    void WndProc(TMessage& message) override {
        if (message.Msg == StepMessage) {
            FStep();
            return;
        }
        TControl::WndProc(message);
    }

private:
    std::function<void()> FStep;
};

// The form of every row: an edit box (focused), a button, and a panel
// aligned at the top.
struct TDoomedForm {
    TForm* Form = new TForm(nullptr);
    TEdit* Edit = new TEdit(Form);
    TButton* Button = new TButton(Form);
    TPanel* Panel = new TPanel(Form);
    TDoomedForm() {
        Form->SetBounds(0, 0, 300, 120);
        Panel->SetParent(Form);
        Panel->SetAlign(alTop);
        Edit->SetParent(Form);
        Edit->SetBounds(10, 50, 120, 21);
        Button->SetParent(Form);
        Button->SetBounds(150, 50, 75, 25);
        Button->SetCaption("&Go");
    }
};

TEST(FreedByHandler, TheActionThatRanTheHandlerEndsThere) {
    using TArm = std::function<void(TDoomedForm&, TNotifyEvent free)>;
    // The driver's actions compute their points before the form goes, and
    // touch it no more once the loop runs.
    using TAct = std::function<void(THeadlessDriver&, TDoomedForm&)>;
    struct Row {
        const char* What;
        TArm Arm;
        TAct Act;
    };
    const auto key = [](TWord k) { return [k](THeadlessDriver& user, TDoomedForm&) { user.Key(k); }; };
    const Row rows[] = {
        {"a button's OnClick, clicked with the mouse",
         [](TDoomedForm& f, TNotifyEvent free) { f.Button->SetOnClick(free); },
         [](THeadlessDriver& user, TDoomedForm& f) { user.ClickControl(*f.Button); }},
        {"an edit box's OnDblClick",
         [](TDoomedForm& f, TNotifyEvent free) { f.Edit->SetOnDblClick(free); },
         [](THeadlessDriver& user, TDoomedForm& f) { user.DoubleClick(THeadlessDriver::CenterOf(*f.Edit)); }},
        {"a button's OnKeyDown for Space",
         [](TDoomedForm& f, TNotifyEvent free) {
             f.Button->SetFocus();
             f.Button->SetOnKeyDown([free](TObject* s, TWord&, TShiftState) { free(s); });
         },
         key(VK_SPACE)},
        {"a button's OnKeyUp for Space",
         [](TDoomedForm& f, TNotifyEvent free) {
             f.Button->SetFocus();
             f.Button->SetOnKeyUp([free](TObject* s, TWord&, TShiftState) { free(s); });
         },
         key(VK_SPACE)},
        {"an edit box's OnKeyDown for Enter",
         [](TDoomedForm& f, TNotifyEvent free) {
             f.Edit->SetOnKeyDown([free](TObject* s, TWord& k, TShiftState) {
                 if (k == VK_RETURN) free(s);
             });
         },
         key(VK_RETURN)},
        {"an edit box's OnKeyPress for Enter",
         [](TDoomedForm& f, TNotifyEvent free) {
             f.Edit->SetOnKeyPress([free](TObject* s, TChar& k) {
                 if (k == '\r') free(s);
             });
         },
         key(VK_RETURN)},
        {"the form's OnKeyDown, seen first by its key preview",
         [](TDoomedForm& f, TNotifyEvent free) {
             f.Form->SetKeyPreview(true);
             f.Form->SetOnKeyDown([free](TObject* s, TWord&, TShiftState) { free(s); });
         },
         key(VK_ESCAPE)},
        {"an edit box's OnChange as a letter is typed",
         [](TDoomedForm& f, TNotifyEvent free) { f.Edit->SetOnChange(free); },
         [](THeadlessDriver& user, TDoomedForm&) { user.Type("a"); }},
        {"an edit box's OnChange as a paste's answer arrives",
         [](TDoomedForm& f, TNotifyEvent free) {
             HeadlessBackend().Clipboard().CopyElsewhere("pasted");
             f.Edit->SetOnChange(free);
         },
         [](THeadlessDriver& user, TDoomedForm&) { user.Key(VK_INSERT, {ssShift}); }},
        {"an aligned panel's OnResize as the window grows",
         [](TDoomedForm& f, TNotifyEvent free) { f.Panel->SetOnResize(free); },
         [](THeadlessDriver& user, TDoomedForm&) { user.ResizeWindow(400, 120); }},
        {"the form's OnCloseQuery as its window is closed",
         [](TDoomedForm& f, TNotifyEvent free) {
             f.Form->SetOnCloseQuery([free](TObject* s, bool&) { free(s); });
         },
         [](THeadlessDriver& user, TDoomedForm&) { user.CloseWindow(); }},
        {"the form's OnClose as its window is closed",
         [](TDoomedForm& f, TNotifyEvent free) {
             f.Form->SetOnClose([free](TObject* s, TCloseAction&) { free(s); });
         },
         [](THeadlessDriver& user, TDoomedForm&) { user.CloseWindow(); }},
    };
    HeadlessBackend();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.What);
        TDoomedForm f;
        const TControlRef<TForm> alive = f.Form;
        f.Form->Show();
        THeadlessDriver user(*f.Form);
        user.ProcessMessages();
        ASSERT_TRUE(f.Edit->Focused());
        int frees = 0;
        row.Arm(f, [&frees, form = f.Form](TObject*) {
            ++frees;
            delete form;
        });
        row.Act(user, f);
        EXPECT_EQ(frees, 1);
        EXPECT_EQ(alive.Get(), nullptr);
        if (alive != nullptr) delete alive.Get();
    }
    HeadlessBackend().Clipboard().Clear();
}

// In a modal loop the form that a handler frees ends the loop with
// mrCancel, whether it went while the user acted or while it was asked
// whether it may close.
TEST(FreedByHandler, AModalFormFreedByItsHandlerEndsItsLoop) {
    using TArm = std::function<void(TDoomedForm&, TNotifyEvent free)>;
    struct Row {
        const char* What;
        TArm Arm;
    };
    const Row rows[] = {
        {"a button's OnClick", [](TDoomedForm& f, TNotifyEvent free) { f.Button->SetOnClick(free); }},
        {"OnCloseQuery",
         [](TDoomedForm& f, TNotifyEvent free) {
             f.Button->SetModalResult(mrOk);
             f.Form->SetOnCloseQuery([free](TObject* s, bool&) { free(s); });
         }},
        {"OnClose, keeping it open",
         [](TDoomedForm& f, TNotifyEvent free) {
             f.Button->SetModalResult(mrOk);
             f.Form->SetOnClose([free](TObject* s, TCloseAction& action) {
                 action = caNone;
                 free(s);
             });
         }},
    };
    HeadlessBackend();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.What);
        TDoomedForm f;
        const TControlRef<TForm> alive = f.Form;
        row.Arm(f, [form = f.Form](TObject*) { delete form; });
        TButton* button = f.Button;
        TPostedStep click([button] { THeadlessDriver(*GetParentForm(button)).ClickControl(*button); });
        f.Form->SetOnShow([&click](TObject*) { click.Post(); });
        EXPECT_EQ(f.Form->ShowModal(), mrCancel);
        EXPECT_EQ(alive.Get(), nullptr);
        EXPECT_EQ(Application->ModalForm(), nullptr);
        if (alive != nullptr) delete alive.Get();
    }
}

}  // namespace
}  // namespace pickchar
