#pragma once
// The keyboard of the X11 backend: the connection's input method, and for
// each window its input context, the virtual key and the characters of each
// key, and the keys held down.

#include <array>
#include <functional>
#include <string>

#include "platform/backend/Backend.h"
#include "platform/backend/x11/X11Headers.h"

namespace pickchar {

// The input method named by XMODIFIERS (else Xlib's built-in one, which
// composes accented letters), opened when the first key arrives rather than
// with the connection: reading the locale's compose table is most of the
// client's own work on a start that shows a window and exits, and the
// keyboard extension costs two round trips.
class TX11InputMethod {
public:
    explicit TX11InputMethod(Display* display) : FDisplay(display) {}
    ~TX11InputMethod() { Close(); }
    TX11InputMethod(const TX11InputMethod&) = delete;
    TX11InputMethod& operator=(const TX11InputMethod&) = delete;

    // Sets up the keyboard on the first call; true when an input method
    // opened then, so the windows make their contexts.
    bool Needed();
    // Closes it while the display is still open.
    void Close();
    // Null without an input method: keys are looked up with XLookupString.
    XIM Handle() const { return FMethod; }
    XIMStyle Style() const { return FStyle; }
    // Runs when the input method's server went away; Xlib has freed the
    // contexts by then.
    std::function<void()> OnDestroyed;

private:
    void Open();
    static void Destroyed(XIM, XPointer self, XPointer);

    Display* FDisplay;
    XIM FMethod = nullptr;
    XIMStyle FStyle = 0;
    bool FTried = false;
};

// One window's keys: its input context, and what each key press and
// release reports through TWindowEvents.
class TX11Keyboard {
public:
    TX11Keyboard(TX11InputMethod& method, Display* display, Window window, TWindowEvents& events);
    ~TX11Keyboard() { Release(); }
    TX11Keyboard(const TX11Keyboard&) = delete;
    TX11Keyboard& operator=(const TX11Keyboard&) = delete;

    // Makes the input context once the input method is open; returns the
    // events the context wants the window to select, 0 for none.
    long CreateInputContext();
    void InputMethodGone() { FContext = nullptr; }
    // Frees the context while the display is still open.
    void Release();

    // Whether typed text goes through the input method.
    bool InputMethodEnabled() const { return FInputMethodEnabled; }
    void SetInputMethodEnabled(bool enabled);
    void FocusIn();
    void FocusOut();

    void KeyPressed(XKeyEvent& key);
    void KeyReleased(const XKeyEvent& key);

private:
    TWord VirtualKeyOf(XKeyEvent& key) const;
    std::string LookupChars(XKeyEvent& key);

    TX11InputMethod& FMethod;
    Display* FDisplay;
    Window FWindow;
    TWindowEvents& FEvents;
    XIC FContext = nullptr;
    bool FHasFocus = false;
    bool FInputMethodEnabled = true;
    // The code each held key reported on its press, -1 for keys not held:
    // the release reports the same code even when the keyboard mapping
    // changed meanwhile, and only keys whose press was reported.
    std::array<int, 256> FHeldKeys;
};

}  // namespace pickchar
