#pragma once
// The form on which the benchmarks of a whole key stroke press Space: one
// pick box, shown on the headless backend, and the measured strokes.

#include <benchmark/benchmark.h>

#include "component/PickChar.h"
#include "platform/controls/Forms.h"
#include "platform/controls/HeadlessDriver.h"

namespace pickchar::bench {

// A form whose only control is a pick box named PickChar1 that counts its
// OnClick. Show() shows it, and the box takes the focus.
class TKeyStrokeForm {
public:
    TKeyStrokeForm() {
        InitBoxTypeStrings(EnglishLocale());
        Box = new TPickChar(&Form);
        Box->SetName("PickChar1");
        Box->SetParent(&Form);
        Box->SetOnClick([this](TObject*) { ++Clicks; });
    }
    TKeyStrokeForm(const TKeyStrokeForm&) = delete;
    TKeyStrokeForm& operator=(const TKeyStrokeForm&) = delete;

    void Show() {
        Form.Show();
        Driver.ProcessMessages();
    }

    // Space pressed and released on the box once an iteration: the key down
    // and the character it types, then the release, which steps and fires
    // OnClick. The `event` counter is the time of one of the three events
    // (down, character, up).
    void Strokes(benchmark::State& state) {
        for (auto _ : state) {
            Driver.KeyDown(VK_SPACE);
            Driver.KeyUp(VK_SPACE);
        }
        state.counters["event"] =
            benchmark::Counter(3, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    }

    TForm Form{nullptr};
    TPickChar* Box = nullptr;  // owned by the form
    int Clicks = 0;
    THeadlessDriver Driver{Form};
};

}  // namespace pickchar::bench
