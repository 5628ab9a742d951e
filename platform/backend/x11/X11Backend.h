#pragma once
// The X11 backend: top-level windows on an X display through Xlib, each
// showing its back buffer through cairo-xlib, with the keyboard, the mouse,
// the focus, the bell and the CLIPBOARD selection of the X server. The header stays free of Xlib, so
// that its macros (FocusIn, KeyPress, None, ...) never meet the layer's
// names; X types appear here as the integers they are.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/Export.h"
#include "platform/backend/Backend.h"
#include "platform/backend/x11/X11Translations.h"

namespace pickchar {

class TX11Connection;

class PICKCHAR_API TX11Backend : public TBackend {
public:
    // Connects to the display named by $DISPLAY; null, with the reason in
    // `error`, when there is none or it cannot be opened. From then on a
    // lost connection ends the program with status 3. The windows' device
    // scale is `scale` when given, else PICKCHAR_SCALE's, else the
    // display's Xft.dpi / 96, else 1.
    static std::unique_ptr<TX11Backend> Open(std::string& error, std::optional<TDeviceScale> scale = std::nullopt);
    ~TX11Backend() override;
    TX11Backend(const TX11Backend&) = delete;
    TX11Backend& operator=(const TX11Backend&) = delete;

    std::string_view Name() const override { return "x11"; }
    std::unique_ptr<TNativeWindow> CreateNativeWindow(const TNativeWindowParams& params,
                                                      TWindowEvents& events) override;
    bool PollEvents() override;
    bool WaitEvents(std::optional<std::chrono::milliseconds> timeout) override;
    void Beep() override;
    std::chrono::milliseconds Now() const override;
    TSize ScreenSize() const override;
    TDeviceScale Scale() const override;
    // A small window with the text, closed by a click, a key or its close
    // button; it does not hold up the loop.
    void ReportError(std::string_view title, std::string_view text) override;
    // Also waits, for up to two seconds, for shown windows whose map the
    // server has not reported yet, so what they presented reaches it.
    void Flush() override;
    // The CLIPBOARD selection (X11Clipboard.h).
    void SetClipboardText(std::string text) override;
    TClipboardRequest RequestClipboardText(TClipboardAnswer answer) override;

    // The X window id of a native window made by this backend, 0 for any
    // other native window; for tools that drive the window from outside.
    static unsigned long WindowId(const TNativeWindow& window);

private:
    explicit TX11Backend(std::unique_ptr<TX11Connection> connection);
    std::unique_ptr<TX11Connection> FConnection;
};

// The factory the program calls; the same as TX11Backend::Open.
PICKCHAR_API std::unique_ptr<TBackend> CreateX11Backend(std::string& error,
                                                    std::optional<TDeviceScale> scale = std::nullopt);

}  // namespace pickchar
