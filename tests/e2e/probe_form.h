#pragma once
// The form of the probe programs of the backends' end-to-end tests: two
// tab-stop controls, each event of which is printed as one line,
// "<control> <event> <details>", so that a script driving the window can
// compare what arrived. Typing "b" rings the bell, and a middle-button
// press raises an exception in the mouse handler, which the application
// reports. (A mouse press, as its release reaches the window whatever holds
// the focus meanwhile.)

#include <cstdio>
#include <functional>
#include <string>
#include <utility>

#include "platform/controls/Forms.h"
#include "platform/controls/Sound.h"

namespace pickchar::probe {

// One line on standard output, flushed at once: the script reads it while
// the program goes on.
inline void Say(const std::string& line) {
    std::fputs(line.c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

inline std::string ShiftText(TShiftState shift) {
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

inline const char* ButtonText(TMouseButton button) {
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

// How the probe is made: set before the form is created.
struct TProbeOptions {
    std::string Caption;
    std::string BufferPath;  // where the back buffer goes when ready
    int Width = 300;
    int Height = 120;
    // Says the form is ready; the window is mapped and focused by then.
    std::function<void(TCustomForm&)> OnReady;
};
inline TProbeOptions ProbeOptions;

class TProbeForm : public TForm {
public:
    explicit TProbeForm(TComponent* AOwner) : TForm(AOwner) {
        SetCaption(ProbeOptions.Caption);
        SetBounds(200, 107, ProbeOptions.Width, ProbeOptions.Height);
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
            if (!ProbeOptions.BufferPath.empty()) SaveScreenshot(ProbeOptions.BufferPath);
            if (ProbeOptions.OnReady) ProbeOptions.OnReady(*this);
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

}  // namespace pickchar::probe
