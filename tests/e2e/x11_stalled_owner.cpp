// A clipboard owner that never answers: it takes the CLIPBOARD selection,
// prints "owner", and then reads and ignores every request until it is
// stopped, as a program that hangs while it owns the clipboard does.
//
//   x11_stalled_owner
//
// Exit status: 1 when it cannot open the display or take the selection.

#include <X11/Xlib.h>

#include <cstdio>

int main() {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "x11_stalled_owner: cannot open the X display (is DISPLAY set?)\n");
        return 1;
    }
    const Atom clipboard = XInternAtom(display, "CLIPBOARD", False);
    const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    XSetSelectionOwner(display, clipboard, window, CurrentTime);
    if (XGetSelectionOwner(display, clipboard) != window) {
        std::fprintf(stderr, "x11_stalled_owner: could not take the clipboard\n");
        return 1;
    }
    std::puts("owner");
    std::fflush(stdout);
    while (true) {
        XEvent event;
        XNextEvent(display, &event);
    }
}
