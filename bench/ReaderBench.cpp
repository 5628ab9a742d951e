// Reading a generated form of 1,000 probe components, Loaded included: the
// cost of creating a large form from its resource.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "platform/core/Reader.h"
#include "platform/core/Writer.h"
#include "tests/platform/ProbeComponents.h"

namespace {

using namespace pickchar;
using namespace pickchar::probe;

// 100 top-level probes with 9 nested probes each; every one stores a few
// properties of each kind, an event and a reference to the one before it.
std::string GeneratedForm(int groups, int perGroup) {
    std::string s = "object Form1: TProbeRoot\n  Caption = 'Generated'\n  Focus = P0_0\n";
    std::string previous = "P0_0";
    for (int g = 0; g < groups; ++g) {
        for (int i = 0; i < perGroup; ++i) {
            std::string name(1, 'P');  // appended: GCC 12 -O3 warns falsely on "P" + temporary
            name.append(std::to_string(g)).append(1, '_').append(std::to_string(i));
            const std::string indent(i == 0 ? 2 : 4, ' ');
            s += indent + "object " + name + ": TProbe\n";
            s += indent + "  Value = " + std::to_string(100 + g * perGroup + i) + "\n";  // the probe refuses 13
            s += indent + "  Color = clWindow\n";
            s += indent + "  Caption = 'Item '#26085' " + name + "'\n";
            s += indent + "  Modes = [pmBeta, pmGamma]\n";
            s += indent + "  Font.Height = -12\n";
            s += indent + "  Buddy = " + previous + "\n";
            s += indent + "  OnClick = Clicked\n";
            if (i != 0) s += indent + "end\n";
            previous = name;
        }
        s += "  end\n";
    }
    return s + "end\n";
}

void BM_ReadThousandComponentForm(benchmark::State& state) {
    RegisterProbes();
    Logging() = false;
    const std::string text = GeneratedForm(100, 10);
    for (auto _ : state) {
        auto root = std::make_unique<TProbeRoot>();
        ReadComponentResource(*root, text);
        benchmark::DoNotOptimize(root->ComponentCount());
        state.PauseTiming();
        root.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * 1000);
    Logging() = true;
}
BENCHMARK(BM_ReadThousandComponentForm)->Unit(benchmark::kMillisecond);

void BM_WriteThousandComponentForm(benchmark::State& state) {
    RegisterProbes();
    Logging() = false;
    TProbeRoot root;
    ReadComponentResource(root, GeneratedForm(100, 10));
    for (auto _ : state) benchmark::DoNotOptimize(WriteComponentResource(root));
    Logging() = true;
}
BENCHMARK(BM_WriteThousandComponentForm)->Unit(benchmark::kMillisecond);

}  // namespace
