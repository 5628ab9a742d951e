// A form with two tab-stop controls on the X11 backend. Each event the
// controls receive is printed as one line, "<control> <event> <details>",
// so that a script driving the window with xdotool can compare what
// arrived. Once the window is mapped and holds the focus it prints
// "ready 0x<window id>".
//
//   x11_probe [--buffer FILE] [--size WIDTH HEIGHT]
//
// --buffer saves the form's back buffer as a PNG when it is ready, to be
// compared with a screenshot of the window. --size gives the form another
// client size, for windows larger than the screen or than X allows. Typing "b" rings the bell, and
// a middle-button press raises an exception in the mouse handler, which
// the application reports. (A mouse press, as its release reaches the
// window whatever holds the focus meanwhile.) Exit status: 0 when the window was closed, 2 without a display,
// 3 when the connection to the display is lost.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/controls/Sound.h"
#include "x11_probe_support.h"

namespace {

using namespace pickchar;
using namespace pickchar::probe;

std::string ShiftText(TShiftState shift) {
    static constexpr std::pair<TShiftStateItem, const char*> names[] = {
        {ssShift, "Shift"}, {ssAlt, "Alt"},       {ssCtrl, "Ctrl"},    {ssLeft, "Left"},
        {ssRight, "Right"}, {ssMiddle, "Middle"}, {ssDouble, "Double"},
    };
    std::string text = "[";
    for (const auto& [item, name] : names) {
        if (!shift.Contains(item)) continue;
        if (text.size() > 1) text += ',';
        text += name;
    }
    return text + "]";
}

const char* ButtonText(TMouseButton button) {
    switch (button) {
        case TMouseButton::mbLeft:
            return "mbLeft";
        case TMouseButton::mbRight:
            return "mbRight";
        case TMouseButton::mbMiddle:
            return "mbMiddle";
    }
    return "?";
}

// Paints its rectangle in its colour and nothing else, so the window's
// pixels are known exactly.
class TProbeBox : public TCustomControl {
public:
    explicit TProbeBox(TComponent* AOwner) : TCustomControl(AOwner) { SetTabStop(true); }

protected:
    void Paint() override {
        Canvas()->Brush()->SetColor(Color());
        Canvas()->Brush()->SetStyle(TBrushStyle::bsSolid);
        Canvas()->FillRect(ClientRect());
    }
};

std::string BufferPath;
int FormWidth = 300;
int FormHeight = 120;

class TProbeForm : public TForm {
public:
    explicit TProbeForm(TComponent* AOwner) : TForm(AOwner) {
        SetCaption("x11 probe");
        SetBounds(200, 107, FormWidth, FormHeight);
        MakeBox("First", 10, clRed, TImeMode::imDontCare);
        // The second one takes no input method, as the pick box does.
        MakeBox("Second", 150, clBlue, TImeMode::imDisable);
    }

    void WndProc(TMessage& message) override {
        TForm::WndProc(message);
        // Activation comes with the window's first FocusIn, so the window
        // is mapped and focused by then.
        if (message.Msg == CM_ACTIVATE && !FReady) {
            FReady = true;
            if (!BufferPath.empty()) SaveScreenshot(BufferPath);
            Say(WindowLine("ready", *this));
        }
    }

private:
    void MakeBox(const std::string& name, int left, TColor color, TImeMode imeMode) {
        auto* box = new TProbeBox(this);
        box->SetName(name);
        box->SetParent(this);
        box->SetBounds(left, 10, 120, 60);
        box->SetColor(color);
        box->SetImeMode(imeMode);
        box->SetOnEnter([name](TObject*) { Say(name + " OnEnter"); });
        box->SetOnExit([name](TObject*) { Say(name + " OnExit"); });
        box->SetOnKeyDown([name](TObject*, TWord& key, TShiftState shift) {
            Say(name + " OnKeyDown " + std::to_string(key) + " " + ShiftText(shift));
            if (key == 'B') MessageBeep(0);
        });
        box->SetOnKeyPress([name](TObject*, TChar& key) { Say(name + " OnKeyPress " + std::to_string(key)); });
        box->SetOnKeyUp([name](TObject*, TWord& key, TShiftState shift) {
            Say(name + " OnKeyUp " + std::to_string(key) + " " + ShiftText(shift));
        });
        box->SetOnMouseDown([name](TObject*, TMouseButton button, TShiftState shift, int x, int y) {
            Say(name + " OnMouseDown " + ButtonText(button) + " " + std::to_string(x) + " " + std::to_string(y) +
                " " + ShiftText(shift));
            if (button == TMouseButton::mbMiddle) throw Exception("probe failure");
        });
        box->SetOnMouseUp([name](TObject*, TMouseButton button, TShiftState shift, int x, int y) {
            Say(name + " OnMouseUp " + ButtonText(button) + " " + std::to_string(x) + " " + std::to_string(y) +
                " " + ShiftText(shift));
        });
        box->SetOnClick([name](TObject*) { Say(name + " OnClick"); });
        box->SetOnDblClick([name](TObject*) { Say(name + " OnDblClick"); });
    }

    bool FReady = false;
};

TProbeForm* ProbeForm = nullptr;

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--buffer") == 0 && i + 1 < argc) {
            BufferPath = argv[++i];
        } else if (std::strcmp(argv[i], "--size") == 0 && i + 2 < argc) {
            FormWidth = std::atoi(argv[++i]);
            FormHeight = std::atoi(argv[++i]);
        } else {
            std::fprintf(stderr, "usage: x11_probe [--buffer FILE] [--size WIDTH HEIGHT]\n");
            return 2;
        }
    }
    if (!StartOnX11("x11_probe")) return 2;
    Application->CreateForm(ProbeForm);
    Application->Run();
    return 0;
}
