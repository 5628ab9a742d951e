// A clipboard owner that never answers: it takes the CLIPBOARD selection,
// prints "owner", and then reads and ignores every request until it is
// stopped, as a program that hangs while it owns the clipboard does.
// With --retake it answers each request late, the way a program that
// copies again meanwhile does: 50 ms later it takes the clipboard again
// (so the server's time of that is later than the request's) and then
// refuses the request.
//
//   x11_stalled_owner [--retake]
//
// Exit status: 1 when it cannot open the display or take the selection,
// 2 with bad arguments.

#include <X11/Xlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    const bool retake = argc == 2 && std::strcmp(argv[1], "--retake") == 0;
    if (argc > 2 || (argc == 2 && !retake)) {
        std::fprintf(stderr, "usage: x11_stalled_owner [--retake]\n");
        return 2;
    }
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
        if (!retake || event.type != SelectionRequest) continue;
        usleep(50 * 1000);
        XSetSelectionOwner(display, clipboard, window, CurrentTime);
        const XSelectionRequestEvent& request = event.xselectionrequest;
        XEvent refusal{};
        refusal.xselection.type = SelectionNotify;
        refusal.xselection.requestor = request.requestor;
        refusal.xselection.selection = request.selection;
        refusal.xselection.target = request.target;
        refusal.xselection.property = None;
        refusal.xselection.time = request.time;
        XSendEvent(display, request.requestor, False, NoEventMask, &refusal);
        XFlush(display);
    }
}
