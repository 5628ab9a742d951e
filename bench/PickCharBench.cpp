// Costs of the pick box's list work: parsing a choice list (each preset and
// one with all 94 keys), one selection, and stepping round a whole list.
// Those boxes have no window, so a repaint request costs nothing and the
// figures are the list work plus the sizing measurement. Then painting, on
// an image surface, and a whole key stroke on a shown form, dispatched and
// repainted.

#include <benchmark/benchmark.h>

#include <array>
#include <string>

#include "KeyStrokeForm.h"
#include "component/PickChar.h"
#include "platform/controls/Forms.h"
#include "platform/controls/HeadlessDriver.h"
#include "platform/graphics/Surface.h"

namespace pickchar {
namespace {

// "! : d!, \" : d\"..., ~ : d~" with descriptions of growing length, so
// FLongestItem changes a few times on the way, as in real lists.
std::string AllKeysList() {
    std::string text;
    for (int c = '!'; c <= '~'; ++c) {
        if (!text.empty()) text += ", ";
        text += static_cast<char>(c);
        text += " : item ";
        text.append(static_cast<std::size_t>((c - '!') / 16 + 1), static_cast<char>(c == ',' ? ';' : c));
    }
    return text;
}

// Alternates a text with a copy that has one more trailing space, which
// parses to the same list, so every assignment really parses.
void AssignAlternately(benchmark::State& state, const std::string& text) {
    InitBoxTypeStrings(EnglishLocale());
    TPickChar box(nullptr);
    const std::array<std::string, 2> texts{text, text + " "};
    std::size_t i = 0;
    for (auto _ : state) {
        box.SetSelectStr(texts[i]);
        i ^= 1U;
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}

void BM_SelectStrPreset(benchmark::State& state) {
    InitBoxTypeStrings(EnglishLocale());
    const auto type = static_cast<TPickCharType>(state.range(0));
    state.SetLabel(BoxTypeStrings(type).substr(0, 12) + "...");
    AssignAlternately(state, BoxTypeStrings(type));
}
BENCHMARK(BM_SelectStrPreset)->DenseRange(1, 5);

void BM_SelectStrAllKeys(benchmark::State& state) { AssignAlternately(state, AllKeysList()); }
BENCHMARK(BM_SelectStrAllKeys);

void BM_SelCharAssign(benchmark::State& state) {
    InitBoxTypeStrings(EnglishLocale());
    TPickChar box(nullptr);
    for (auto _ : state) {
        box.SetSelChar('y');  // folded to 'Y'
        benchmark::DoNotOptimize(box.SelChar());
    }
}
BENCHMARK(BM_SelCharAssign);

void BM_SelectNextRound(benchmark::State& state) {
    InitBoxTypeStrings(EnglishLocale());
    TPickChar box(nullptr);
    box.SetSelectStr(AllKeysList());
    std::string visited;
    for (int n = 0; n < 94; ++n) {
        box.SelectNext();
        visited += static_cast<char>(box.SelChar());
    }
    if (visited.size() != 94 || visited.front() != '"' || visited.back() != '!') {
        state.SkipWithError("the list does not hold all 94 keys");
        return;
    }
    for (auto _ : state) {
        for (int n = 0; n < 94; ++n) box.SelectNext();
        benchmark::DoNotOptimize(box.SelChar());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * 94);
}
BENCHMARK(BM_SelectNextRound);

// One Paint of `box` into a surface of its size.
void PaintLoop(benchmark::State& state, TPickChar& box) {
    TSurface surface(box.Width(), box.Height());
    TDeviceContext dc(&surface, TPoint{0, 0}, surface.Bounds());
    box.PaintControl(&dc);  // loads the fonts once
    for (auto _ : state) {
        box.PaintControl(&dc);
        benchmark::DoNotOptimize(surface.Pixel(0, 0));
    }
}

// A pick box as a form designer drops it: named, and so captioned, PickChar1.
void BM_PaintDefault(benchmark::State& state) {
    InitBoxTypeStrings(EnglishLocale());
    TPickChar box(nullptr);
    box.SetName("PickChar1");
    PaintLoop(state, box);
}
BENCHMARK(BM_PaintDefault);

// Disabled after it held the focus: the layer moves the focus off a control
// as it becomes disabled, so this paints the embossed texts (two copies each)
// and tests the focus, but draws no outline.
void BM_PaintDisabledFocused(benchmark::State& state) {
    InitBoxTypeStrings(EnglishLocale());
    TForm form(nullptr);
    auto* box = new TPickChar(&form);
    box->SetName("PickChar1");
    box->SetParent(&form);
    THeadlessDriver driver(form);
    form.Show();
    driver.ProcessMessages();
    box->SetFocus();
    box->SetEnabled(false);
    driver.ProcessMessages();
    PaintLoop(state, *box);
}
BENCHMARK(BM_PaintDisabledFocused);

// Space pressed and released on the focused box (TKeyStrokeForm::Strokes),
// each event taken through the form's dispatch and followed by the repaint
// of the box, as when the window system delivers them apart.
void BM_SpaceKeyStroke(benchmark::State& state) {
    bench::TKeyStrokeForm f;
    f.Show();
    if (!f.Box->Focused()) {
        state.SkipWithError("the pick box did not get the focus");
        return;
    }
    const auto& window = dynamic_cast<THeadlessWindow&>(*f.Form.NativeWindow());
    const int presentsBefore = window.PresentCount();
    f.Strokes(state);
    if (window.PresentCount() - presentsBefore != 2 * static_cast<int>(state.iterations())) {
        state.SkipWithError("a key event was not repainted");
    }
    if (f.Clicks != static_cast<int>(state.iterations())) state.SkipWithError("a key stroke did not step once");
}
BENCHMARK(BM_SpaceKeyStroke);

}  // namespace
}  // namespace pickchar
