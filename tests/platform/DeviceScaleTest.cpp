// Where a window's device scale comes from: PICKCHAR_SCALE, then the
// display's Xft.dpi, then 1; how each is read; and a window whose scale
// changes.

#include <gtest/gtest.h>

#include <algorithm>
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
        const char* Says;  // the warning names this; null: no warning
    };
    const Case cases[] = {
        {"2", "Xft.dpi:\t144\n", Units(2), "PICKCHAR_SCALE", nullptr},
        {nullptr, "Xft.dpi:\t144\n", Units(1.5), "Xft.dpi", nullptr},
        {"", "Xft.dpi:\t192\n", Units(2), "Xft.dpi", nullptr},           // set but empty: as unset
        {"big", "Xft.dpi:\t192\n", Units(2), "Xft.dpi", "'big'"},        // not a scale: passed over, said
        {"0.5", nullptr, Units(1), "default", "'0.5'"},                   // below 1: refused, not clamped
        {"\x01" "2", nullptr, Units(1), "default", "'\\x012'"},           // a control byte is no blank
        {nullptr, "Xft.antialias:\t1\nXft.hinting:\t1\n", Units(1), "default", nullptr},
        {nullptr, nullptr, Units(1), "default", nullptr},
        {"1.25", nullptr, Units(1.25), "PICKCHAR_SCALE", nullptr},
        // More than the largest scale: the largest is taken, and said.
        {nullptr, "Xft.dpi:\t6144\n", Units(8), "Xft.dpi", "Xft.dpi is 6144,"},
        {nullptr, "Xft.dpi:\t1000000\n", Units(8), "Xft.dpi", "Xft.dpi is 1000000,"},
        {nullptr, "Xft.dpi:\t1e308\n", Units(8), "Xft.dpi", "Xft.dpi is 1e+308,"},
        {nullptr, "Xft.dpi:\t780\n", Units(8), "Xft.dpi", "Xft.dpi is 780,"},
        {nullptr, "Xft.dpi:\t770\n", Units(8), "Xft.dpi", nullptr},     // 8.02 snaps to 8
        {nullptr, "Xft.dpi:\t768\n", Units(8), "Xft.dpi", nullptr},
        {"9", "Xft.dpi:\t6144\n", Units(8), "Xft.dpi", "'9' is not a scale"},  // both said
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Environment ? c.Environment : "(unset)") + " / " +
                     (c.Resources ? c.Resources : "(no display)"));
        const TScaleChoice choice = FindDeviceScale(c.Environment, c.Resources);
        EXPECT_EQ(choice.Scale.Units(), c.Units);
        EXPECT_EQ(choice.Source, c.Source);
        if (c.Says == nullptr) {
            EXPECT_EQ(choice.Warning, "");
        } else {
            EXPECT_NE(choice.Warning.find(c.Says), std::string::npos) << choice.Warning;
        }
    }
    // Each on a line of its own.
    EXPECT_EQ(FindDeviceScale("9", "Xft.dpi:\t6144\n").Warning,
              "PICKCHAR_SCALE='9' is not a scale (a number from 1 to 8, such as 1.5 or 2); it is ignored\n"
              "the display's Xft.dpi is 6144, more than the largest scale, 8 (768 dpi); windows are drawn at 8");
}

// A value that would retitle and clear the terminal is shown, not obeyed.
TEST(DeviceScaleSources, TheWarningShowsControlBytesEscaped) {
    const std::string warning = FindDeviceScale("\x1b]2;x\a\x1b[2J", nullptr).Warning;
    EXPECT_NE(warning.find("'\\x1b]2;x\\x07\\x1b[2J'"), std::string::npos) << warning;
    EXPECT_EQ(std::count_if(warning.begin(), warning.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; }),
              0);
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
        {"\t2 ", Units(2)},                                  // spaces and tabs are blanks
        {"\x01" "2", 0},   {"2\n", 0},       {"\r2", 0},    {"2\x7f", 0},  // control bytes are not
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
