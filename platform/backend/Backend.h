#pragma once
// The one small interface to a window system. A backend makes top-level
// native windows, turns the window system's input into the calls of
// TWindowEvents, shows what the forms painted, rings the bell and keeps
// the program's side of the clipboard. Three implementations: headless
// (image surfaces, input injected by code), Wayland and X11. The headless
// one is in use until a backend is chosen, so measuring and painting work
// before that; a program chooses with SetBackend, or
// Application->Initialize() chooses for it: Wayland where a compositor
// answers, else X11.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/backend/Clipboard.h"
#include "platform/core/Export.h"
#include "platform/graphics/Graphics.h"
#include "platform/core/Messages.h"
#include "platform/core/SysUtils.h"
#include "platform/backend/KeyStroke.h"
#include "platform/graphics/Surface.h"

namespace pickchar {

// A key event as the window system reported it, not yet translated. The
// form takes it from the input queue in turn, after the messages posted
// before it (a focus move of the Tab before it included), and only then
// asks the native window that reported it what it means
// (TNativeWindow::TranslateKey); so whether it goes through the input
// method follows the control that has the focus at that moment. What it
// holds is the backend's own.
class PICKCHAR_API TNativeKey {
public:
    virtual ~TNativeKey() = default;
    // The key as assistive technology hears it; nothing for what no key of
    // the user's made (text an input method commits, a key it hands back).
    virtual std::optional<TKeyStroke> Stroke() const { return std::nullopt; }
};

// What a key event means once translated.
struct PICKCHAR_API TKeyTranslation {
    enum class TKind : std::uint8_t {
        None,    // nothing for the form: the input method took the key
        Down,    // a key went down (or repeats)
        Up,
        Commit,  // text the input method committed, typed by no key of its own
    };
    TKind Kind = TKind::None;
    TWord Key = 0;
    TShiftState Shift;
    // What a key down types, or the text committed (UTF-8); empty for keys
    // that type nothing. Control+letter types the control characters 1 to 26.
    std::string Chars;
};

// What a native window reports; the form behind the window implements it.
// Positions are in the window's client coordinates, in logical pixels (1/96
// inch) like everything above the backends; only a backend knows device
// pixels.
class PICKCHAR_API TWindowEvents {
public:
    virtual ~TWindowEvents() = default;
    // A key event, in the order the window system reported it; the window
    // translates it when asked.
    virtual void Key(std::shared_ptr<const TNativeKey> key) = 0;
    // `doubleClick`: the second press of a double click.
    virtual void MouseDown(TMouseButton button, TShiftState shift, TPoint p, bool doubleClick) = 0;
    virtual void MouseUp(TMouseButton button, TShiftState shift, TPoint p) = 0;
    virtual void MouseMove(TShiftState shift, TPoint p) = 0;
    virtual void MouseLeave() = 0;
    virtual void FocusIn() = 0;
    // Losing the focus also cancels a mouse mode in progress.
    virtual void FocusOut() = 0;
    // The user asked to close the window (the window manager's close).
    virtual void CloseRequested() = 0;
    // A part of the window must be shown again (from the back buffer).
    virtual void Exposed(const TRect& rect) = 0;
    // The window system resized the client area (logical pixels, rounded
    // up, so the form paints every device pixel).
    virtual void Resized(int width, int height) = 0;
    // The window's device scale changed (the display's density did): the
    // logical geometry is the same, the back buffer was resized to the new
    // device size, and all of it must be painted again.
    virtual void ScaleChanged() = 0;
    // What the input method composes changed: the text it shows before it
    // commits, empty once it committed or dropped it. Reported in the order
    // of the keys that caused it, before the commit they cause.
    virtual void CompositionChanged(const TComposition& /*composition*/) {}
};

struct PICKCHAR_API TNativeWindowParams {
    std::string Title;
    TRect Bounds;          // outer position on the screen and client size, logical
    bool Popup = false;    // a hint window: no decorations, never focused
};

// Native windows lie within what every backend can make: X keeps window
// positions and sizes in 16 bits, and a back buffer is a surface. Both are
// device pixels.
constexpr int MaxWindowSide = TSurface::MaxSide;
constexpr int MaxWindowPos = 32767;

// The device pixels of a window's logical client side: at least one, and
// within MaxWindowSide whatever the scale (the layer limits its bounds at
// the scale they were set at, and a later scale could take them past it).
PICKCHAR_API int WindowDeviceSide(TDeviceScale scale, int logical);

// The logical bounds of a window asked for at (left, top) with a client
// area of width x height, at the given device scale: the position and the
// size brought into the limits above, a negative size made 0; a side
// narrower than asked was too large.
PICKCHAR_API TRect LimitWindowBounds(int left, int top, int width, int height, TDeviceScale scale);

// One top-level window with a back buffer the size of its client area.
// Bounds and rectangles are logical; the back buffer holds the client area
// in device pixels, Scale() times as many each way, and carries that scale
// for the canvas that draws on it.
class PICKCHAR_API TNativeWindow {
public:
    virtual ~TNativeWindow() = default;
    // Device pixels per logical pixel; ScaleChanged tells when it changes.
    virtual TDeviceScale Scale() const = 0;
    virtual void SetTitle(const std::string& title) = 0;
    virtual void SetBounds(const TRect& bounds) = 0;
    virtual void Show() = 0;
    virtual void Hide() = 0;
    virtual bool IsShown() const = 0;
    // Asks the window system to give this window the keyboard focus;
    // FocusIn follows when it does.
    virtual void RequestFocus() = 0;
    // The image the form paints into.
    virtual TSurface& BackBuffer() = 0;
    // Shows the given part (logical) of the back buffer on the screen.
    virtual void Present(const TRect& rect) = 0;
    // Translates a key this window reported, once, when the form takes it.
    // Keys go through the input method only while it is enabled; text it
    // commits later arrives as further keys of kind Commit.
    virtual TKeyTranslation TranslateKey(const TNativeKey& key) = 0;
    // Whether keys go through the input method: only while a control that
    // takes text has the focus of the active window, and its input-method
    // mode is not imDisable. Switching it on or off leaves the input
    // method's own state (its mode, say hiragana) as the user left it.
    virtual void SetInputMethodEnabled(bool enabled) = 0;
    // Ends the composition in progress, if any, and returns the text it held
    // (UTF-8), so that nothing stays composed for a control that is losing
    // the focus.
    virtual std::string EndComposition() = 0;
    // Where the caret of the control that takes text lies (logical client
    // coordinates), so that the input method shows its candidates, or its
    // own window of what it composes, beside it. A window whose input
    // method draws nothing of its own ignores it.
    virtual void SetCompositionSpot(const TRect& /*caret*/) {}
};

class PICKCHAR_API TBackend {
public:
    virtual ~TBackend() = default;
    virtual std::string_view Name() const = 0;
    virtual std::unique_ptr<TNativeWindow> CreateNativeWindow(const TNativeWindowParams& params,
                                                              TWindowEvents& events) = 0;
    // Delivers pending window-system events through TWindowEvents without
    // waiting; returns whether there were any.
    virtual bool PollEvents() = 0;
    // Waits until an event arrives or `timeout` passes (forever without
    // one), then delivers what is pending. Returns false when the
    // connection to the window system is lost.
    virtual bool WaitEvents(std::optional<std::chrono::milliseconds> timeout) = 0;
    // The system's default beep.
    virtual void Beep() = 0;
    // Monotonic time, for double clicks and the hint pause.
    virtual std::chrono::milliseconds Now() const = 0;
    // Logical pixels.
    virtual TSize ScreenSize() const = 0;
    // The device scale the next window gets.
    virtual TDeviceScale Scale() const { return {}; }
    // Shows an error to the user beside the report on standard error (on
    // a display: a small message window); headless does nothing.
    virtual void ReportError(std::string_view /*title*/, std::string_view /*text*/) {}
    // Sends what is buffered to the window system and waits until it has
    // been handled.
    virtual void Flush() {}
    // Whether input can arrive by itself while the program waits; the
    // headless backend has none, so a loop that waits for it would wait
    // forever.
    virtual bool HasInputSource() const { return true; }
    // Whether windows are where their bounds say on the screen. On Wayland
    // the compositor places them and tells no client where: positions are
    // then relative to each window.
    virtual bool KnowsWindowPositions() const { return true; }

