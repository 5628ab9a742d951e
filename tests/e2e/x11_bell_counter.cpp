// Listens for the bell of every client of the display and prints "bell"
// for each, flushed at once. The first line, "listening", says that no
// bell rung from then on is missed.
//
//   x11_bell_counter
//
// Ends quietly with status 0 when the display goes away; 1 when it has no
// XKB extension or cannot be opened.

#include <X11/XKBlib.h>

#include <cstdio>
#include <cstdlib>

namespace {

int OnIOError(Display*) {
    std::fflush(stdout);
    std::_Exit(0);
}

}  // namespace

int main() {
    int eventBase = 0;
    int errorBase = 0;
    int major = XkbMajorVersion;
    int minor = XkbMinorVersion;
    int reason = 0;
    Display* display = XkbOpenDisplay(nullptr, &eventBase, &errorBase, &major, &minor, &reason);
    if (display == nullptr) {
        std::fprintf(stderr, "x11_bell_counter: cannot open the X display with XKB (reason %d; is DISPLAY set?)\n",
                     reason);
        return 1;
    }
    XSetIOErrorHandler(OnIOError);
    XkbSelectEvents(display, XkbUseCoreKbd, XkbBellNotifyMask, XkbBellNotifyMask);
    XSync(display, False);
    std::puts("listening");
    std::fflush(stdout);
    while (true) {
        XkbEvent event;
        XNextEvent(display, &event.core);
        if (event.type == eventBase && event.any.xkb_type == XkbBellNotify) {
            std::puts("bell");
            std::fflush(stdout);
        }
    }
}
