// Asks a window to close as a window manager's close button does: sends it
// WM_PROTOCOLS / WM_DELETE_WINDOW. (xdotool's windowclose destroys the
// window instead, which kills its client.)
//
//   x11_close WINDOW_ID        (decimal or 0x-prefixed hexadecimal)
//
// Exit status: 0 sent, 1 no such window or no display, 2 bad arguments.

#include <X11/Xlib.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace {

bool Failed = false;

int OnXError(Display*, XErrorEvent*) {
    Failed = true;
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: x11_close WINDOW_ID\n");
        return 2;
    }
    errno = 0;
    char* end = nullptr;
    const unsigned long id = std::strtoul(argv[1], &end, 0);
    if (errno != 0 || end == argv[1] || *end != '\0' || id == 0) {
        std::fprintf(stderr, "x11_close: '%s' is not a window id\n", argv[1]);
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "x11_close: cannot open the X display (is DISPLAY set?)\n");
        return 1;
    }
    XSetErrorHandler(OnXError);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = id;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, id, False, NoEventMask, &event);
    XSync(display, False);
    XCloseDisplay(display);
    if (Failed) {
        std::fprintf(stderr, "x11_close: there is no window 0x%lx\n", id);
        return 1;
    }
    return 0;
}
