// A main form that shows a modal dialog on the X11 backend round after
// round, then a message box, and prints what each returned, so that a
// script answers them with real keys, clicks and the close button:
//
//   ready 0x<id>    the main form is active (its button, at 10, 10, 75 x 25,
//                   would print "main clicked")
//   dialog 0x<id>   the dialog is active (OK at 20, 40 and Cancel at 110, 40,
//                   each 75 x 25), once a round
//   result <n>      what ShowModal returned; four rounds
//   answer <n>      what MessageDlg (Yes, No; titled Confirm) returned
//
// Then the main form closes itself: exit status 0.

#include "platform/controls/Dialogs.h"
#include "platform/controls/StdCtrls.h"
#include "probe_support.h"

namespace {

using namespace pickchar;
using namespace pickchar::probe;

constexpr std::uint32_t StartRounds = 0x0401;
constexpr int Rounds = 4;

TButton* NewButton(TForm* form, const char* caption, int left, int top) {
    auto* button = new TButton(form);
    button->SetParent(form);
    button->SetCaption(caption);
    button->SetBounds(left, top, 75, 25);
    return button;
}

class TDialog : public TForm {
public:
    explicit TDialog(TComponent* AOwner) : TForm(AOwner) {
        SetCaption("modal probe dialog");
        SetBounds(260, 160, 210, 80);
        TButton* ok = NewButton(this, "OK", 20, 40);
        ok->SetDefault(true);
        ok->SetModalResult(mrOk);
        TButton* cancel = NewButton(this, "Cancel", 110, 40);
        cancel->SetCancel(true);
        cancel->SetModalResult(mrCancel);
        SetOnShow([this](TObject*) { FAnnounce = true; });
    }

    void WndProc(TMessage& message) override {
        TForm::WndProc(message);
        if (message.Msg == CM_ACTIVATE && FAnnounce) {
            FAnnounce = false;
            Say(WindowLine("dialog", *this));
        }
    }

private:
    bool FAnnounce = false;
};

class TMainForm : public TForm {
public:
    explicit TMainForm(TComponent* AOwner) : TForm(AOwner) {
        SetCaption("modal probe");
        SetBounds(200, 107, 240, 120);
        NewButton(this, "Main", 10, 10)->SetOnClick([](TObject*) { Say("main clicked"); });
        FDialog = new TDialog(this);
    }

    void WndProc(TMessage& message) override {
        if (message.Msg == StartRounds) {
            for (int round = 0; round < Rounds; ++round) Say("result " + std::to_string(FDialog->ShowModal()));
            Say("answer " + std::to_string(MessageDlg("Quit the probe?", mtConfirmation, {mbYes, mbNo})));
            Close();
            return;
        }
        TForm::WndProc(message);
        if (message.Msg == CM_ACTIVATE && !FReady) {
            FReady = true;
            Say(WindowLine("ready", *this));
            Application->PostMessage(this, StartRounds);
        }
    }

private:
    TDialog* FDialog = nullptr;
    bool FReady = false;
};

TMainForm* MainForm = nullptr;

}  // namespace

int main() {
    if (!StartProbe("x11_dialog_probe")) return 2;
    Application->CreateForm(MainForm);
    Application->Run();
    return 0;
}
