// A form of 1,000 aligned and anchored controls laid out again after its
// window was resized: 50 rows, each a panel along the top (so 50 panels)
// holding a label on its left, a button on its right and 17 check boxes
// between them, anchored to both sides or to the right alone. The form
// takes 1,600 and 1,700 pixels' width in turns. Without the paint (which
// happens after the timed part), and with it.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "platform/controls/ExtCtrls.h"
#include "platform/controls/Forms.h"
#include "platform/controls/HeadlessDriver.h"
#include "platform/controls/StdCtrls.h"

namespace pickchar {
namespace {

constexpr int Rows = 50;
constexpr int BoxesPerRow = 17;
constexpr int RowHeight = 20;

std::unique_ptr<TForm> LaidOutForm() {
    HeadlessBackend();
    auto form = std::make_unique<TForm>(nullptr);
    form->SetBounds(0, 0, 1600, Rows * RowHeight);
    form->DisableAlign();
    for (int r = 0; r < Rows; ++r) {
        auto* row = new TPanel(form.get());
        row->SetParent(form.get());
        row->SetBounds(0, r * RowHeight, 1600, RowHeight);
        row->SetBevelOuter(bvNone);
        row->SetAlign(alTop);
        auto* label = new TLabel(form.get());
        label->SetParent(row);
        label->SetAutoSize(false);
        label->SetBounds(0, 0, 80, RowHeight);
        label->SetCaption("Row " + std::to_string(r + 1));
        label->SetAlign(alLeft);
        auto* button = new TButton(form.get());
        button->SetParent(row);
        button->SetBounds(1540, 0, 60, RowHeight);
        button->SetCaption("&Go");
        button->SetAlign(alRight);
        for (int b = 0; b < BoxesPerRow; ++b) {
            auto* box = new TCheckBox(form.get());
            box->SetParent(row);
            box->SetBounds(90 + b * 80, 2, 70, 17);
            box->SetCaption("Box " + std::to_string(b + 1));
            box->SetAnchors(b % 2 == 0 ? TAnchors{akLeft, akTop, akRight} : TAnchors{akTop, akRight});
        }
    }
    form->EnableAlign();
    form->Show();
    Application->ProcessMessages();
    return form;
}

void BM_RelayoutThousandControls(benchmark::State& state) {
    const std::unique_ptr<TForm> form = LaidOutForm();
    int width = 1600;
    for (auto _ : state) {
        width = width == 1600 ? 1700 : 1600;
        form->SetBounds(0, 0, width, Rows * RowHeight);
        state.PauseTiming();
        form->PaintInvalid();
        state.ResumeTiming();
    }
    state.counters["controls"] = static_cast<double>(form->ComponentCount());
}
BENCHMARK(BM_RelayoutThousandControls)->Unit(benchmark::kMillisecond);

void BM_RelayoutThousandControlsAndPaint(benchmark::State& state) {
    const std::unique_ptr<TForm> form = LaidOutForm();
    int width = 1600;
    for (auto _ : state) {
        width = width == 1600 ? 1700 : 1600;
        form->SetBounds(0, 0, width, Rows * RowHeight);
        form->PaintInvalid();
    }
}
BENCHMARK(BM_RelayoutThousandControlsAndPaint)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pickchar
