#pragma once
// Traps the errors of the requests made on one display while it lives,
// which another client's window that is gone causes (a requestor of the
// clipboard, an input method server that ended), so they are neither
// reported nor fatal; errors of earlier requests, and of other displays,
// reach the connection's handler as before. Xlib has one error handler per
// process, so traps nest, the newest inside.

#include "platform/backend/x11/X11Headers.h"

namespace pickchar {

class TX11ErrorTrap {
public:
    explicit TX11ErrorTrap(Display* display)
        : FDisplay(display), FFirst(NextRequest(display)), FOuter(Current), FPrevious(XSetErrorHandler(Handle)) {
        Current = this;
    }
    ~TX11ErrorTrap() {
        if (NextRequest(FDisplay) != FSyncedAt) XSync(FDisplay, False);
        XSetErrorHandler(FPrevious);
        Current = FOuter;
    }
    TX11ErrorTrap(const TX11ErrorTrap&) = delete;
    TX11ErrorTrap& operator=(const TX11ErrorTrap&) = delete;

    // Waits until the server has handled the requests so far; whether any
    // of them failed.
    bool Failed() {
        XSync(FDisplay, False);
        FSyncedAt = NextRequest(FDisplay);
        return FFailed;
    }

private:
    // The innermost trap whose requests include the failed one takes the
    // error; one from before every trap goes to the handler they replaced.
    static int Handle(Display* display, XErrorEvent* error) {
        for (TX11ErrorTrap* trap = Current; trap != nullptr; trap = trap->FOuter) {
            if (display == trap->FDisplay && error->serial >= trap->FFirst) {
                trap->FFailed = true;
                return 0;
            }
            if (trap->FOuter == nullptr) return trap->FPrevious != nullptr ? trap->FPrevious(display, error) : 0;
        }
        return 0;
    }

    static inline TX11ErrorTrap* Current = nullptr;
    Display* FDisplay;
    unsigned long FFirst;
    unsigned long FSyncedAt = 0;
    TX11ErrorTrap* FOuter;
    XErrorHandler FPrevious;
    bool FFailed = false;
};

}  // namespace pickchar
