// TCustomForm shown as a modal dialog: ShowModal's loop and how it ends.
// The form's other members are in Form.cpp, FormPaint.cpp and FormInput.cpp.

#include <exception>
#include <vector>

#include "platform/controls/Application.h"
#include "platform/controls/Form.h"

namespace pickchar {

namespace {

const char* const SCannotShowModal = "Cannot make a visible window modal";

// The form the last modal loop to end gave the focus back to; compared
// with the application's forms only, never followed on its own.
const TCustomForm* FocusGivenBack = nullptr;

// The program's other shown forms, disabled while a modal form runs, and
// the one that was active: enabled again, and the focus given back, however
// the loop ends; those that have gone meanwhile are left alone. A modal
// form shown as soon as another has ended (a question after a dialog) may
// find the ended one still active, hidden, and the form it gave the focus
// back to not active yet: that form is the one to give it back to.
class TDisabledForms {
public:
    explicit TDisabledForms(const TCustomForm& modal) {
        TCustomForm* givenBack = nullptr;
        for (int i = 0; i < Application->FormCount(); ++i) {
            TCustomForm* form = Application->Forms(i);
            if (form == &modal) continue;
            if (form->Active() && form->Visible()) FActive = form;
            if (form == FocusGivenBack && form->Visible()) givenBack = form;
            if (form->Visible() && form->Enabled()) {
                form->SetEnabled(false);
                FForms.emplace_back(form);
            }
        }
        if (FActive == nullptr) FActive = givenBack;
    }
    ~TDisabledForms() {
        Application->SafeDispatch([this] {
            for (TCustomForm* form : FForms) {
                if (form != nullptr) form->SetEnabled(true);
            }
            // Asked of the window even while the form still counts as
            // active: its loss of the focus to the modal form may not have
            // been handled yet.
            if (FActive != nullptr && FActive->Visible() && FActive->Enabled() && FActive->NativeWindow() != nullptr) {
                FActive->NativeWindow()->RequestFocus();
                FocusGivenBack = FActive;
            }
        });
    }
    TDisabledForms(const TDisabledForms&) = delete;
    TDisabledForms& operator=(const TDisabledForms&) = delete;

private:
    std::vector<TControlRef<TCustomForm>> FForms;
    TControlRef<TCustomForm> FActive;
};

}  // namespace

TModalResult TCustomForm::ShowModal() {
    if (Visible() || !Enabled() || FModal) throw EInvalidOperation(SCannotShowModal);
    Application->CancelHint();
    if (TControl* capture = Application->CaptureControl()) capture->Perform(WM_CANCELMODE);

    // A handler may free the form while the loop runs: from then on only
    // this reference is looked at.
    const TControlRef<TCustomForm> self = this;
    const TDisabledForms others(*this);
    // Hidden before the others are enabled again, as the loop ends.
    struct THideAtEnd {
        const TControlRef<TCustomForm>& Form;
        ~THideAtEnd() {
            if (Form == nullptr) return;
            Form->FModal = false;
            Application->SafeDispatch([this] { Form->Hide(); });
        }
    } hide{self};
    FModal = true;
    FModalResult = mrNone;
    Show();
    // The result is looked at before each wait, so one that OnShow or the
    // last message set ends the loop without waiting for more.
    while (true) {
        if (Application->Terminated()) {
            FModalResult = mrCancel;
            break;
        }
        // Hidden by the program, the form could take no more input while
        // every other form stays disabled: it ends, as if its window had
        // been closed but without asking.
        if (!Visible()) {
            if (FModalResult == mrNone) FModalResult = mrCancel;
            break;
        }
        if (FModalResult != mrNone) {
            // A handler that fails keeps the dialog open, as if it had said no.
            try {
                CloseModal();
            } catch (const std::exception& e) {
                if (self == nullptr) throw;
                FModalResult = mrNone;
                Application->HandleException(e);
            }
            if (self == nullptr) return mrCancel;
            if (FModalResult != mrNone) break;
        }
        Application->HandleMessage();
        if (self == nullptr) return mrCancel;
    }
    return FModalResult;
}

void TCustomForm::CloseModal() {
    // The handlers may free the form; the loop sees that it went.
    const TControlRef<TCustomForm> self = this;
    TCloseAction action = caNone;
    if (CloseQuery() && self != nullptr) {
        action = caHide;
        DoClose(action);
    }
    if (self == nullptr) return;
    if (action == caNone) {
        FModalResult = mrNone;
    } else if (action == caFree) {
        Release();
    }
}

}  // namespace pickchar
