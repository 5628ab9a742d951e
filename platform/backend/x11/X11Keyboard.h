#pragma once
// The keyboard of the X11 backend: the connection's input methods, and for
// each window its input contexts, the virtual key and the characters of
// each key, and the keys held down.
//
// Keys are not filtered when they are read from the server. Each key event
// is reported as it came (a TX11Key) and translated only when the form
// takes it from its queue, after the messages before it have run: then an
// input method sees it only if the control focused at that moment takes
// text.
//
// Two methods serve a window. Xlib's built-in one, opened in the program,
// knows the character of every key symbol and composes accented letters;
// it never waits on anyone. An input method server that XMODIFIERS names
// (ibus, say) is reached through the input-method helper, a process of
// its own (TX11InputMethodLink), because Xlib waits for a server without
// any limit: the program waits for the helper a second at most, and keys go
// on directly while it does not answer. What the server commits, and the
// keys it hands back, come from the helper as keys of their own.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/backend/Backend.h"
#include "platform/backend/KeyTranslations.h"
#include "platform/backend/x11/X11InputMethodLink.h"
#include "platform/backend/x11/X11Headers.h"

namespace pickchar {

// The connection's input methods, set up when the first key arrives rather
// than with the connection: reading the locale's compose table is most of
// the client's own work on a start that shows a window and exits, and the
// keyboard extension costs two round trips. The built-in method is opened,
// and its contexts made, in the user's character-type locale, so that it
// composes as the user's locale does; the process's own locale stays as it
// was.
class TX11InputMethod {
public:
    explicit TX11InputMethod(Display* display) : FDisplay(display), FServer(display) {}
    ~TX11InputMethod() { Close(); }
    TX11InputMethod(const TX11InputMethod&) = delete;
    TX11InputMethod& operator=(const TX11InputMethod&) = delete;

    // Sets up the keyboard on the first call: the built-in method, and the
    // helper when a server is named. True when the built-in method opened
    // then, so the windows make their contexts.
    bool Needed();
    // Closes both while the display is still open.
    void Close();
    // The built-in method; null without one: keys are looked up with
    // XLookupString.
    XIM Handle() const { return FMethod; }
    XIMStyle Style() const { return FStyle; }
    // The link to the server's method: keys go through it while it runs.
    TX11InputMethodLink& Server() { return FServer; }
    bool ServerRuns() const { return FServer.Running(); }
    // The list of input method servers on the root changed: a server the
    // environment names, when its helper does not run or does not answer,
    // is tried (again).
    void ServersChanged();
    // The server's window went away: its helper ends (OnEnded of the
    // link), and the keys it held unanswered come back to be looked up
    // directly.
    void ServerGone();
    // Runs when a helper started, so the windows ask it for contexts.
    std::function<void()> OnServerStarted;
    // Dispatches the events Xlib holds already, without reading more: what
    // the built-in method put back while it filtered a key.
    std::function<void()> DispatchQueued;

private:
    void StartServer();

    Display* FDisplay;
    XIM FMethod = nullptr;
    XIMStyle FStyle = 0;
    bool FTried = false;
    TX11InputMethodLink FServer;
};

// A key event of one window as the server reported it, or text the
// server's method committed for the window.
class TX11Key final : public TNativeKey {
public:
    TX11Key(const XKeyEvent& event, std::uint64_t focusEpoch, bool handedBack)
        : Event(event), FocusEpoch(focusEpoch), HandedBack(handedBack) {}
    TX11Key(const XKeyEvent& event, std::string committed)
        : Event(event), FocusEpoch(0), HandedBack(true), Committed(std::move(committed)) {}
    // A key the user pressed; none for what an input method handed back
    // or committed.
    std::optional<TKeyStroke> Stroke() const override;
    const XKeyEvent Event;
    // How often the window had lost the focus when it arrived: the release
    // of a key pressed before a loss of the focus goes to another window.
    const std::uint64_t FocusEpoch;
    // An input method handed it back, or it is a commit: never filtered
    // again.
    const bool HandedBack;
    const std::optional<std::string> Committed;
};

// One window's keys: its input contexts, and what each key press and
// release means.
class TX11Keyboard {
public:
    TX11Keyboard(TX11InputMethod& method, Window window, TWindowEvents& events);
    ~TX11Keyboard() { Release(); }
    TX11Keyboard(const TX11Keyboard&) = delete;
    TX11Keyboard& operator=(const TX11Keyboard&) = delete;

    // Makes the built-in method's context once it is open, and asks the
    // server's helper for one while it runs; returns the events the
    // built-in context wants the window to select, 0 for none.
    long CreateInputContext();
    // The helper's answer: the server's context is there, needing `events`.
    void ServerContextMade(bool made);
    // The helper ended: keys no longer go to the server.
    void ServerGone();
    // Frees the contexts while the display is still open.
    void Release();

    // Whether keys go through an input method; the form decides.
    void SetInputMethodEnabled(bool enabled);
    std::string EndComposition();
    // Where the caret is, in the window's pixels: the spot that a server
    // drawing the preedit starts it at, and where it shows its candidates.
    void SetCompositionSpot(int x, int y);
    void FocusOut();

    // Reports a key event of the window untranslated.
    void KeyArrived(const XKeyEvent& key);
    // Reports a key the server's method handed back, and text it committed.
    void KeyHandedBack(const XKeyEvent& key);
    void TextCommitted(std::string text);
    // What the server's method composes now, for the program to show
    // (the on-the-spot style); reported to the window when it changed.
    void PreeditChanged(const TComposition& composition);
    // The server took a key after the program had stopped waiting for it.
    void TakenLate();
    TKeyTranslation Translate(const TNativeKey& key);

private:
    TKeyTranslation Pressed(const TX11Key& key);
    TKeyTranslation Released(const TX11Key& key);
    // Whether the server's method gets the window's keys now: its context
    // is made, or on its way while the helper answers.
    bool ServerTakesKeys();
    bool FilterBuiltIn(const XKeyEvent& key);
    // The focus of the context whose method takes the keys.
    void ApplyFocus();
    std::string ResetBuiltIn();
    TWord VirtualKeyOf(XKeyEvent& key) const;
    std::string LookupChars(XKeyEvent& key);

    TX11InputMethod& FMethod;
    Window FWindow;
    TWindowEvents& FEvents;
    XIC FContext = nullptr;  // the built-in method's
    enum class TServerContext { Absent, Asked, Made };
    TServerContext FServerContext = TServerContext::Absent;
    std::uint32_t FServerContextAsk = 0;  // the request that asked for it
    bool FServerFocused = false;
    XPoint FSpot{};
    TComposition FReported;  // what the window was last told is composed
    bool FInputMethodEnabled = false;
    // Keys went to an input method since it was last enabled, so there
    // may be a composition to end.
    bool FComposed = false;
    // A release whose press was reported never goes to an input method.
    THeldKeys FHeld;
};

}  // namespace pickchar
