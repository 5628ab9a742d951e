/*
 * Carries the backend interface over to one TX11Connection, which Open builds around a newly
 * opened Display and the backend then owns. Windows, events, scale and messages go through that
 * connection, and copied text through its clipboard. Clipboard answers are only queued when asked
 * for, so a caller must keep calling PollEvents or WaitEvents to get them.
 */
#include "platform/backend/x11/X11Backend.h"

#include <cstdlib>

#include "platform/backend/WaitSources.h"
#include "platform/backend/x11/X11Clipboard.h"
#include "platform/backend/x11/X11Connection.h"
#include "platform/backend/x11/X11Window.h"

namespace pickchar {

static_assert(sizeof(unsigned long) == sizeof(Window), "the header passes X window ids as unsigned long");

std::unique_ptr<TX11Backend> TX11Backend::Open(std::string& error, std::optional<TDeviceScale> scale) {
    const char* name = std::getenv("DISPLAY");
    // An empty value counts as unset and gets the same message.
    if (name == nullptr || *name == '\0') {
        error = "Cannot open the X display: DISPLAY is not set (is an X server running?)";
        return nullptr;
    }
    Display* display = XOpenDisplay(name);
    if (display == nullptr) {
        error = std::string("Cannot open the X display '") + name + "' (is an X server running and DISPLAY set?)";
        return nullptr;
    }
    // The constructor is private, so std::make_unique could not call it.
    return std::unique_ptr<TX11Backend>(new TX11Backend(std::make_unique<TX11Connection>(display, scale)));
}

TX11Backend::TX11Backend(std::unique_ptr<TX11Connection> connection) : FConnection(std::move(connection)) {}

TX11Backend::~TX11Backend() = default;

std::unique_ptr<TNativeWindow> TX11Backend::CreateNativeWindow(const TNativeWindowParams& params,
                                                               TWindowEvents& events) {
    return FConnection->CreateWindow(params, events);
}

// The clipboard's answers run here, after the events, so only the loop
// ever runs them.
bool TX11Backend::PollEvents() {
    ServeWaitSources();
    const bool any = FConnection->DispatchPending();
    // Finish stands first because || stops at a true left side: the other way round, any
    // dispatched event would put off answers and expired transfers.
    return FConnection->Clipboard().Finish() || any;
}

bool TX11Backend::WaitEvents(std::optional<std::chrono::milliseconds> timeout) {
    const bool connected = FConnection->Wait(timeout);
    // Runs even when the wait reports a lost connection; the result tells only of the connection,
    // not of answers given.
    FConnection->Clipboard().Finish();
    return connected;
}

void TX11Backend::Beep() {
    XBell(FConnection->Dpy(), 0);
    // Xlib buffers requests, so without the flush the bell could sound late.
    XFlush(FConnection->Dpy());
}

std::chrono::milliseconds TX11Backend::Now() const {
    // A steady clock, so changes to the wall clock cannot make time jump.
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch());
}

TSize TX11Backend::ScreenSize() const { return FConnection->ScreenSize(); }

TDeviceScale TX11Backend::Scale() const { return FConnection->Scale(); }

void TX11Backend::ReportError(std::string_view title, std::string_view text) {
    FConnection->ShowMessage(title, text);
}

void TX11Backend::Flush() { FConnection->Flush(); }

void TX11Backend::SetClipboardText(std::string text) { FConnection->Clipboard().SetText(std::move(text)); }

// Even the program's own text is queued, so `answer` does not run inside this call.
TClipboardRequest TX11Backend::RequestClipboardText(TClipboardAnswer answer) {
    return FConnection->Clipboard().Request(std::move(answer));
}

unsigned long TX11Backend::WindowId(const TNativeWindow& window) {
    // The cast gives null for another backend's window.
    const auto* x11 = dynamic_cast<const TX11Window*>(&window);
    return x11 != nullptr ? x11->Id() : 0;
}

std::unique_ptr<TBackend> CreateX11Backend(std::string& error, std::optional<TDeviceScale> scale) {
    return TX11Backend::Open(error, scale);
}

}  // namespace pickchar
