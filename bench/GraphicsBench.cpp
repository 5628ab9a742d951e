// Costs of the graphics layer on the paths a repaint takes: measuring a
// short text (from the cache, and new), and painting a small control-like
// area (background, 3-D frame, centred one-line text).

#include <benchmark/benchmark.h>

#include <string>

#include "platform/graphics/Graphics.h"
#include "platform/graphics/Surface.h"
#include "platform/graphics/TextEngine.h"

namespace pickchar {
namespace {

void UseDemoFont(TFont& font) {
    font.SetName("\xEF\xBC\xAD\xEF\xBC\xB3 \xEF\xBC\xB0\xE3\x82\xB4\xE3\x82\xB7\xE3\x83\x83\xE3\x82\xAF");  // ＭＳ Ｐゴシック
    font.SetHeight(-12);
    font.SetCharset(SHIFTJIS_CHARSET);
}

void BM_TextExtentCached(benchmark::State& state) {
    TCanvas canvas;
    UseDemoFont(*canvas.Font());
    benchmark::DoNotOptimize(canvas.TextExtent("Yes"));  // loads the fonts once
    for (auto _ : state) benchmark::DoNotOptimize(canvas.TextExtent("Yes"));
}
BENCHMARK(BM_TextExtentCached);

// Every iteration measures a text the caches have not seen.
void BM_TextExtentUncached(benchmark::State& state) {
    TCanvas canvas;
    UseDemoFont(*canvas.Font());
    benchmark::DoNotOptimize(canvas.TextExtent("Yes"));
    unsigned n = 0;
    std::string text = "Item 0000000";
    for (auto _ : state) {
        state.PauseTiming();
        text.replace(5, 7, std::to_string(1000000 + (n++ % 8000000)));
        if (n % 4096 == 0) TTextEngine::Instance().ClearTextCache();
        state.ResumeTiming();
        benchmark::DoNotOptimize(canvas.TextExtent(text));
    }
}
BENCHMARK(BM_TextExtentUncached);

// Laying out a word-wrapped paragraph of `range(0)` Japanese characters
// (a break is allowed between almost any two) in a rectangle `range(1)`
// pixels wide, with nothing measured before: what a caption of that length
// costs on its first paint.
void BM_WrapJapanese(benchmark::State& state) {
    TCanvas canvas;
    UseDemoFont(*canvas.Font());
    benchmark::DoNotOptimize(canvas.TextExtent("Yes"));
    const std::string sentence = "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE\xE6\x96\x87\xE7\xAB\xA0\xE3\x82\x92"
                                 "\xE6\x8A\x98\xE3\x82\x8A\xE8\xBF\x94\xE3\x81\x99";  // 日本語の文章を折り返す
    const auto count = static_cast<std::size_t>(state.range(0));
    std::string body;
    for (std::size_t i = 0; body.size() < 3 * count; i = (i + 3) % sentence.size()) body += sentence.substr(i, 3);
    // Counted across repetitions too, so the layout cache never has a text.
    static unsigned n = 0;
    std::string text;
    for (auto _ : state) {
        state.PauseTiming();
        text = std::to_string(1000000 + n++ % 8000000) + body;
        TTextEngine::Instance().ClearTextCache();
        TRect rect = Rect(0, 0, static_cast<int>(state.range(1)), 0);
        state.ResumeTiming();
        benchmark::DoNotOptimize(canvas.DrawText(text, rect, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX));
    }
}
BENCHMARK(BM_WrapJapanese)->Args({100, 2000})->Args({800, 400})->Args({800, 10000})->Unit(benchmark::kMicrosecond);

// One 100 x 20 control: background, sunken box with its bevel and inner
// lines, and the description centred in it.
void BM_PaintSmallControl(benchmark::State& state) {
    TSurface surface(100, 20);
    TDeviceContext dc(&surface, {0, 0}, surface.Bounds());
    TCanvas canvas;
    canvas.SetHandle(&dc);
    UseDemoFont(*canvas.Font());
    for (auto _ : state) {
        canvas.Brush()->SetStyle(TBrushStyle::bsSolid);
        canvas.Brush()->SetColor(clBtnFace);
        canvas.FillRect(Rect(0, 0, 100, 20));
        canvas.Brush()->SetColor(clWindow);
        TRect box = Rect(0, 0, 30, 20);
        canvas.FillRect(box);
        Frame3D(canvas, box, clBtnShadow, clBtnHighlight, 2);
        canvas.Pen()->SetColor(cl3DDkShadow);
        canvas.Polyline({{box.Left - 1, box.Bottom}, {box.Left - 1, box.Top - 1}, {box.Right, box.Top - 1}});
        canvas.Pen()->SetColor(clBtnFace);
        canvas.Polyline({{box.Right, box.Top - 1}, {box.Right, box.Bottom}, {box.Left - 2, box.Bottom}});
        canvas.Brush()->SetStyle(TBrushStyle::bsClear);
        canvas.DrawText("Yes", box, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        TRect caption = Rect(30, 0, 100, 20);
        canvas.DrawText("&PickChar1", caption, DT_WORDBREAK | DT_EXPANDTABS);
        benchmark::DoNotOptimize(surface.Pixel(5, 5));
    }
}
BENCHMARK(BM_PaintSmallControl);

}  // namespace
}  // namespace pickchar
