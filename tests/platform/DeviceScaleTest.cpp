// Where a window's device scale comes from: PICKCHAR_SCALE, then the
// display's Xft.dpi, then 1; how each is read; and a window whose scale
// changes.

#include <gtest/gtest.h>

#include <string>

#include "platform/controls/Forms.h"
#include "platform/backend/DeviceScale.h"
#include "platform/backend/headless/HeadlessBackend.h"

namespace pickchar {
namespace {

int Units(double factor) { return TDeviceScale::FromFactor(factor).Units(); }

TEST(DeviceScaleSources, TheEnvironmentComesFirstThenXftDpiThenOne) {
    struct Case {
        const char* Environment;
        const char* Resources;
        int Units;
        const char* Source;
        bool Warns;
    };
    const Case cases[] = {
        {"2", "Xft.dpi:\t144\n", Units(2), "PICKCHAR_SCALE", false},
        {nullptr, "Xft.dpi:\t144\n", Units(1.5), "Xft.dpi", false},
        {"", "Xft.dpi:\t192\n", Units(2), "Xft.dpi", false},        // set but empty: as unset
        {"big", "Xft.dpi:\t192\n", Units(2), "Xft.dpi", true},      // not a scale: passed over, said
        {"0.5", nullptr, Units(1), "default", true},                // below 1: refused, not clamped
        {nullptr, "Xft.antialias:\t1\nXft.hinting:\t1\n", Units(1), "default", false},
        {nullptr, nullptr, Units(1), "default", false},
        {"1.25", nullptr, Units(1.25), "PICKCHAR_SCALE", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Environment ? c.Environment : "(unset)") + " / " +
                     (c.Resources ? c.Resources : "(no display)"));
        const TScaleChoice choice = FindDeviceScale(c.Environment, c.Resources);
        EXPECT_EQ(choice.Scale.Units(), c.Units);
        EXPECT_EQ(choice.Source, c.Source);
        EXPECT_EQ(!choice.Warning.empty(), c.Warns) << choice.Warning;
        if (c.Warns) {
            EXPECT_NE(choice.Warning.find(c.Environment), std::string::npos) << "names the value";
        }
    }
}

TEST(DeviceScaleSources, ScalesAreNumbersFromOneToEightInAnyLocale) {
    struct Case {
        const char* Text;
        int Units;  // 0: refused
    };
    const Case cases[] = {
        {"1", Units(1)},   {"2", Units(2)},  {" 1.5 ", Units(1.5)}, {"1.25", Units(1.25)}, {"8", Units(8)},
        {"1.05", Units(1)},                                  // snapped to the whole number near it
        {"1,5", 0},        {"0.99", 0},      {"8.5", 0},     {"-2", 0},  {"2x", 0},  {"nan", 0},
        {"inf", 0},        {"", 0},          {"1e400", 0},
    };
    for (const Case& c : cases) {
        const auto scale = ParseDeviceScale(c.Text);
        EXPECT_EQ(scale ? scale->Units() : 0, c.Units) << "'" << c.Text << "'";
    }
}

TEST(DeviceScaleSources, XftDpiIsReadFromItsOwnLineOfTheResources) {
    struct Case {
        const char* Resources;
        double Dpi;  // 0: none
    };
    const Case cases[] = {
        {"Xft.dpi:\t192\n", 192},
        {"Xft.antialias:\t1\nXft.dpi:\t144\nXft.hinting:\t1\n", 144},
        {"Xft.dpi: 120", 120},                // no final newline, a space
        {"  Xft.dpi  :\t96.5\n", 96.5},
        {"Xft.dpiX:\t192\n", 0},              // another resource
        {"*dpi:\t192\n", 0},
        {"Xft.dpi:\tlarge\n", 0},
        {"Xft.dpi:\t-96\n", 0},
        {"", 0},
    };
    for (const Case& c : cases) {
        const auto dpi = XftDpi(c.Resources);
        EXPECT_EQ(dpi.value_or(0), c.Dpi) << "'" << c.Resources << "'";
    }
    EXPECT_EQ(ScaleForDpi(192).Units(), Units(2));
    EXPECT_EQ(ScaleForDpi(144).Units(), Units(1.5));
    EXPECT_EQ(ScaleForDpi(120).Units(), Units(1.25));
    EXPECT_EQ(ScaleForDpi(100).Units(), Units(1)) << "near 96: no seams from a scale of 1.04";
    EXPECT_EQ(ScaleForDpi(72).Units(), Units(1)) << "never smaller than designed";
}

// The form's window was limited at the scale it had; at twice that scale
// the same logical bounds would be a back buffer twice too wide.
TEST(DeviceScaleChange, AWindowLimitedAtOneScaleStaysWithinTheLimitsAtALargerOne) {
    HeadlessBackend();
    TForm form(nullptr);
    testing::internal::CaptureStderr();
    form.SetBounds(0, 0, 40000, 10);
    form.HandleNeeded();
    testing::internal::GetCapturedStderr();
    auto& window = dynamic_cast<THeadlessWindow&>(*form.NativeWindow());
    ASSERT_EQ(window.BackBuffer().Width(), TSurface::MaxSide);
    ASSERT_NO_THROW(window.SetScale(TDeviceScale::FromFactor(2.0)));
    EXPECT_EQ(window.BackBuffer().Width(), TSurface::MaxSide);
    EXPECT_EQ(window.BackBuffer().Height(), 20);
}

}  // namespace
}  // namespace pickchar
