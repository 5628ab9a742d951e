// Costs of the graphics layer on the paths a repaint takes: measuring a
// short text (from the cache, and new), and painting a small control-like
// area (background, 3-D frame, centred one-line text).

#include <benchmark/benchmark.h>

#include <string>

#include "platform/Graphics.h"
#include "platform/render/Surface.h"
#include "platform/render/TextEngine.h"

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
