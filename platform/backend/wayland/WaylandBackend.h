#pragma once
// The Wayland backend: windows on the Wayland compositor the desktop runs,
// drawn into shared-memory buffers at the scale of the outputs they are on,
// with the seat's keyboard and pointer. The header stays free of Wayland's,
// so a program that includes it needs none of them.

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/Export.h"
#include "platform/backend/Backend.h"

struct wl_display;

namespace pickchar {

class TWaylandConnection;

class PICKCHAR_API TWaylandBackend : public TBackend {
public:
    // Connects to the display that WAYLAND_DISPLAY names (wayland-0 in
    // XDG_RUNTIME_DIR when unset); null, with the reason in `error`, when
    // there is none, it cannot be reached, or the compositor lacks what the
    // backend needs. From then on a lost connection ends the program with
    // status 3. The windows' device scale is `scale` when given, else
    // PICKCHAR_SCALE's, else the compositor's for the outputs each is on.
    static std::unique_ptr<TWaylandBackend> Open(std::string& error,
                                                 std::optional<TDeviceScale> scale = std::nullopt);
    ~TWaylandBackend() override;
    TWaylandBackend(const TWaylandBackend&) = delete;
    TWaylandBackend& operator=(const TWaylandBackend&) = delete;

    std::string_view Name() const override { return "wayland"; }
    std::unique_ptr<TNativeWindow> CreateNativeWindow(const TNativeWindowParams& params,
                                                      TWindowEvents& events) override;
    bool PollEvents() override;
    bool WaitEvents(std::optional<std::chrono::milliseconds> timeout) override;
    void Beep() override;
    std::chrono::milliseconds Now() const override;
    TSize ScreenSize() const override;
    TDeviceScale Scale() const override;
    // A second toplevel with the text, closed by a click, a key or its close
    // button; it does not hold up the loop.
    void ReportError(std::string_view title, std::string_view text) override;
    // Also waits, for up to two seconds, until every shown window has been
    // configured and has committed what it presented.
    void Flush() override;
    // The seat's selection (wl_data_device_manager), as CLIPBOARD on X11.
    void SetClipboardText(std::string text) override;
    TClipboardRequest RequestClipboardText(TClipboardAnswer answer) override;
    // The compositor places windows: a form's Left and Top stay what the
    // form says, and screen positions are not known.
    bool KnowsWindowPositions() const override { return false; }

    // The connection of a Wayland backend, null for any other backend; for
    // tools that speak Wayland beside the layer.
    static wl_display* Display(const TBackend& backend);

private:
    explicit TWaylandBackend(std::unique_ptr<TWaylandConnection> connection);
    std::unique_ptr<TWaylandConnection> FConnection;
};

// The factory the program calls; the same as TWaylandBackend::Open.
PICKCHAR_API std::unique_ptr<TBackend> CreateWaylandBackend(std::string& error,
                                                        std::optional<TDeviceScale> scale = std::nullopt);

}  // namespace pickchar
