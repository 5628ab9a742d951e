/*
 * Implements the backend interface over one TWaylandConnection, to which most methods simply
 * forward. Open comes first: it looks for a socket, connects, and checks that the compositor has
 * what windows need before a backend object exists. Clipboard calls go on to the connection's
 * clipboard object, and PollEvents serves the wait sources as well as the display.
 */
#include "platform/backend/wayland/WaylandBackend.h"

#include <sys/stat.h>

#include <cstdlib>

#include "platform/backend/WaitSources.h"
#include "platform/backend/wayland/WaylandClipboard.h"
#include "platform/backend/wayland/WaylandConnection.h"
#include "platform/backend/wayland/WaylandTranslations.h"
#include "platform/backend/wayland/WaylandWindow.h"

namespace pickchar {

std::unique_ptr<TWaylandBackend> TWaylandBackend::Open(std::string& error, std::optional<TDeviceScale> scale) {
    const char* name = std::getenv("WAYLAND_DISPLAY");
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    // A socket handed over by the compositor that started the program.
    const char* handed = std::getenv("WAYLAND_SOCKET");
    const std::string path = WaylandSocketPath(name, runtime);
    struct stat status {};
    // Looked up before connecting so that the error can tell a missing socket from one that is
    // there but cannot be connected to.
    const bool exists = !path.empty() && stat(path.c_str(), &status) == 0;
    // A non-empty WAYLAND_SOCKET skips this exit, since libwayland then uses that descriptor and
    // needs no path.
    if (!exists && (handed == nullptr || *handed == '\0')) {
        error = NoWaylandDisplayReason(name, runtime, false);
        return nullptr;
    }
    // With no name given, libwayland reads the environment itself, WAYLAND_SOCKET ahead of
    // WAYLAND_DISPLAY.
    wl_display* display = wl_display_connect(nullptr);
    if (display == nullptr) {
        error = NoWaylandDisplayReason(name, runtime, exists);
        return nullptr;
    }
    auto connection = std::make_unique<TWaylandConnection>(display, scale);
    if (const std::string missing = connection->Missing(); !missing.empty()) {
        error = "The Wayland compositor offers no " + missing + ", which windows need";
        return nullptr;
    }
    // The constructor is private, so std::make_unique could not call it.
    return std::unique_ptr<TWaylandBackend>(new TWaylandBackend(std::move(connection)));
}

TWaylandBackend::TWaylandBackend(std::unique_ptr<TWaylandConnection> connection)
    : FConnection(std::move(connection)) {}

TWaylandBackend::~TWaylandBackend() = default;

std::unique_ptr<TNativeWindow> TWaylandBackend::CreateNativeWindow(const TNativeWindowParams& params,
                                                                   TWindowEvents& events) {
    return FConnection->CreateWindow(params, events);
}

bool TWaylandBackend::PollEvents() {
    // Sources first; their work does not count in the result, which speaks of the connection
    // alone.
    ServeWaitSources();
    return FConnection->DispatchPending();
}

bool TWaylandBackend::WaitEvents(std::optional<std::chrono::milliseconds> timeout) {
    return FConnection->Wait(timeout);
}

void TWaylandBackend::Beep() { FConnection->Beep(); }

std::chrono::milliseconds TWaylandBackend::Now() const {
    // The steady clock does not jump when the system time is set; its start is arbitrary, so only
    // differences between two readings mean something.
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch());
}

TSize TWaylandBackend::ScreenSize() const { return FConnection->ScreenSize(); }

TDeviceScale TWaylandBackend::Scale() const { return FConnection->Scale(); }

void TWaylandBackend::ReportError(std::string_view title, std::string_view text) {
    FConnection->ShowMessage(title, text);
}

void TWaylandBackend::Flush() { FConnection->Flush(); }

void TWaylandBackend::SetClipboardText(std::string text) { FConnection->Clipboard().SetText(std::move(text)); }

TClipboardRequest TWaylandBackend::RequestClipboardText(TClipboardAnswer answer) {
    return FConnection->Clipboard().Request(std::move(answer));
}

wl_display* TWaylandBackend::Display(const TBackend& backend) {
    const auto* wayland = dynamic_cast<const TWaylandBackend*>(&backend);
    return wayland != nullptr ? wayland->FConnection->Display() : nullptr;
}

std::unique_ptr<TBackend> CreateWaylandBackend(std::string& error, std::optional<TDeviceScale> scale) {
    return TWaylandBackend::Open(error, scale);
}

}  // namespace pickchar
