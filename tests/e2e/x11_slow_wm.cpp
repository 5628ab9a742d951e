// A window manager that is slow to answer: it maps windows at once but
// carries out each resize or move a client asks for only DELAY milliseconds
// later, in the order asked, as a busy manager does.
//
//   x11_slow_wm DELAY
//
// Prints "managing" once it holds the screen; runs until killed. Exit
// status: 1 no display or another manager runs, 2 bad arguments.

#include <X11/Xlib.h>
#include <poll.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>

namespace {

bool Refused = false;

int OnXError(Display*, XErrorEvent* error) {
    // A window gone before its turn is nothing to a manager.
    if (error->error_code == BadAccess) Refused = true;
    return 0;
}

struct TPending {
    std::chrono::steady_clock::time_point Due;
    Window Id;
    unsigned Mask;
    XWindowChanges Changes;
};

}  // namespace

int main(int argc, char** argv) {
    char* end = nullptr;
    const long delay = argc == 2 ? std::strtol(argv[1], &end, 10) : -1;
    if (argc != 2 || end == argv[1] || *end != '\0' || delay < 0) {
        std::fprintf(stderr, "usage: x11_slow_wm DELAY\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "x11_slow_wm: cannot open the X display (is DISPLAY set?)\n");
        return 1;
    }
    XSetErrorHandler(OnXError);
    XSelectInput(display, XDefaultRootWindow(display), SubstructureRedirectMask);
    XSync(display, False);
    if (Refused) {
        std::fprintf(stderr, "x11_slow_wm: another window manager runs\n");
        return 1;
    }
    std::printf("managing\n");
    std::fflush(stdout);
    std::deque<TPending> pending;
    for (;;) {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == MapRequest) {
                XMapWindow(display, event.xmaprequest.window);
            } else if (event.type == ConfigureRequest) {
                const XConfigureRequestEvent& r = event.xconfigurerequest;
                XWindowChanges changes{};
                changes.x = r.x;
                changes.y = r.y;
                changes.width = r.width;
                changes.height = r.height;
                changes.border_width = r.border_width;
                changes.sibling = r.above;
                changes.stack_mode = r.detail;
                pending.push_back(TPending{std::chrono::steady_clock::now() + std::chrono::milliseconds(delay),
                                           r.window, static_cast<unsigned>(r.value_mask), changes});
            }
        }
        const auto now = std::chrono::steady_clock::now();
        while (!pending.empty() && pending.front().Due <= now) {
            TPending& p = pending.front();
            XConfigureWindow(display, p.Id, p.Mask, &p.Changes);
            pending.pop_front();
        }
        XFlush(display);
        int wait = -1;
        if (!pending.empty()) {
            wait = static_cast<int>(
                std::chrono::duration_cast<std::chrono::milliseconds>(pending.front().Due - now).count()) + 1;
        }
        pollfd fd{XConnectionNumber(display), POLLIN, 0};
        if (poll(&fd, 1, wait) < 0) return 1;
    }
}
