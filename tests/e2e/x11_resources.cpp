// Writes the root window's RESOURCE_MANAGER property as a desktop does when
// the screen's density changes, faster and larger than xrdb can:
//
//   x11_resources [--every MICROSECONDS] [--pad BYTES] set DPI...
//       sets the property to "Xft.dpi:\tDPI\n" for each DPI in turn, after
//       BYTES of other resources, MICROSECONDS apart (default 0)
//   x11_resources touch STOPFILE
//       appends nothing to the property again and again, each a notice to
//       every client that watches it, until STOPFILE exists; then prints
//       "touched N" (at most 10 minutes)
//
// Exit status: 0 done, 1 no display, 2 bad arguments.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

int Usage() {
    std::fprintf(stderr, "usage: x11_resources [--every MICROSECONDS] [--pad BYTES] set DPI...\n"
                         "       x11_resources touch STOPFILE\n");
    return 2;
}

bool Number(const char* text, long& value) {
    char* end = nullptr;
    value = std::strtol(text, &end, 10);
    return end != text && *end == '\0' && value >= 0;
}

void Write(Display* display, const std::string& text, int mode) {
    XChangeProperty(display, XDefaultRootWindow(display), XA_RESOURCE_MANAGER, XA_STRING, 8, mode,
                    reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
}

}  // namespace

int main(int argc, char** argv) {
    long every = 0;
    long pad = 0;
    int i = 1;
    for (; i + 1 < argc && std::strncmp(argv[i], "--", 2) == 0; i += 2) {
        long* value = std::strcmp(argv[i], "--every") == 0 ? &every : std::strcmp(argv[i], "--pad") == 0 ? &pad : nullptr;
        if (value == nullptr || !Number(argv[i + 1], *value)) return Usage();
    }
    if (i >= argc) return Usage();
    const std::string command = argv[i++];
    if ((command != "set" && command != "touch") || i >= argc || (command == "touch" && i + 1 != argc)) return Usage();
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "x11_resources: cannot open the X display (is DISPLAY set?)\n");
        return 1;
    }
    if (command == "set") {
        std::string filler;
        while (static_cast<long>(filler.size()) < pad) filler += "pickchar.test.padding:\tyes\n";
        for (; i < argc; ++i) {
            Write(display, filler + "Xft.dpi:\t" + argv[i] + "\n", PropModeReplace);
            XSync(display, False);
            if (every > 0) usleep(static_cast<useconds_t>(every));
        }
    } else {
        const char* stop = argv[i];
        const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(10);
        long touched = 0;
        struct stat st {};
        while (::stat(stop, &st) != 0 && std::chrono::steady_clock::now() < until) {
            for (int n = 0; n < 100; ++n) Write(display, std::string(), PropModeAppend);
            touched += 100;
            XSync(display, False);
        }
        std::printf("touched %ld\n", touched);
    }
    XCloseDisplay(display);
    return 0;
}
