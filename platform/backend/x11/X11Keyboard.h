#pragma once
// The keyboard of the X11 backend: the connection's input method, and for
// each window its input context, the virtual key and the characters of each
// key, and the keys held down.
//
// Keys are not filtered when they are read from the server. Each key event
// is reported as it came (a TX11Key) and translated only when the form
// takes it from its queue, after the messages before it have run: then the
// input method sees it only if the control focused at that moment takes
// text. The input method's own traffic and the other events are filtered
// as they are read.
//
// One thing must keep its order: Xlib marks a context when its input
// method hands a key back (or commits text, as a key of code 0) and takes
// the next filtered key press as that one, letting it pass. So the keys it
// hands back are filtered as soon as they are read, not when the form
// takes them, and Xlib's queue is read right after each call that let the
// input method answer; a mark that could not be cleared so (the method was
// off meanwhile) is allowed for by filtering the next key twice.

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/backend/Backend.h"
#include "platform/backend/x11/X11Headers.h"
#include "platform/backend/x11/X11Translations.h"

namespace pickchar {

// The input method named by XMODIFIERS (else Xlib's built-in one, which
// composes accented letters), opened when the first key arrives rather than
// with the connection: reading the locale's compose table is most of the
// client's own work on a start that shows a window and exits, and the
// keyboard extension costs two round trips. It is opened, and its contexts
// made, in the user's character-type locale, so that committed text
// arrives; the process's own locale stays as it was.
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
    Display* Connection() const { return FDisplay; }
    // The styles a context may take, best first, of those the server
    // offers: on-the-spot (the preedit drawn by the program, through
    // callbacks), over-the-spot (drawn by the server at the caret), and
    // those where the server shows it by itself or not at all.
    const std::vector<XIMStyle>& Styles() const { return FStyles; }
    // The code set of the user's locale, in which a server sends the
    // preedit's text (a commit is looked up as UTF-8 whatever it is).
    const std::string& Codeset() const { return FCodeset; }
    // Runs when the input method's server went away; Xlib has freed the
    // contexts by then. Keys go on arriving directly, and the connection
    // watches the root window's list of servers (ServersChanged).
    std::function<void()> OnDestroyed;
    // The list of input method servers changed: after the server went away,
    // the method opens again if its server is back, and then OnOpened runs,
    // so the windows make their contexts anew.
    void ServersChanged();
    std::function<void()> OnOpened;
    // Dispatches the events Xlib holds already, without reading more: what
    // the input method answered while a call waited for it.
    std::function<void()> DispatchQueued;

private:
    void Open();
    bool OpenHere(bool builtInToo);
    static void Destroyed(XIM, XPointer self, XPointer);

    Display* FDisplay;
    XIM FMethod = nullptr;
    std::vector<XIMStyle> FStyles;
    std::string FCodeset;
    bool FTried = false;
    bool FServerGone = false;  // until it comes back
};

// A key event of one window as the server reported it.
class TX11Key final : public TNativeKey {
public:
    TX11Key(const XKeyEvent& event, std::uint64_t focusEpoch, bool handedBack)
        : Event(event), FocusEpoch(focusEpoch), HandedBack(handedBack) {}
    std::optional<TKeyStroke> Stroke() const override;
    const XKeyEvent Event;
    // How often the window had lost the focus when it arrived: the release
    // of a key pressed before a loss of the focus goes to another window.
    const std::uint64_t FocusEpoch;
    // The input method handed it back, or it is a commit: never filtered
    // again.
    const bool HandedBack;
};

// One window's keys: its input context, and what each key press and
// release means.
class TX11Keyboard {
public:
    TX11Keyboard(TX11InputMethod& method, Window window, TWindowEvents& events);
    ~TX11Keyboard() { Release(); }
    TX11Keyboard(const TX11Keyboard&) = delete;
    TX11Keyboard& operator=(const TX11Keyboard&) = delete;

    // Makes the input context once the input method is open; returns the
    // events the context wants the window to select, 0 for none.
    long CreateInputContext();
    void InputMethodGone();
    // Frees the context while the display is still open.
    void Release();

    // Whether keys go through the input method; the form decides.
    void SetInputMethodEnabled(bool enabled);
    std::string EndComposition();
    // Where the caret is, in the window's pixels: the spot that a server
    // drawing the preedit starts it at, and where it shows its candidates.
    void SetCompositionSpot(int x, int y);
    void FocusOut();

    // Reports a key event of the window untranslated.
    void KeyArrived(const XKeyEvent& key);
    TKeyTranslation Translate(const TNativeKey& key);

private:
    TKeyTranslation Pressed(const TX11Key& key);
    TKeyTranslation Released(const TX11Key& key);
    // `again`: for a key of the user's, offered twice when a mark may be left.
    bool Filter(const XKeyEvent& key, bool again);
    bool IsHandedBack(const XKeyEvent& key);
    std::string Reset();
    TWord VirtualKeyOf(XKeyEvent& key) const;
    std::string LookupChars(XKeyEvent& key);
    XIC MakeContext(XIMStyle style);
    void SendCompositionSpot();
    // The preedit callbacks of the on-the-spot style; Xlib calls them from
    // its filter of the server's messages, and from calls that wait for
    // the server's answer.
    static Bool PreeditStarted(XIC, XPointer self, XPointer);
    static Bool PreeditDone(XIC, XPointer self, XPointer);
    static Bool PreeditDrawn(XIC, XPointer self, XPointer data);
    static Bool PreeditCaretMoved(XIC, XPointer self, XPointer data);
    std::u32string PreeditChars(const XIMText* text) const;
    void ReportPreedit();

    TX11InputMethod& FMethod;
    Window FWindow;
    TWindowEvents& FEvents;
    XIC FContext = nullptr;
    XIMStyle FStyle = 0;  // the context's
    XFontSet FFontSet = nullptr;  // for a server that draws the preedit
    XPoint FSpot{};
    TX11Preedit FPreedit;
    TComposition FReported;  // what the window was last told is composed
    bool FInputMethodEnabled = false;
    // Keys went to the input method since it was last enabled, so there
    // may be a composition to end.
    bool FComposed = false;
    std::uint64_t FFocusEpoch = 0;
    // The keys the input method took, by what it hands back of them; the
    // oldest are forgotten.
    struct TTaken {
        int Type;
        unsigned Keycode;
        unsigned State;
        Time When;
    };
    std::deque<TTaken> FTaken;
    // A key came back while the method was off, so its mark may be left.
    bool FMarkLeft = false;
    // The code each held key reported on its press, -1 for keys not held:
    // the release reports the same code even when the keyboard mapping
    // changed meanwhile, and only keys whose press was reported. A release
    // whose press was reported never goes to the input method.
    std::array<int, 256> FHeldKeys;
};

}  // namespace pickchar
