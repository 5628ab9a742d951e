// The demonstration program's main form at device scales: the same layout
// at every scale, and at scale 2 every pixel but the glyphs of its texts
// the scale-1 picture enlarged.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "demo/MainUnit.h"
#include "platform/controls/Forms.h"
#include "platform/controls/HeadlessDriver.h"
#include "platform/graphics/Surface.h"
#include "platform/graphics/TextEngine.h"

namespace pickchar::demo {
namespace {

struct TShown {
    std::vector<TRect> Bounds;  // of the form's controls, in order
    int BoxWidth1 = 0;
    int BoxWidth2 = 0;
    int Width = 0;  // of the picture, device pixels
    int Height = 0;
    std::vector<TColor> Pixels;
    TColor Pixel(int x, int y) const { return Pixels[static_cast<std::size_t>(y * Width + x)]; }
};

// The main form at a scale, as --screenshot --scale shows it, with or
// without the glyphs of its texts.
TShown ShowMainForm(double factor, bool glyphs) {
    HeadlessBackend().SetScale(TDeviceScale::FromFactor(factor));
    // The handlers that Loaded runs use the global, as in the program.
    Application->CreateForm(MainForm);
    std::unique_ptr<TMainForm> form(MainForm);
    THeadlessDriver driver(*form);
    form->Show();
    TTextEngine::Instance().SetDrawGlyphs(glyphs);
    const TSurface& s = driver.Screenshot();
    TTextEngine::Instance().SetDrawGlyphs(true);
    HeadlessBackend().SetScale({});
    TShown shown;
    for (int i = 0; i < form->ControlCount(); ++i) shown.Bounds.push_back(form->Controls(i)->BoundsRect());
    shown.BoxWidth1 = form->PickChar1->BoxWidth();
    shown.BoxWidth2 = form->PickChar2->BoxWidth();
    shown.Width = s.Width();
    shown.Height = s.Height();
    for (int y = 0; y < s.Height(); ++y) {
        for (int x = 0; x < s.Width(); ++x) shown.Pixels.push_back(s.Pixel(x, y));
    }
    form.reset();
    MainForm = nullptr;
    return shown;
}

TEST(DemoFormAtScales, TheLayoutIsTheSameAtEveryScale) {
    const TShown one = ShowMainForm(1.0, true);
    ASSERT_EQ(one.Width, 200);
    ASSERT_EQ(one.Height, 375);
    for (double factor : {1.25, 1.5, 2.0}) {
        SCOPED_TRACE(factor);
        const TShown scaled = ShowMainForm(factor, true);
        EXPECT_EQ(scaled.Bounds, one.Bounds);
        EXPECT_EQ(scaled.BoxWidth1, one.BoxWidth1);
        EXPECT_EQ(scaled.BoxWidth2, one.BoxWidth2);
        EXPECT_EQ(scaled.Width, TDeviceScale::FromFactor(factor).Edge(200));
        EXPECT_EQ(scaled.Height, TDeviceScale::FromFactor(factor).Edge(375));
    }
}

TEST(DemoFormAtScales, AtScaleTwoEveryPixelButTheGlyphsIsTheEnlargedPicture) {
    const TShown one = ShowMainForm(1.0, false);
    const TShown two = ShowMainForm(2.0, false);
    ASSERT_EQ(two.Width, 400);
    ASSERT_EQ(two.Height, 750);
    int differing = 0;
    std::string first;
    for (int y = 0; y < two.Height; ++y) {
        for (int x = 0; x < two.Width; ++x) {
            if (two.Pixel(x, y) == one.Pixel(x / 2, y / 2)) continue;
            if (++differing <= 4) first += " (" + std::to_string(x) + ", " + std::to_string(y) + ")";
        }
    }
    EXPECT_EQ(differing, 0) << "first at" << first;
    // With the glyphs, the texts differ from the enlarged ones (they are
    // drawn at twice the resolution) and nothing else does.
    const TShown textOne = ShowMainForm(1.0, true);
    const TShown textTwo = ShowMainForm(2.0, true);
    int inText = 0;
    for (int y = 0; y < two.Height; ++y) {
        for (int x = 0; x < two.Width; ++x) {
            const bool text = textOne.Pixel(x / 2, y / 2) != one.Pixel(x / 2, y / 2) ||
                              textTwo.Pixel(x, y) != two.Pixel(x, y);
            if (text) inText += textTwo.Pixel(x, y) != textOne.Pixel(x / 2, y / 2) ? 1 : 0;
        }
    }
    EXPECT_GT(inText, 100);
}

TEST(DemoFormAtScales, AWindowWhoseScaleChangesIsPaintedAgainAtTheNewOne) {
    const TShown one = ShowMainForm(1.0, true);
    const TShown two = ShowMainForm(2.0, true);
    Application->CreateForm(MainForm);
    std::unique_ptr<TMainForm> form(MainForm);
    THeadlessDriver driver(*form);
    form->Show();
    driver.ProcessMessages();
    auto& window = dynamic_cast<THeadlessWindow&>(*form->NativeWindow());
    for (const TShown* want : {&two, &one}) {
        window.SetScale(TDeviceScale::FromFactor(want == &two ? 2.0 : 1.0));
        const TSurface& s = driver.Screenshot();
        ASSERT_EQ(s.Width(), want->Width);
        ASSERT_EQ(s.Height(), want->Height);
        int differing = 0;
        for (int y = 0; y < s.Height(); ++y) {
            for (int x = 0; x < s.Width(); ++x) differing += s.Pixel(x, y) != want->Pixel(x, y) ? 1 : 0;
        }
        EXPECT_EQ(differing, 0) << "at scale " << (want == &two ? 2 : 1);
        EXPECT_EQ(form->BoundsRect(), Rect(200, 107, 400, 482)) << "the logical geometry stays";
    }
    form.reset();
    MainForm = nullptr;
}

}  // namespace
}  // namespace pickchar::demo
