// A form with two tab-stop controls on the X11 backend (probe_form.h).
// Once the window is mapped and holds the focus it prints "ready 0x<window
// id>".
//
//   x11_probe [--buffer FILE] [--size WIDTH HEIGHT]
//
// --buffer saves the form's back buffer as a PNG when it is ready, to be
// compared with a screenshot of the window. --size gives the form another
// client size, for windows larger than the screen or than X allows. Exit
// status: 0 when the window was closed, 2 without a display, 3 when the
// connection to the display is lost.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "x11_probe_support.h"

namespace {

using namespace pickchar;
using namespace pickchar::probe;

TProbeForm* ProbeForm = nullptr;

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--buffer") == 0 && i + 1 < argc) {
            ProbeOptions.BufferPath = argv[++i];
        } else if (std::strcmp(argv[i], "--size") == 0 && i + 2 < argc) {
            ProbeOptions.Width = std::atoi(argv[++i]);
            ProbeOptions.Height = std::atoi(argv[++i]);
        } else {
            std::fprintf(stderr, "usage: x11_probe [--buffer FILE] [--size WIDTH HEIGHT]\n");
            return 2;
        }
    }
    ProbeOptions.Caption = "x11 probe";
    ProbeOptions.OnReady = [](TCustomForm& form) { Say(WindowLine("ready", form)); };
    if (!StartOnX11("x11_probe")) return 2;
    Application->CreateForm(ProbeForm);
    Application->Run();
    return 0;
}
