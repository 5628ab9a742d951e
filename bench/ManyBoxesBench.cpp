// A form of 1,000 pick boxes: reading it from a generated form resource
// (Loaded included, so every box sizes itself by measuring its texts), and
// a move of the focus on it, which every pick box answers with a repaint,
// at device scales 1 and 2.
// The form is 2000 x 1000, a grid of 20 x 50 boxes, so every box is on it
// and the paint is a real one.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "component/PickChar.h"
#include "platform/controls/Forms.h"
#include "platform/core/Reader.h"
#include "platform/controls/HeadlessDriver.h"
#include "platform/graphics/Surface.h"

namespace pickchar {
namespace {

constexpr int Columns = 20;
constexpr int Rows = 50;
constexpr int CellWidth = 100;
constexpr int CellHeight = 20;
constexpr int BoxCount = Columns * Rows;

// The boxes vary as a real form's would: each preset, left and right
// captions, a selected character, and the demonstration form's fonts.
std::string ThousandBoxForm() {
    static constexpr const char* Types[] = {"pctYesNo", "pctTrueFalse", "pctOnOff", "pctDayOfWeek"};
    static constexpr const char* Selected[] = {"'1'", "'0'", "'1'", "'3'"};
    std::string s =
        "object Form1: TForm\n"
        "  Left = 0\n  Top = 0\n"
        "  Width = " + std::to_string(Columns * CellWidth) + "\n"
        "  Height = " + std::to_string(Rows * CellHeight) + "\n"
        "  Caption = 'A thousand pick boxes'\n"
        "  Font.Charset = SHIFTJIS_CHARSET\n"
        "  Font.Height = -12\n"
        "  Font.Name = #65325#65331' '#12468#12471#12483#12463\n";
    for (int i = 0; i < BoxCount; ++i) {
        const auto kind = static_cast<std::size_t>(i % 4);
        const std::string n = std::to_string(i + 1);
        s += "  object PickChar" + n + ": TPickChar\n";
        s += "    Left = " + std::to_string((i % Columns) * CellWidth + 2) + "\n";
        s += "    Top = " + std::to_string((i / Columns) * CellHeight + 1) + "\n";
        s += "    Width = 90\n    Height = 18\n";
        if (i % 2 != 0) s += "    Alignment = taLeftJustify\n";
        s += "    BoxFont.Charset = SHIFTJIS_CHARSET\n";
        s += "    BoxFont.Height = -12\n";
        s += "    BoxFont.Name = #65325#65331' '#65328#12468#12471#12483#12463\n";
        s += std::string("    BoxType = ") + Types[kind] + "\n";
        s += "    Modes = [pcmAddHint, pcmArrowWrap, pcmClickChecked]\n";
        s += std::string("    SelChar = ") + Selected[kind] + "\n";
        s += "    Caption = '&Box " + n + "'\n";
        s += "    TabOrder = " + std::to_string(i) + "\n";
        s += "  end\n";
    }
    return s + "end\n";
}

void BM_ReadThousandBoxForm(benchmark::State& state) {
    InitBoxTypeStrings(EnglishLocale());
    const std::string text = ThousandBoxForm();
    {
        TForm warm(nullptr);  // loads the fonts, which a program does once
        ReadComponentResource(warm, text);
    }
    for (auto _ : state) {
        auto form = std::make_unique<TForm>(nullptr);
        ReadComponentResource(*form, text);
        benchmark::DoNotOptimize(form->ComponentCount());
        state.PauseTiming();
        if (form->ComponentCount() != BoxCount) state.SkipWithError("the form does not hold 1,000 pick boxes");
        form.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * BoxCount);
}
BENCHMARK(BM_ReadThousandBoxForm)->Unit(benchmark::kMillisecond);

// The focus moves on to the next box in tab order; the form tells every
// control, every pick box invalidates itself, and the loop runs until the
// queues are empty and the form is painted, at a device scale (2: four
// times the pixels, as on a display of 192 dpi).
void FocusChangeThousandBoxes(benchmark::State& state, double scale) {
    InitBoxTypeStrings(EnglishLocale());
    HeadlessBackend().SetScale(TDeviceScale::FromFactor(scale));
    TForm form(nullptr);
    ReadComponentResource(form, ThousandBoxForm());
    THeadlessDriver driver(form);
    form.Show();
    driver.ProcessMessages();
    HeadlessBackend().SetScale({});
    auto* first = dynamic_cast<TPickChar*>(form.Components(0));
    if (first == nullptr || !first->Focused() || form.NeedsPaint() ||
        form.Surface().Width() != TDeviceScale::FromFactor(scale).Edge(form.Width())) {
        state.SkipWithError("the first pick box did not get the focus, or the form was not painted at the scale");
        return;
    }
    const int presentsBefore = dynamic_cast<THeadlessWindow&>(*form.NativeWindow()).PresentCount();
    int next = 1;
    for (auto _ : state) {
        auto* box = static_cast<TPickChar*>(form.Components(next));
        box->SetFocus();
        driver.ProcessMessages();
        next = (next + 1) % BoxCount;
    }
    const int presents = dynamic_cast<THeadlessWindow&>(*form.NativeWindow()).PresentCount() - presentsBefore;
    if (presents < static_cast<int>(state.iterations())) state.SkipWithError("a focus change painted nothing");
}

void BM_FocusChangeThousandBoxes(benchmark::State& state) { FocusChangeThousandBoxes(state, 1.0); }
BENCHMARK(BM_FocusChangeThousandBoxes)->Unit(benchmark::kMillisecond);

void BM_FocusChangeThousandBoxesAtScale2(benchmark::State& state) { FocusChangeThousandBoxes(state, 2.0); }
BENCHMARK(BM_FocusChangeThousandBoxesAtScale2)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pickchar
