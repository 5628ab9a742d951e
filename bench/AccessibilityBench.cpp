// The cost the accessibility bridge adds to a key event: the Space stroke
// of BM_SpaceKeyStroke on a focused pick box, with the bridge running on a
// real accessibility bus and a client listening for the events a screen
// reader hears (focus, states, selection, the active descendant, text,
// value), so every change goes out as D-Bus signals; when the client
// listens for keys too, each key press and release goes to the registry
// first. scripts/bench makes the private buses and the client and sets
// PICKCHAR_BENCH_A11Y; without them the benchmark is skipped. The bridge starts once, as in a program, and runs
// on through the repetitions.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "KeyStrokeForm.h"
#include "component/PickChar.h"
#include "platform/controls/Forms.h"
#include "platform/a11y/Accessibility.h"

namespace pickchar {
namespace {

// Serves the loop until `done` or the deadline.
template <class F>
bool PumpUntil(F done, std::chrono::milliseconds within) {
    const auto deadline = std::chrono::steady_clock::now() + within;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        Application->ProcessMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

void BM_SpaceKeyStrokeAccessible(benchmark::State& state) {
    if (std::getenv("PICKCHAR_BENCH_A11Y") == nullptr) {
        state.SkipWithError("needs the accessibility bus and the listening client of scripts/bench");
        return;
    }
    bench::TKeyStrokeForm f;
    f.Form.SetCaption("Bench");
    f.Show();
    StartAccessibility();
    if (!PumpUntil([] { return AccessibilityState() != TAccessibilityState::asAsking; }, std::chrono::seconds(10)) ||
        AccessibilityState() != TAccessibilityState::asRunning) {
        state.SkipWithError("the accessibility bridge did not start");
        return;
    }
    // The client learns of the new form and takes its events from now on.
    NotifyAccessible(Application->Accessible(), TAccessibleChange::acChildren);
    NotifyAccessible(f.Box->Accessible(), TAccessibleChange::acFocus);
    PumpUntil([] { return false; }, std::chrono::milliseconds(300));
    if (!f.Box->Focused()) {
        state.SkipWithError("the pick box did not get the focus");
        return;
    }
    f.Strokes(state);
    if (f.Clicks != static_cast<int>(state.iterations())) state.SkipWithError("a key stroke did not step once");
}
BENCHMARK(BM_SpaceKeyStrokeAccessible);

}  // namespace
}  // namespace pickchar
