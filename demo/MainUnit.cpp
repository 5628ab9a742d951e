/*
 * Shows what a program reads from the form's pick boxes and check boxes when one of the handled
 * events fires. The handlers differ just in the event name and the Down flag they pass to Report,
 * which has ReportStates rebuild Label1's caption and then, if EchoReports is set, copies that
 * caption to standard output.
 */
#include "demo/MainUnit.h"

#include <cstdio>

namespace pickchar::demo {

// Must be set before a handler runs, since ReportStates walks the controls through this pointer.
TMainForm* MainForm = nullptr;
bool TMainForm::EchoReports = false;

const TClassInfo& TMainForm::StaticClassInfo() {
    // Built once, on the first call. The strings are the names the form resource uses, so a
    // renamed member must keep its string in step with the resource.
    static const TClassInfo info =
        TClassInfo::Of<TMainForm>("TMainForm", &TForm::StaticClassInfo(), [](TClassBuilder<TMainForm>& b) {
            b.Field("Label1", &TMainForm::Label1)
                .Field("PickChar1", &TMainForm::PickChar1)
                .Field("PickChar2", &TMainForm::PickChar2)
                .Field("CheckBox1", &TMainForm::CheckBox1)
                .Method("PickCharClick", &TMainForm::PickCharClick)
                .Method("PickCharKeyDown", &TMainForm::PickCharKeyDown)
                .Method("PickCharKeyUp", &TMainForm::PickCharKeyUp)
                .Method("PickCharMouseDown", &TMainForm::PickCharMouseDown)
                .Method("PickCharMouseUp", &TMainForm::PickCharMouseUp);
        });
    return info;
}
const TClassInfo& TMainForm::ClassType() const { return StaticClassInfo(); }

TMainForm::TMainForm(TComponent* AOwner) : TForm(AOwner) { ReadFormResource(); }

void TMainForm::PickCharClick(TObject* Sender) { Report("OnClick", Sender, false); }

void TMainForm::PickCharKeyDown(TObject* Sender, TWord&, TShiftState) { Report("OnKeyDown", Sender, true); }

// On Space the pick box runs the inherited KeyUp before Click, so this report still shows the old
// selection and the OnClick report shows the new one.
void TMainForm::PickCharKeyUp(TObject* Sender, TWord&, TShiftState) { Report("OnKeyUp", Sender, false); }

void TMainForm::PickCharMouseDown(TObject* Sender, TMouseButton, TShiftState, int, int) {
    Report("OnMouseDown", Sender, true);
}

void TMainForm::PickCharMouseUp(TObject* Sender, TMouseButton, TShiftState, int, int) {
    Report("OnMouseUp", Sender, false);
}

void TMainForm::Report(const char* event, TObject* Sender, bool Down) {
    ReportStates(Sender, Down);
    if (!EchoReports) return;
    const auto* component = dynamic_cast<const TComponent*>(Sender);
    std::string out = std::string(event) + " " + (component != nullptr ? component->Name() : std::string()) + "\n";
    const std::string& text = Label1->Caption();
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        out.push_back(text[i]);
    }
    // A line with a single dot ends the report, because the text itself contains blank lines.
    out += ".\n";
    std::fwrite(out.data(), 1, out.size(), stdout);
    std::fflush(stdout);
}

// The caption is assigned after every piece, each time the whole text so
// far, so the label repaints and resizes as it grows.
void TMainForm::ReportStates(TObject* Sender, bool Down) {
    Label1->SetCaption("");
    for (int i = 0; i < MainForm->ControlCount(); ++i) {
        TControl* control = MainForm->Controls(i);
        // Just the sender of a down event is cut short: pressing a checked PickChar1 gives
        // "Checked T..." for it, while another checked control still reads "Checked True".
        const bool held = Down && control == Sender;
        const std::string trueWord = held ? "T..." : "True";
        const std::string falseWord = held ? "F..." : "False";
        if (auto* pick = dynamic_cast<TPickChar*>(control)) {
            Label1->SetCaption(Label1->Caption() + "Checked " + (pick->Checked() ? trueWord : falseWord) + "\r\n");
            Label1->SetCaption(Label1->Caption() + "SelChar " +
                               std::string(1, static_cast<char>(pick->SelChar())) + "\r\n\r\n");
        } else if (auto* check = dynamic_cast<TCheckBox*>(control)) {
            // A state other than cbChecked reads as False.
            const bool checked = check->State() == TCheckBoxState::cbChecked;
            Label1->SetCaption(Label1->Caption() + "Checked " + (checked ? trueWord : falseWord) + "\r\n\r\n");
        }
    }
}

}  // namespace pickchar::demo
