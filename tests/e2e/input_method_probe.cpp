// A form for the input-method tests, on the backend the environment
// chooses (X11 with XIM, Wayland with text input): a pick box, a check
// box, a second pick box and an edit box, in that tab order. Each event
// is printed as one line so that a script driving the window can wait for
// it:
//
//   ready 0x<window id>          the window is shown and holds the focus (its
//                                X id, for xdotool; 0x0 on Wayland)
//   <control> OnEnter
//   PickChar1 OnClick <SelChar>  (also PickChar2)
//   CheckBox1 OnClick <Checked>
//   Text1 text <its text>        after each change of the edit box's text
//   Text1 preedit <composition>  after each change of what the input method
//                                composes for it (empty when that ended)
//   note 0x<window id>           F2 opened the note window, focused
//   Note text <its text>
//   note closed                  the note window was closed and freed
//   locale <name>                at the end: the program's own locale
//
// F2 opens a second window, the note, whose only control is an edit box;
// closing it (WM_DELETE_WINDOW) frees it at once, so text an input method
// commits for it afterwards finds no window. Exit status: 0 when the main
// window was closed, 2 without a display, 3 when the display is lost.

#include <clocale>
#include <cstdio>
#include <string>

#include "component/PickChar.h"
#include "platform/controls/StdCtrls.h"
#include "probe_support.h"

namespace {

using namespace pickchar;
using namespace pickchar::probe;

// An edit box that prints its text and what is composed for it. It keeps
// the caret where it was when the focus comes back, so what the test
// types adds up.
class TTextProbe : public TEdit {
public:
    TTextProbe(TComponent* AOwner, const std::string& name) : TEdit(AOwner) {
        SetName(name);
        SetText("");  // the name is no text of the test's
        SetAutoSelect(false);
        SetOnChange([this](TObject*) { Say(Name() + " text " + Text()); });
    }

    void WndProc(TMessage& message) override {
        const std::string before = FComposition.Text;
        TEdit::WndProc(message);
        if (message.Msg == WM_IME_COMPOSITION && FComposition.Text != before) {
            Say(Name() + " preedit " + FComposition.Text);
        }
    }
};

void Report(TWinControl* control) {
    control->SetOnEnter([control](TObject*) { Say(control->Name() + " OnEnter"); });
}

class TNoteForm : public TForm {
public:
    explicit TNoteForm(TComponent* AOwner) : TForm(AOwner) {
        SetCaption("note");
        SetBounds(520, 107, 200, 60);
        auto* text = new TTextProbe(this, "Note");
        text->SetParent(this);
        text->SetBounds(8, 8, 180, 40);
    }

    void WndProc(TMessage& message) override {
        TForm::WndProc(message);
        if (message.Msg == CM_ACTIVATE && !FReady) {
            FReady = true;
            Say(WindowLine("note", *this));
        }
    }

private:
    bool FReady = false;
};

constexpr std::uint32_t FreeNote = 0x0401;  // a message of the probe's own

class TProbeForm : public TForm {
public:
    explicit TProbeForm(TComponent* AOwner) : TForm(AOwner) {
        SetCaption("input method probe");
        SetBounds(200, 107, 300, 120);
        auto* yesNo = new TPickChar(this);
        yesNo->SetName("PickChar1");
        yesNo->SetParent(this);
        yesNo->SetBounds(8, 8, 120, 18);
        yesNo->SetSelectStr("1 : Yes, 0 : No, Y : Yes, N : No");
        yesNo->SetCaption("&PickChar1");
        auto* check = new TCheckBox(this);
        check->SetName("CheckBox1");
        check->SetParent(this);
        check->SetBounds(8, 32, 120, 17);
        check->SetCaption("&CheckBox1");
        check->SetTabStop(true);
        check->SetOnClick([check](TObject*) { Say(std::string("CheckBox1 OnClick ") + (check->Checked() ? "True" : "False")); });
        Report(check);
        auto* days = new TPickChar(this);
        days->SetName("PickChar2");
        days->SetParent(this);
        days->SetBounds(8, 56, 120, 18);
        days->SetBoxType(pctDayOfWeek);
        days->SetCaption("&Day");
        for (TPickChar* box : {yesNo, days}) {
            box->SetOnClick([box](TObject*) {
                Say(box->Name() + " OnClick " + std::string(1, static_cast<char>(box->SelChar())));
            });
            Report(box);
        }
        auto* text = new TTextProbe(this, "Text1");
        text->SetParent(this);
        text->SetBounds(8, 80, 280, 30);
        Report(text);
        SetOnKeyDown([this](TObject*, TWord& key, TShiftState) {
            if (key == VK_F1 + 1) OpenNote();
        });
        SetKeyPreview(true);
    }

    void WndProc(TMessage& message) override {
        if (message.Msg == FreeNote) {
            delete FNote;
            FNote = nullptr;
            Say("note closed");
            return;
        }
        TForm::WndProc(message);
        // Activation comes with the window's first FocusIn, so the window
        // is mapped and focused by then.
        if (message.Msg == CM_ACTIVATE && !FReady) {
            FReady = true;
            Say(WindowLine("ready", *this));
        }
    }

private:
    void OpenNote() {
        if (FNote != nullptr) return;
        FNote = new TNoteForm(this);
        FNote->SetOnClose([this](TObject*, TCloseAction&) { Application->PostMessage(this, FreeNote); });
        FNote->Show();
    }

    TNoteForm* FNote = nullptr;
    bool FReady = false;
};

TProbeForm* ProbeForm = nullptr;

}  // namespace

int main(int argc, char**) {
    if (argc > 1) {
        std::fprintf(stderr, "usage: input_method_probe\n");
        return 2;
    }
    if (!StartProbe("input_method_probe")) return 2;
    Application->CreateForm(ProbeForm);
    Application->Run();
    // The input method opened in the user's character-type locale, and the
    // program's own locale is still the one it started in.
    const char* locale = std::setlocale(LC_ALL, nullptr);
    Say(std::string("locale ") + (locale != nullptr ? locale : "?"));
    return 0;
}
