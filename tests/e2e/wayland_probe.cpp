// The probe form (probe_form.h) on the Wayland backend. Once the window is
// shown and active it prints "ready".
//
//   wayland_probe [--buffer FILE] [--protocol-error]
//
// --buffer saves the form's back buffer as a PNG when it is ready, to be
// compared with a picture of the window. --protocol-error then makes a
// request the compositor refuses (a global that does not exist), on the
// backend's own connection, as a fault of the program would. Exit status:
// 0 when the window was closed, 2 without a Wayland display, 3 when the
// connection to the compositor is lost or refused.

#include <wayland-client.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/backend/wayland/WaylandBackend.h"
#include "probe_form.h"

namespace {

using namespace pickchar;
using namespace pickchar::probe;

TProbeForm* ProbeForm = nullptr;

// No global has this name: binding it is a protocol error.
constexpr std::uint32_t NoSuchGlobal = 0x7fffffff;

}  // namespace

int main(int argc, char** argv) {
    bool protocolError = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--buffer") == 0 && i + 1 < argc) {
            ProbeOptions.BufferPath = argv[++i];
        } else if (std::strcmp(argv[i], "--protocol-error") == 0) {
            protocolError = true;
        } else {
            std::fprintf(stderr, "usage: wayland_probe [--buffer FILE] [--protocol-error]\n");
            return 2;
        }
    }
    ProbeOptions.Caption = "wayland probe";
    ProbeOptions.OnReady = [protocolError](TCustomForm&) {
        Say("ready");
        if (!protocolError) return;
        wl_display* display = TWaylandBackend::Display(Backend());
        wl_registry_bind(wl_display_get_registry(display), NoSuchGlobal, &wl_output_interface, 1);
    };
    try {
        Application->Initialize();
    } catch (const EWindowSystemError& e) {
        std::fprintf(stderr, "wayland_probe: %s\n", e.Message().c_str());
        return 2;
    }
    if (TWaylandBackend::Display(Backend()) == nullptr) {
        std::fprintf(stderr, "wayland_probe: the backend is %s, not wayland\n", std::string(Backend().Name()).c_str());
        return 2;
    }
    Application->SetTitle("wayland_probe");
    Application->CreateForm(ProbeForm);
    Application->Run();
    return 0;
}
