/*
 * Holds the process's one backend and decides which it is. The holder starts with a headless
 * backend, so Backend() has something to return before any choice. ChooseBackend reads the
 * environment variable, tries the candidates in order and hands the first one created to
 * SetBackend, which marks the choice as made; later ChooseBackend calls then return at once.
 */
#include "platform/backend/Backend.h"

#include <errno.h>

#include <algorithm>
#include <cstdlib>

#include "platform/backend/DeviceScale.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/backend/wayland/WaylandBackend.h"
#include "platform/backend/x11/X11Backend.h"

namespace pickchar {

namespace {
// Chosen is kept apart from Backend because SetBackend(nullptr) settles the choice while the
// backend in use stays.
struct TChoice {
    std::unique_ptr<TBackend> Backend = std::make_unique<THeadlessBackend>();
    bool Chosen = false;
};
// The function-local static is built on first use, so even code running during static
// initialisation gets a valid backend.
TChoice& Current() {
    static TChoice choice;
    return choice;
}
}  // namespace

TBackend& Backend() { return *Current().Backend; }

void SetBackend(std::unique_ptr<TBackend> backend) {
    TChoice& current = Current();
    // Replacing the pointer destroys the previous backend, so references obtained from Backend()
    // before this no longer hold.
    if (backend != nullptr) current.Backend = std::move(backend);
    current.Chosen = true;
}

bool BackendChosen() { return Current().Chosen; }

std::optional<std::vector<TBackendKind>> BackendsToTry(const char* variable) {
    const std::string_view name = variable != nullptr ? variable : "";
    if (name.empty()) return std::vector{TBackendKind::Wayland, TBackendKind::X11};
    if (name == "wayland") return std::vector{TBackendKind::Wayland};
    if (name == "x11") return std::vector{TBackendKind::X11};
    if (name == "headless") return std::vector{TBackendKind::Headless};
    return std::nullopt;
}

void ChooseBackend(std::optional<TDeviceScale> scale) {
    if (BackendChosen()) return;
    const char* variable = std::getenv(BackendVariable);
    const auto kinds = BackendsToTry(variable);
    if (!kinds) {
        // variable is not null here, since a null or empty one yields the default list.
        throw EWindowSystemError(std::string(BackendVariable) + "='" + variable +
                                 "' names no backend: it can be wayland, x11 or headless");
    }
    std::string errors;
    for (const TBackendKind kind : *kinds) {
        std::string error;
        std::unique_ptr<TBackend> backend;
        switch (kind) {
            case TBackendKind::Wayland:
                backend = CreateWaylandBackend(error, scale);
                break;
            case TBackendKind::X11:
                backend = CreateX11Backend(error, scale);
                break;
            case TBackendKind::Headless:
                backend = std::make_unique<THeadlessBackend>(ChooseDeviceScale(scale, nullptr).Scale);
                break;
        }
        if (backend != nullptr) {
            SetBackend(std::move(backend));
            return;
        }
        errors += error + "\n";
    }
    // glibc's name of the program as it was started (./lights, say), so the
    // advice can be typed as it stands.
    const std::string program = program_invocation_name;
    // Only a failed wayland chosen by name gets here: the other lists contain X11, or headless,
    // which has already returned. So variable is not null.
    if (std::find(kinds->begin(), kinds->end(), TBackendKind::X11) == kinds->end()) {
        throw EWindowSystemError(errors + BackendVariable + "=" + variable +
                                 " tries no other backend. To run without a screen, start the program without it on "
                                 "a virtual X server: env -u " + BackendVariable + " xvfb-run -a " + program);
    }
    throw EWindowSystemError(errors + "To run without a screen, start the program on a virtual X server: xvfb-run -a " +
                             program);
}

int WindowDeviceSide(TDeviceScale scale, int logical) {
    // Raised to 1 before scaling, so a side of 0 counts as 1, and clamped again after, since
    // scaling can pass the upper limit.
    return std::clamp(scale.Edge(std::max(1, logical)), 1, MaxWindowSide);
}

TRect LimitWindowBounds(int left, int top, int width, int height, TDeviceScale scale) {
    // The largest logical values whose device pixels still fit.
    const int maxSide = scale.PixelAt(MaxWindowSide);
    const int maxPos = scale.PixelAt(MaxWindowPos);
    // A width of -5 becomes 0 here, not 1 as in WindowDeviceSide.
    return Bounds(std::clamp(left, -maxPos, maxPos), std::clamp(top, -maxPos, maxPos), std::clamp(width, 0, maxSide),
                  std::clamp(height, 0, maxSide));
}

}  // namespace pickchar
