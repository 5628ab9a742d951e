// Which backends a program that chose none tries, by PICKCHAR_BACKEND.

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "platform/backend/Backend.h"

namespace pickchar {
namespace {

// Names match whole and by case: "x11" gives {X11}, while "X11" and "wayland,x11" give no list at
// all.
TEST(BackendsToTry, WaylandThenX11UnlessTheVariableNamesOne) {
    using K = TBackendKind;
    struct TCase {
        const char* variable;
        // nullopt means the value is refused, which differs from a null or empty variable, where
        // both defaults are expected.
        std::optional<std::vector<K>> expected;
    };
    const TCase cases[] = {
        {nullptr, std::vector{K::Wayland, K::X11}},
        {"", std::vector{K::Wayland, K::X11}},
        {"wayland", std::vector{K::Wayland}},
        {"x11", std::vector{K::X11}},
        {"headless", std::vector{K::Headless}},
        {"X11", std::nullopt},
        {"gtk", std::nullopt},
        {"wayland,x11", std::nullopt},
    };
    for (const TCase& c : cases) {
        // Comparing whole vectors checks order too, so X11 before Wayland would fail.
        EXPECT_EQ(BackendsToTry(c.variable), c.expected) << (c.variable != nullptr ? c.variable : "(unset)");
    }
}

}  // namespace
}  // namespace pickchar
