// The Wayland backend's translations, which need no compositor: how a back
// buffer goes on a surface at each scale, with and without a viewport, and
// how surface positions come back as device pixels; the compositor's
// scale; buttons; key repeat; and the messages for a missing display and
// a protocol error.

#include <gtest/gtest.h>

#include <linux/input-event-codes.h>

#include <string>
#include <vector>

#include "platform/backend/wayland/WaylandTranslations.h"

namespace pickchar {
namespace {

TDeviceScale S(double factor) { return TDeviceScale::FromFactor(factor); }

// Spells out a geometry for the failure messages, in the order the tables below list its fields.
std::string Describe(const TSurfaceGeometry& g) {
    return "device " + std::to_string(g.Device.cx) + "x" + std::to_string(g.Device.cy) + ", surface " +
           std::to_string(g.Surface.cx) + "x" + std::to_string(g.Surface.cy) + ", buffer scale " +
           std::to_string(g.BufferScale) + (g.Viewport ? ", viewport" : "");
}

TEST(SurfaceGeometry, PutsOneDevicePixelOnOneScreenPixel) {
    struct TCase {
        const char* name;
        TSize logical;
        TDeviceScale scale;
        TCompositorScale compositor;
        bool viewporter;
        TSurfaceGeometry expected;
    };
    const TCompositorScale one = TCompositorScale::Whole(1);
    const TCompositorScale two = TCompositorScale::Whole(2);
    // The device size is the logical size times the scale, rounded to nearest: 375 at 1.5 is 562.5
    // and gives 563, and 101 at 1.25 is 126.25 and gives 126. If the scale is the one
    // FollowingScale picks for the compositor, the surface keeps the logical size; otherwise it is
    // the device size divided by the compositor's scale, so 30 pixels at 1.5 take 20 units.
    // Wayland wants buffer sides divisible by the buffer scale, so an odd side on an output of 2
    // needs a viewport or falls back to a buffer scale of 1.
    const TCase cases[] = {
        {"scale 1", {200, 375}, S(1), one, true, {{200, 375}, {200, 375}, 1, false}},
        {"scale 2 on an output of 2", {200, 375}, S(2), two, false, {{400, 750}, {200, 375}, 2, false}},
        {"the same with a viewporter, which is not needed", {200, 375}, S(2), two, true,
         {{400, 750}, {200, 375}, 2, false}},
        {"a fractional 1.5", {200, 375}, S(1.5), TCompositorScale::Fraction(180), true,
         {{300, 563}, {200, 375}, 1, true}},
        {"a fractional 1.25", {101, 7}, S(1.25), TCompositorScale::Fraction(150), true,
         {{126, 9}, {101, 7}, 1, true}},
        // FollowingScale snaps 1.05 to 1, as X11 does for 101 dpi: the
        // window is drawn as at 1 and the compositor enlarges it a little.
        {"a fractional 1.05 drawn at 1", {200, 375}, S(1), TCompositorScale::Fraction(126), true,
         {{200, 375}, {200, 375}, 1, true}},
        // --scale 2 on an output of 1: twice as large, as on X11.
        {"chosen 2 on an output of 1", {200, 375}, S(2), one, false, {{400, 750}, {400, 750}, 1, false}},
        {"chosen 1.5 on an output of 1", {200, 375}, S(1.5), one, false, {{300, 563}, {300, 563}, 1, false}},
        {"chosen 1 on an output of 2, even sides", {200, 376}, S(1), two, false, {{200, 376}, {100, 188}, 2, false}},
        {"chosen 1 on an output of 2, an odd side, with a viewport", {200, 375}, S(1), two, true,
         {{200, 375}, {100, 188}, 1, true}},
        {"chosen 1 on an output of 2, an odd side, no viewport", {200, 375}, S(1), two, false,
         {{200, 375}, {200, 375}, 1, false}},
        {"chosen 4 on an output of 2", {10, 10}, S(4), two, false, {{40, 40}, {20, 20}, 2, false}},
        {"chosen 3 on a fractional 1.5", {10, 10}, S(3), TCompositorScale::Fraction(180), true,
         {{30, 30}, {20, 20}, 1, true}},
        // An output of 10 is past the largest device scale, 8.
        {"an output of 10, drawn at 8, with a viewport", {10, 10}, S(8), TCompositorScale::Whole(10), true,
         {{80, 80}, {10, 10}, 1, true}},
        {"an output of 10, drawn at 8, no viewport", {10, 10}, S(8), TCompositorScale::Whole(10), false,
         {{80, 80}, {10, 10}, 8, false}},
        {"an empty window is one pixel", {0, 0}, S(2), two, false, {{2, 2}, {1, 1}, 2, false}},
    };
    for (const TCase& c : cases) {
        const TSurfaceGeometry g = SurfaceGeometry(c.logical, c.scale, c.compositor, c.viewporter);
        // A failed case does not end the loop, so one run reports every geometry that differs.
        EXPECT_EQ(g, c.expected) << c.name << ": got " << Describe(g) << ", expected " << Describe(c.expected);
    }
}

// DeviceAt rounds down, so a position belongs to the pixel it lies in, while SurfaceOf rounds to
// nearest.
TEST(SurfaceGeometry, TurnsSurfacePositionsAndSizesIntoDevicePixels) {
    const TSurfaceGeometry whole = SurfaceGeometry({200, 375}, S(2), TCompositorScale::Whole(2), false);
    EXPECT_EQ(whole.DeviceAt(0.0, 0.0), (TPoint{0, 0}));
    // 20.25 * 2 is 40.5, which still lies in pixel 40.
    EXPECT_EQ(whole.DeviceAt(10.5, 20.25), (TPoint{21, 40}));
    // The far corner stays on the last pixel: 399.98 gives 399 in a buffer 400 wide. Rounding to
    // nearest would point outside it.
    EXPECT_EQ(whole.DeviceAt(199.99, 374.99), (TPoint{399, 749}));
    // -0.25 * 2 is -0.5 and must become -1. Cutting off the fraction would give 0 and put a
    // pointer outside the window on its first row.
    EXPECT_EQ(whole.DeviceAt(-0.5, -0.25), (TPoint{-1, -1}));
    EXPECT_EQ(whole.DeviceOf({300, 400}), (TSize{600, 800}));
    // 41 / 2 is 20.5 and goes up to 21.
    EXPECT_EQ(whole.SurfaceOf({40, 41}), (TPoint{20, 21}));

    const TSurfaceGeometry fraction = SurfaceGeometry({200, 375}, S(1.5), TCompositorScale::Fraction(180), true);
    EXPECT_EQ(fraction.DeviceAt(10.0, 10.0), (TPoint{15, 15}));
    // 199.9 * 1.5 is 299.85, column 299 of 300; row 562 is likewise the last of 563.
    EXPECT_EQ(fraction.DeviceAt(199.9, 374.9), (TPoint{299, 562}));
    EXPECT_EQ(fraction.DeviceOf({100, 100}), (TSize{150, 150}));

    // Twice as large as logical on an output of 1: surface units are device
    // pixels.
    const TSurfaceGeometry chosen = SurfaceGeometry({200, 375}, S(2), TCompositorScale::Whole(1), false);
    EXPECT_EQ(chosen.DeviceAt(21.5, 3.0), (TPoint{21, 3}));
}

// A fraction counts in 120ths, as the fractional scale protocol sends it, so 180 means 1.5.
TEST(CompositorScale, FollowsTheLargestOutputAndSnapsFractions) {
    // With no output known yet the scale is 1, never 0; the values 0 and -1 below end at 1 as
    // well.
    EXPECT_EQ(LargestOutputScale(std::vector<int>{}), 1);
    EXPECT_EQ(LargestOutputScale(std::vector<int>{1, 2}), 2);
    EXPECT_EQ(LargestOutputScale(std::vector<int>{3, 1, 2}), 3);
    EXPECT_EQ(LargestOutputScale(std::vector<int>{0, -1}), 1);
    struct TCase {
        TCompositorScale compositor;
        TDeviceScale expected;
        const char* name;
    };
    // The result stays within 1 and 8: 60/120 is a half and is raised to 1, 1200/120 is 10 and is
    // lowered to 8. In between, 1.25 and 1.5 are kept while 1.05 snaps to 1.
    const TCase cases[] = {
        {TCompositorScale::Whole(1), S(1), "1"},
        {TCompositorScale::Whole(2), S(2), "2"},
        {TCompositorScale::Whole(0), S(1), "0 counts as 1"},
        {TCompositorScale::Fraction(180), S(1.5), "180/120"},
        {TCompositorScale::Fraction(150), S(1.25), "150/120"},
        {TCompositorScale::Fraction(126), S(1), "126/120 snaps to 1"},
        {TCompositorScale::Fraction(60), S(1), "a half is drawn at 1"},
        {TCompositorScale::Fraction(1200), S(8), "10 is drawn at 8"},
    };
    for (const TCase& c : cases) EXPECT_EQ(FollowingScale(c.compositor), c.expected) << c.name;
    EXPECT_EQ(TCompositorScale::Fraction(240).WholeNumber(), 2);
    // 0 says that the scale is no whole number, as 1.5 here, so a caller has to test for it before
    // using the result as a factor.
    EXPECT_EQ(TCompositorScale::Fraction(180).WholeNumber(), 0);
}

TEST(WaylandMouseButton, TakesLeftMiddleAndRight) {
    EXPECT_EQ(WaylandMouseButton(BTN_LEFT), TMouseButton::mbLeft);
    EXPECT_EQ(WaylandMouseButton(BTN_MIDDLE), TMouseButton::mbMiddle);
    EXPECT_EQ(WaylandMouseButton(BTN_RIGHT), TMouseButton::mbRight);
    // Buttons without a counterpart give no value instead of being taken for one of the three.
    EXPECT_EQ(WaylandMouseButton(BTN_SIDE), std::nullopt);
    EXPECT_EQ(WaylandMouseButton(0), std::nullopt);
}

using std::chrono::milliseconds;

// Each case is a rate and delay, then a series of steps: a time and
// whether a repeat is due then.
TEST(KeyRepeat, RepeatsAfterTheDelayAtTheRate) {
    // Take uses up the repeat it reports, so the steps of a case depend on each other and their
    // times must not go backward.
    struct TStep {
        int at;
        bool due;
    };
    struct TCase {
        const char* name;
        int rate;
        int delay;
        std::vector<TStep> steps;
    };
    // A rate of 25 means 1000 / 25 = 40 ms between repeats: 600, 640, 680. A repeat taken at 105
    // instead of 100 leaves the next at 200, not 205. After a gap of more than an interval the
    // count starts afresh, so the one taken at 2000 is followed by 2040 and not by a burst. At a
    // rate of 2000 the interval would be half a millisecond, which whole milliseconds cannot hold,
    // so 1 ms is the least.
    const TCase cases[] = {
        {"the delay, then the rate", 25, 600, {{599, false}, {600, true}, {600, false}, {639, false}, {640, true}, {680, true}}},
        {"a busy program gets one repeat, not the ones it missed", 25, 600, {{600, true}, {2000, true}, {2000, false}, {2040, true}}},
        {"slightly late keeps the rhythm", 10, 100, {{105, true}, {200, true}, {300, true}}},
        {"a rate of 0 never repeats", 0, 100, {{100, false}, {10000, false}}},
        {"a rate above 1000 repeats every millisecond", 2000, 0, {{0, true}, {0, false}, {1, true}}},
    };
    for (const TCase& c : cases) {
        TKeyRepeat repeat;
        // The rate comes before the key, as a rate of 0 has to keep Start from arming a repeat.
        repeat.SetRate(c.rate, c.delay);
        repeat.Start(30, milliseconds(0));
        for (const TStep& step : c.steps) {
            EXPECT_EQ(repeat.Take(milliseconds(step.at)), step.due) << c.name << ", at " << step.at << " ms";
        }
    }
}

TEST(KeyRepeat, TheLastKeyPressedRepeatsUntilItGoesUp) {
    TKeyRepeat repeat;
    repeat.SetRate(25, 600);
    repeat.Start(30, milliseconds(0));
    repeat.Start(31, milliseconds(100));
    EXPECT_EQ(repeat.Key(), 31U);
    // The second key replaces the first and waits its own full delay from its own press: 100 + 600
    // = 700.
    EXPECT_EQ(repeat.Due(), milliseconds(700));
    repeat.Stop(30);  // the other key going up changes nothing
    EXPECT_EQ(repeat.Key(), 31U);
    repeat.Stop(31);
    EXPECT_EQ(repeat.Key(), std::nullopt);
    EXPECT_EQ(repeat.Due(), std::nullopt);
    // Long past the time that was due, a stopped key still gives nothing.
    EXPECT_FALSE(repeat.Take(milliseconds(5000)));
    // A compositor that turns repeat off stops the key that repeats.
    repeat.Start(32, milliseconds(0));
    repeat.SetRate(0, 600);
    EXPECT_EQ(repeat.Key(), std::nullopt);
}

TEST(WaylandDisplay, NamesTheSocketItLookedFor) {
    // display and runtime stand for WAYLAND_DISPLAY and XDG_RUNTIME_DIR, with null for unset.
    // exists is handed in, so the messages are checked without a socket on the disk.
    struct TCase {
        const char* display;
        const char* runtime;
        bool exists;
        const char* path;
        const char* reason;
    };
    // An unset display falls back to wayland-0, and a slash at the end of the runtime directory is
    // not doubled. An absolute display is the path itself and needs no runtime directory. Once the
    // socket exists, the message no longer blames the variables but asks about the compositor, and
    // names the fallback 'wayland-0' as if it had been given.
    const TCase cases[] = {
        {nullptr, nullptr, false, "",
         "Cannot connect to a Wayland display: WAYLAND_DISPLAY and XDG_RUNTIME_DIR are not set"},
        {nullptr, "/run/user/1000", false, "/run/user/1000/wayland-0",
         "Cannot connect to a Wayland display: WAYLAND_DISPLAY is not set and there is no /run/user/1000/wayland-0"},
        {"", "/run/user/1000/", false, "/run/user/1000/wayland-0",
         "Cannot connect to a Wayland display: WAYLAND_DISPLAY is not set and there is no /run/user/1000/wayland-0"},
        {"wayland-1", nullptr, false, "", "Cannot connect to the Wayland display 'wayland-1': XDG_RUNTIME_DIR is not set"},
        {"wayland-1", "/tmp/rt", false, "/tmp/rt/wayland-1",
         "Cannot connect to the Wayland display 'wayland-1': there is no /tmp/rt/wayland-1"},
        {"wayland-1", "/tmp/rt", true, "/tmp/rt/wayland-1",
         "Cannot connect to the Wayland display 'wayland-1' at /tmp/rt/wayland-1 (is the compositor running?)"},
        {"/tmp/sock", nullptr, true, "/tmp/sock",
         "Cannot connect to the Wayland display '/tmp/sock' at /tmp/sock (is the compositor running?)"},
        {nullptr, "/run/user/1000", true, "/run/user/1000/wayland-0",
         "Cannot connect to the Wayland display 'wayland-0' at /run/user/1000/wayland-0 (is the compositor running?)"},
    };
    for (const TCase& c : cases) {
        const std::string given = std::string(c.display != nullptr ? c.display : "(unset)") + " in " +
                                  (c.runtime != nullptr ? c.runtime : "(unset)");
        EXPECT_EQ(WaylandSocketPath(c.display, c.runtime), c.path) << given;
        EXPECT_EQ(NoWaylandDisplayReason(c.display, c.runtime, c.exists), c.reason) << given;
    }
}

// The object is written as interface@id, the way libwayland's own messages name it: interface
// xdg_surface with id 12 becomes xdg_surface@12.
TEST(WaylandProtocolError, NamesTheObjectTheCodeAndTheText) {
    EXPECT_EQ(WaylandProtocolErrorMessage("xdg_surface", 12, 3, "wrong configure serial"),
              "The Wayland compositor closed the connection after a protocol error: xdg_surface@12, error 3: "
              "wrong configure serial");
    // Code 0 is a valid protocol error and is printed like the others.
    EXPECT_EQ(WaylandProtocolErrorMessage("wl_display", 1, 0, ""),
              "The Wayland compositor closed the connection after a protocol error: wl_display@1, error 0");
    EXPECT_EQ(WaylandProtocolErrorMessage("", 7, 1, "x"),
              "The Wayland compositor closed the connection after a protocol error: an unknown object@7, error 1: x");
}

}  // namespace
}  // namespace pickchar
