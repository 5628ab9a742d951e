#pragma once
// The X11 backend: top-level windows on an X display through Xlib, each
// showing its back buffer through cairo-xlib, with the keyboard, the mouse,
// the focus and the bell of the X server. The header stays free of Xlib, so
// that its macros (FocusIn, KeyPress, None, ...) never meet the layer's
// names; X types appear here as the integers they are.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/backend/Backend.h"

namespace pickchar {

class TX11Connection;

class TX11Backend : public TBackend {
public:
    // Connects to the display named by $DISPLAY; null, with the reason in
    // `error`, when there is none or it cannot be opened. From then on a
    // lost connection ends the program with status 3.
    static std::unique_ptr<TX11Backend> Open(std::string& error);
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
    // A small window with the text, closed by a click, a key or its close
    // button; it does not hold up the loop.
    void ReportError(std::string_view title, std::string_view text) override;
    // Also waits, for up to two seconds, for shown windows whose map the
    // server has not reported yet, so what they presented reaches it.
    void Flush() override;

    // The X window id of a native window made by this backend, 0 for any
    // other native window; for tools that drive the window from outside.
    static unsigned long WindowId(const TNativeWindow& window);

private:
    explicit TX11Backend(std::unique_ptr<TX11Connection> connection);
    std::unique_ptr<TX11Connection> FConnection;
};

// The factory the program calls; the same as TX11Backend::Open.
std::unique_ptr<TBackend> CreateX11Backend(std::string& error);

// --- The translations of X input, free of any connection -------------------

// The virtual-key code of a key symbol (0 for a symbol without one).
// Letters of either case give 'A'..'Z'; ISO_Left_Tab gives Tab and KP_Enter
// gives Enter, so a key keeps its code whatever modifiers are held.
TWord X11VirtualKey(unsigned long keysym);

// The modifiers of an X key or button state (ShiftMask, ControlMask and
// Mod1Mask as Alt). A modifier key includes itself while it is down and
// drops itself on its release, so Shift's own key-down reports ssShift.
TShiftState X11ShiftState(unsigned state);
TShiftState X11KeyShiftState(unsigned state, TWord key, bool pressed);

// The state to look a key's characters up with. X types control codes for
// Control with digits and Space; this system's keyboard types the digit or
// the space, so for those keys Control is left out of the lookup.
unsigned X11LookupState(unsigned state, TWord key);

// What a key types, from the bytes X looked up (UTF-8): keys that type
// nothing here (Delete, the cursor and function keys) drop X's bytes; with
// Alt, Tab, Enter, Esc and Backspace type nothing, and Shift+Tab never types.
std::string X11TypedChars(TWord key, TShiftState shift, std::string_view looked);

// Latin-1 bytes, as XLookupString gives them without an input method, as
// UTF-8.
std::string Latin1ToUtf8(std::string_view latin1);

// Tells the second press of a double click from a first press: the same
// button again within MaxInterval (by the X server's clock, which wraps
// after 2^32 ms) and within MaxDistance pixels on both axes. A third press
// starts over, as does a press of another button.
class TX11ClickTracker {
public:
    static constexpr std::uint32_t MaxInterval = 500;  // ms
    static constexpr int MaxDistance = 4;              // px

    // Records a press and answers whether it completes a double click.
    bool Press(TMouseButton button, TPoint p, std::uint32_t time);
    void Reset() { FLast.reset(); }

private:
    struct TPress {
        TMouseButton Button;
        TPoint Pos;
        std::uint32_t Time;
    };
    std::optional<TPress> FLast;  // a first press that a second may complete
};

}  // namespace pickchar
