// A form on the X11 backend whose keys work the clipboard, for a script
// that drives it with xdotool and plays the other programs with xclip.
// Each key typed in its box does one thing and says so on one line:
//
//   c   copies the bytes of DIR/copy: "copied <bytes>"
//   v   asks for the clipboard's text: "pasted <bytes>" with the text in
//       DIR/pasted, or "pasted nothing"
//   r   asks for the clipboard's text and, once the answer is in, copies
//       DIR/copy, with no input between: "relayed <bytes>"
//   w   opens a second form, whose own "c" copies as the first's does:
//       "second 0x<window id>" once it has the focus
//   q   frees the second form, window and all: "freed"
//   any other key: "key <character code>"
//
//   x11_clipboard_probe DIR
//
// Once its window is mapped and holds the focus it prints
// "ready 0x<window id>". Exit status: 0 when the window was closed, 2
// without a display or with bad arguments.

#include <cstdio>
#include <fstream>
#include <string>

#include "probe_support.h"

namespace {

using namespace pickchar;
using namespace pickchar::probe;

std::string Dir;

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string text;
    char buffer[4096];
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        text.append(buffer, static_cast<std::size_t>(in.gcount()));
    }
    return text;
}

std::size_t Copy() {
    std::string text = ReadFile(Dir + "/copy");
    const std::size_t bytes = text.size();
    Backend().SetClipboardText(std::move(text));
    return bytes;
}

void CopyAndSay() { Say("copied " + std::to_string(Copy())); }

class TBox : public TCustomControl {
public:
    explicit TBox(TComponent* AOwner) : TCustomControl(AOwner) { SetTabStop(true); }

protected:
    void Paint() override {
        Canvas()->Brush()->SetColor(clWindow);
        Canvas()->FillRect(ClientRect());
    }
};

// Says "<ready> 0x<window id>" when it first gets the focus, so the script
// knows the window is up.
class TProbeForm : public TForm {
public:
    TProbeForm(TComponent* AOwner, const std::string& caption, std::string ready)
        : TForm(AOwner), FReady(std::move(ready)) {
        SetCaption(caption);
        SetBounds(100, 100, 200, 80);
        FBox = new TBox(this);
        FBox->SetParent(this);
        FBox->SetBounds(10, 10, 180, 60);
    }
    TBox* Box() const { return FBox; }

    void WndProc(TMessage& message) override {
        TForm::WndProc(message);
        if (message.Msg == CM_ACTIVATE && !FReady.empty()) {
            Say(WindowLine(FReady.c_str(), *this));
            FReady.clear();
        }
    }

private:
    TBox* FBox;
    std::string FReady;
};

class TMainForm : public TProbeForm {
public:
    explicit TMainForm(TComponent* AOwner) : TProbeForm(AOwner, "clipboard probe", "ready") {
        Box()->SetOnKeyPress([this](TObject*, TChar& key) { Typed(key); });
    }

private:
    void Typed(TChar key) {
        switch (key) {
            case 'c':
                CopyAndSay();
                break;
            case 'v':
                // A new request drops the answer of one still under way.
                FPaste = Backend().RequestClipboardText([](std::optional<std::string> text) { Pasted(text); });
                break;
            case 'r':
                FPaste = Backend().RequestClipboardText([](std::optional<std::string>) {
                    Say("relayed " + std::to_string(Copy()));
                });
                break;
            case 'w':
                if (FSecond != nullptr) break;
                FSecond = new TProbeForm(this, "clipboard second", "second");
                FSecond->Box()->SetOnKeyPress([](TObject*, TChar& k) {
                    if (k == 'c') CopyAndSay();
                });
                FSecond->Show();
                break;
            case 'q':
                delete FSecond;
                FSecond = nullptr;
                Say("freed");
                break;
            default:
                Say("key " + std::to_string(key));
                break;
        }
    }

    static void Pasted(const std::optional<std::string>& text) {
        const std::string path = Dir + "/pasted";
        if (!text) {
            std::remove(path.c_str());
            Say("pasted nothing");
            return;
        }
        std::ofstream(path, std::ios::binary).write(text->data(), static_cast<std::streamsize>(text->size()));
        Say("pasted " + std::to_string(text->size()));
    }

    TClipboardRequest FPaste;
    TProbeForm* FSecond = nullptr;
};

TMainForm* MainForm = nullptr;

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: x11_clipboard_probe DIR\n");
        return 2;
    }
    Dir = argv[1];
    if (!StartProbe("x11_clipboard_probe")) return 2;
    Application->CreateForm(MainForm);
    Application->Run();
    return 0;
}
