// A program with the standard controls for the screen-reader tests: a main
// form whose "Settings..." button shows a settings dialog modally (a label
// that leads to an edit box, a check box, a pick box, OK and Cancel), and
// OK asks with MessageDlg whether to save. It prints what a test checks:
//
//   dialog <n>      what the dialog's ShowModal returned
//   name <text>     the edit box's text then
//   answer <n>      what MessageDlg returned
//
// Ends with status 0 when the main window is closed.

#include <cstdio>
#include <string>

#include "component/PickChar.h"
#include "platform/controls/Dialogs.h"
#include "platform/controls/ExtCtrls.h"
#include "platform/controls/Forms.h"
#include "platform/controls/StdCtrls.h"

namespace {

using namespace pickchar;

void Say(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

template <class C>
C* Place(C* control, TWinControl* parent, const char* caption, int left, int top, int width, int height) {
    control->SetParent(parent);
    control->SetCaption(caption);
    control->SetBounds(left, top, width, height);
    return control;
}

class TSettingsDialog : public TForm {
public:
    explicit TSettingsDialog(TComponent* AOwner) : TForm(AOwner) {
        SetCaption("Settings");
        SetBounds(120, 120, 300, 160);
        auto* label = Place(new TLabel(this), this, "&Name:", 12, 15, 60, 15);
        UserName = Place(new TEdit(this), this, "", 80, 12, 200, 21);
        label->SetFocusControl(UserName);
        Place(new TCheckBox(this), this, "N&otifications", 12, 42, 200, 17);
        Place(new TPickChar(this), this, "&Sound", 12, 66, 120, 18)->SetBoxType(pctOnOff);
        auto* buttons = Place(new TPanel(this), this, "", 0, 0, 300, 40);
        buttons->SetAlign(alBottom);
        buttons->SetBevelOuter(bvNone);
        auto* ok = Place(new TButton(this), buttons, "OK", 132, 8, 75, 25);
        ok->SetDefault(true);
        ok->SetModalResult(mrOk);
        auto* cancel = Place(new TButton(this), buttons, "Cancel", 213, 8, 75, 25);
        cancel->SetCancel(true);
        cancel->SetModalResult(mrCancel);
    }
    TEdit* UserName = nullptr;
};

class TMainForm : public TForm {
public:
    explicit TMainForm(TComponent* AOwner) : TForm(AOwner) {
        SetCaption("Settings probe");
        SetBounds(40, 40, 240, 80);
        Place(new TButton(this), this, "&Settings...", 20, 20, 120, 25)->SetOnClick([this](TObject*) { Ask(); });
    }

private:
    void Ask() {
        TSettingsDialog dialog(this);
        const int result = dialog.ShowModal();
        Say("dialog " + std::to_string(result));
        Say("name " + dialog.UserName->Text());
        if (result != mrOk) return;
        const int answer = MessageDlg("Save the settings for " + dialog.UserName->Text() + "?", mtConfirmation,
                                      {mbYes, mbNo});
        Say("answer " + std::to_string(answer));
    }
};

TMainForm* MainForm = nullptr;

}  // namespace

int main() {
    try {
        Application->Initialize();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "a11y_settings: %s\n", e.what());
        return 2;
    }
    Application->SetTitle("a11y_settings");
    Application->CreateForm(MainForm);
    Application->Run();
    return 0;
}
