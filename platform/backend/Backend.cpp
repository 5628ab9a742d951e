#include "platform/backend/Backend.h"

#include <errno.h>

#include <algorithm>

#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/backend/x11/X11Backend.h"

namespace pickchar {

namespace {
struct TChoice {
    std::unique_ptr<TBackend> Backend = std::make_unique<THeadlessBackend>();
    bool Chosen = false;
};
TChoice& Current() {
    static TChoice choice;
    return choice;
}
}  // namespace

TBackend& Backend() { return *Current().Backend; }

void SetBackend(std::unique_ptr<TBackend> backend) {
    TChoice& current = Current();
    if (backend != nullptr) current.Backend = std::move(backend);
    current.Chosen = true;
}

bool BackendChosen() { return Current().Chosen; }

void ChooseBackend(std::optional<TDeviceScale> scale) {
    if (BackendChosen()) return;
    std::string error;
    std::unique_ptr<TBackend> x11 = CreateX11Backend(error, scale);
    if (x11 == nullptr) {
        // glibc's name of the program, as it was started.
        const std::string program = program_invocation_short_name;
        throw EWindowSystemError(error + "\nTo run without a screen, start the program on a virtual X server: xvfb-run -a " +
                                 program);
    }
    SetBackend(std::move(x11));
}

int WindowDeviceSide(TDeviceScale scale, int logical) {
    return std::clamp(scale.Edge(std::max(1, logical)), 1, MaxWindowSide);
}

TRect LimitWindowBounds(int left, int top, int width, int height, TDeviceScale scale) {
    // The largest logical values whose device pixels still fit.
    const int maxSide = scale.PixelAt(MaxWindowSide);
    const int maxPos = scale.PixelAt(MaxWindowPos);
    return Bounds(std::clamp(left, -maxPos, maxPos), std::clamp(top, -maxPos, maxPos), std::clamp(width, 0, maxSide),
                  std::clamp(height, 0, maxSide));
}

}  // namespace pickchar