    // The window system's clipboard, text only (UTF-8). Copying makes the
    // program the clipboard's owner: it answers other programs with the
    // text until one of them copies or the program ends, whichever of its
    // windows copied, so closing that window keeps the text there.
    virtual void SetClipboardText(std::string text) = 0;
    // Asks for the clipboard's text without waiting for it (the edit box's
    // paste). The answer (Clipboard.h) runs from the loop, in a later
    // PollEvents or WaitEvents, never inside this call; it runs once, and
    // only while the returned request is held, so a control keeps the
    // request as a member and checks in the answer whether it still has
    // the focus. An exception it raises leaves PollEvents or WaitEvents, so
    // a control runs its answer as it runs a message handler. A request
    // still under way when the backend goes is never answered.
    [[nodiscard]] virtual TClipboardRequest RequestClipboardText(TClipboardAnswer answer) = 0;
};

// No window system can be had: the display cannot be opened.
class PICKCHAR_API EWindowSystemError : public Exception {
public:
    using Exception::Exception;
};

// The backend in use; the headless one until another is chosen.
PICKCHAR_API TBackend& Backend();
// Chooses the backend; the one place where that happens. Windows of the
// previous backend must be gone. A null backend keeps the one in use (the
// headless one at first) as the program's choice.
PICKCHAR_API void SetBackend(std::unique_ptr<TBackend> backend);
// Whether the program has chosen a backend with SetBackend.
PICKCHAR_API bool BackendChosen();

// The environment variable that names the backend, as other toolkits'
// switches do.
inline constexpr const char* BackendVariable = "PICKCHAR_BACKEND";
enum class TBackendKind : std::uint8_t { Wayland, X11, Headless };
// The backends to try, in order, for PICKCHAR_BACKEND's value (null when
// unset): Wayland, then X11, unless it names one of wayland, x11 and
// headless; nullopt when it names none of them.
PICKCHAR_API std::optional<std::vector<TBackendKind>> BackendsToTry(const char* variable);

// Chooses for a program that has not chosen: the Wayland backend when a
// Wayland display connects (WAYLAND_DISPLAY, or wayland-0 in
// XDG_RUNTIME_DIR), else the X11 backend on the display that DISPLAY
// names, or the one PICKCHAR_BACKEND names; its windows at `scale` when
// given (else as the backend finds it). Raises EWindowSystemError naming
// what it tried and saying how to run without a display when none can be
// had. Does nothing once a backend is chosen. Application->Initialize()
// calls it; a program that has a scale of its own calls it first.
PICKCHAR_API void ChooseBackend(std::optional<TDeviceScale> scale = std::nullopt);

}  // namespace pickchar
