#include "platform/backend/x11/X11Keyboard.h"

#include <algorithm>
#include <array>
#include <clocale>
#include <memory>
#include <optional>

#include "platform/backend/x11/X11Translations.h"

namespace pickchar {

namespace {

bool IsKeypadKeySym(KeySym keysym) { return keysym >= XK_KP_Space && keysym <= XK_KP_Equal; }

// Xlib takes the process's character-type locale when an input method
// opens and when its contexts are made, and keeps it for them: the built-in
// method composes by that locale's table. The user's locale (LC_CTYPE from
// the environment) is set for those calls only, so the locale the rest of
// the program formats in never changes. (The server's method is opened in
// the helper, a process of its own, in the user's locale.)
class TUserCharTypeLocale {
public:
    TUserCharTypeLocale() {
        const char* current = std::setlocale(LC_CTYPE, nullptr);
        FSaved = current != nullptr ? current : "C";
        FChanged = std::setlocale(LC_CTYPE, "") != nullptr;
    }
    ~TUserCharTypeLocale() {
        if (FChanged) std::setlocale(LC_CTYPE, FSaved.c_str());
    }
    TUserCharTypeLocale(const TUserCharTypeLocale&) = delete;
    TUserCharTypeLocale& operator=(const TUserCharTypeLocale&) = delete;

private:
    std::string FSaved;
    bool FChanged = false;
};

// Only styles that need no drawing of ours: the method shows its own
// preedit window, or there is none.
XIMStyle ChooseStyle(XIM method) {
    XIMStyles* styles = nullptr;
    if (XGetIMValues(method, XNQueryInputStyle, &styles, nullptr) != nullptr || styles == nullptr) return 0;
    constexpr std::array<long, 3> preferred{XIMPreeditNothing | XIMStatusNothing, XIMPreeditNothing | XIMStatusNone,
                                            XIMPreeditNone | XIMStatusNone};
    XIMStyle chosen = 0;
    for (const long style : preferred) {
        const auto wanted = static_cast<XIMStyle>(style);
        for (unsigned short i = 0; i < styles->count_styles && chosen == 0; ++i) {
            if (styles->supported_styles[i] == wanted) chosen = wanted;
        }
    }
    XFree(styles);
    return chosen;
}

}  // namespace

// --- TX11InputMethod --------------------------------------------------------------------

void TX11InputMethod::Close() {
    FServer.Stop(false);
    if (FMethod != nullptr) XCloseIM(FMethod);
    FMethod = nullptr;
}

bool TX11InputMethod::Needed() {
    if (FTried) return false;
    FTried = true;
    // Held keys repeat their presses without releases in between; asked
    // for as the first key is taken, before any repeat of it can come.
    Bool supported = False;
    XkbSetDetectableAutoRepeat(FDisplay, True, &supported);
    // In the user's locale first; a locale that Xlib does not know still
    // gets the built-in method in the program's own, for the characters of
    // keys.
    for (const bool user : {true, false}) {
        std::optional<TUserCharTypeLocale> locale;
        if (user) locale.emplace();
        if (XSupportsLocale() == False || XSetLocaleModifiers("@im=none") == nullptr) continue;
        FMethod = XOpenIM(FDisplay, nullptr, nullptr, nullptr);
        if (FMethod == nullptr) continue;
        FStyle = ChooseStyle(FMethod);
        if (FStyle != 0) break;
        XCloseIM(FMethod);
        FMethod = nullptr;
    }
    StartServer();
    return FMethod != nullptr;
}

void TX11InputMethod::StartServer() {
    if (X11InputMethodServerName().empty() || !FServer.Start()) return;
    if (OnServerStarted) OnServerStarted();
}

// A server that lists itself may be the one named, back or new; a helper
// stuck on a server that went away meanwhile is replaced.
void TX11InputMethod::ServersChanged() {
    if (!FTried || (FServer.Running() && FServer.Answering())) return;
    FServer.End();
    StartServer();
}

void TX11InputMethod::ServerGone() { FServer.End(); }

// --- TX11Key -----------------------------------------------------------------------------

// As toolkits tell the accessibility registry: the symbol at the level the
// modifiers select, and its text (KeyStrokeText). A plain lookup, which
// leaves the input method and its context alone.
std::optional<TKeyStroke> TX11Key::Stroke() const {
    if (HandedBack || Event.keycode == 0) return std::nullopt;
    XKeyEvent key = Event;
    std::array<char, 16> latin1{};
    KeySym keysym = NoSymbol;
    const int n = XLookupString(&key, latin1.data(), static_cast<int>(latin1.size()), &keysym, nullptr);
    TKeyStroke stroke;
    stroke.Press = Event.type == KeyPress;
    stroke.Symbol = static_cast<std::uint32_t>(keysym);
    stroke.Code = static_cast<std::uint16_t>(Event.keycode);
    stroke.Modifiers = Event.state;
    stroke.Time = static_cast<std::uint32_t>(Event.time);
    // Symbols beyond Latin-1 are the code point plus 0x1000000.
    const char32_t c = n == 1 ? static_cast<unsigned char>(latin1[0])
                       : (keysym & 0xFF000000) == 0x01000000 ? static_cast<char32_t>(keysym & 0x00FFFFFF)
                                                              : 0;
    const char* name = XKeysymToString(keysym);
    stroke.Text = KeyStrokeText(c, Event.state, name != nullptr ? name : "");
    return stroke;
}

// --- TX11Keyboard -----------------------------------------------------------------------

TX11Keyboard::TX11Keyboard(TX11InputMethod& method, Window window, TWindowEvents& events)
    : FMethod(method), FWindow(window), FEvents(events) {}

long TX11Keyboard::CreateInputContext() {
    TX11InputMethodLink& server = FMethod.Server();
    if (FServerContext == TServerContext::Absent && server.Running()) {
        FServerContextAsk = server.MakeContext(FWindow, FSpot);
        if (FServerContextAsk != 0) FServerContext = TServerContext::Asked;
    }
    if (FContext != nullptr || FMethod.Handle() == nullptr) return 0;
    {
        const TUserCharTypeLocale locale;
        FContext = XCreateIC(FMethod.Handle(), XNInputStyle, FMethod.Style(), XNClientWindow, FWindow,
                             XNFocusWindow, FWindow, nullptr);
    }
    if (FContext == nullptr) return 0;
    // Made after the form enabled the input method: the key that asked
    // for the context is filtered next.
    ApplyFocus();
    unsigned long wanted = 0;
    if (XGetICValues(FContext, XNFilterEvents, &wanted, nullptr) != nullptr) return 0;
    return static_cast<long>(wanted);
}

void TX11Keyboard::ServerContextMade(bool made) {
    if (FServerContext != TServerContext::Asked) return;
    FServerContext = made ? TServerContext::Made : TServerContext::Absent;
    ApplyFocus();
}

// The server went away with the contexts, and what was composed with them.
void TX11Keyboard::ServerGone() {
    FServerContext = TServerContext::Absent;
    FServerFocused = false;
    ApplyFocus();
    PreeditChanged(TComposition{});
}

void TX11Keyboard::PreeditChanged(const TComposition& composition) {
    if (composition == FReported) return;
    FReported = composition;
    FEvents.CompositionChanged(composition);
}

// The helper sends it on to a server that uses it.
void TX11Keyboard::SetCompositionSpot(int x, int y) {
    const XPoint spot{static_cast<short>(std::clamp(x, -32768, 32767)), static_cast<short>(std::clamp(y, -32768, 32767))};
    if (spot.x == FSpot.x && spot.y == FSpot.y) return;
    FSpot = spot;
    if (FServerContext != TServerContext::Absent) FMethod.Server().Spot(FWindow, FSpot);
}

void TX11Keyboard::Release() {
    if (FServerContext != TServerContext::Absent) FMethod.Server().DropContext(FWindow);
    FServerContext = TServerContext::Absent;
    if (FContext != nullptr) XDestroyIC(FContext);
    FContext = nullptr;
}

bool TX11Keyboard::ServerTakesKeys() {
    TX11InputMethodLink& server = FMethod.Server();
    if (!server.Running()) return false;
    if (FServerContext == TServerContext::Asked && server.Answering()) server.Await(FServerContextAsk);
    return FServerContext == TServerContext::Made && server.Answering();
}

// The server's context has the focus while the form enables the method and
// the server's context is there; the built-in one while no server runs.
// Only the focus changes, which leaves the method's mode (hiragana, say) as
// the user left it for the next control that takes text.
void TX11Keyboard::ApplyFocus() {
    const bool server = FServerContext == TServerContext::Made && FMethod.Server().Running();
    const bool serverFocus = FInputMethodEnabled && server;
    if (serverFocus != FServerFocused) {
        FServerFocused = serverFocus;
        FMethod.Server().Focus(FWindow, serverFocus);
    }
    if (FContext == nullptr) return;
    if (FInputMethodEnabled && !FMethod.ServerRuns())
        XSetICFocus(FContext);
    else
        XUnsetICFocus(FContext);
}

void TX11Keyboard::SetInputMethodEnabled(bool enabled) {
    if (enabled == FInputMethodEnabled) return;
    FInputMethodEnabled = enabled;
    ApplyFocus();
    if (!enabled) return;
    // A key that reached the server before the last reset may have been
    // taken up after it (a server need not keep the two in order) and left
    // a composition that nobody sees, which would eat this control's keys:
    // it is dropped, once the context has the focus and so the server's
    // attention, before any key of this control goes there.
    if (FComposed) {
        if (FServerContext != TServerContext::Absent)
            FMethod.Server().Reset(FWindow, false);
        else if (FContext != nullptr)
            ResetBuiltIn();
    }
    FComposed = false;
}

// Whether the built-in method takes the key. What it puts back while it
// filters is dispatched at once.
bool TX11Keyboard::FilterBuiltIn(const XKeyEvent& key) {
    XEvent event{};
    event.xkey = key;
    if (XFilterEvent(&event, 0) != True) return false;
    FComposed = true;
    if (FMethod.DispatchQueued) FMethod.DispatchQueued();
    return true;
}

// The composition of the control that is losing the focus ends with it. A
// reset asks the server and waits for its answer, so it is asked only when
// keys went to the method since the last time it was enabled.
std::string TX11Keyboard::EndComposition() {
    if (!FComposed) return {};
    if (FServerContext != TServerContext::Absent && FMethod.Server().Running()) {
        // Without an answer in time the text comes later, as a commit.
        if (!FMethod.Server().Answering()) return {};
        return FMethod.Server().Reset(FWindow, true).value_or(std::string());
    }
    return FContext != nullptr ? ResetBuiltIn() : std::string();
}

std::string TX11Keyboard::ResetBuiltIn() {
    char* rest = Xutf8ResetIC(FContext);
    std::string text = rest != nullptr ? rest : "";
    if (rest != nullptr) XFree(rest);
    if (FMethod.DispatchQueued) FMethod.DispatchQueued();
    return text;
}

void TX11Keyboard::FocusOut() { FHeld.FocusLost(); }

// The built-in method's composed text comes as a press of key code 0, put
// back into Xlib's queue.
void TX11Keyboard::KeyArrived(const XKeyEvent& key) {
    const bool composed = key.type == KeyPress && key.keycode == 0;
    FEvents.Key(std::make_shared<TX11Key>(key, FHeld.Epoch(), composed));
}

void TX11Keyboard::KeyHandedBack(const XKeyEvent& key) {
    FEvents.Key(std::make_shared<TX11Key>(key, FHeld.Epoch(), true));
}

void TX11Keyboard::TextCommitted(std::string text) {
    XKeyEvent key{};
    key.type = KeyPress;
    key.window = FWindow;
    FEvents.Key(std::make_shared<TX11Key>(key, std::move(text)));
}

// While the control still takes text, the user goes on composing, in the
// server's own window; once it does not, what the key began is ended and
// its text goes to the control that had it, so the key is not lost.
void TX11Keyboard::TakenLate() {
    FComposed = true;
    if (!FInputMethodEnabled && FServerContext != TServerContext::Absent) FMethod.Server().Reset(FWindow, true, false);
}

TKeyTranslation TX11Keyboard::Translate(const TNativeKey& native) {
    const auto* key = dynamic_cast<const TX11Key*>(&native);
    if (key == nullptr || key->Event.window != FWindow) return {};
    if (key->Committed) {
        TKeyTranslation result;
        result.Chars = *key->Committed;
        if (!result.Chars.empty()) result.Kind = TKeyTranslation::TKind::Commit;
        return result;
    }
    return key->Event.type == KeyPress ? Pressed(*key) : Released(*key);
}

TWord TX11Keyboard::VirtualKeyOf(XKeyEvent& key) const {
    const KeySym base = XLookupKeysym(&key, 0);
    // The keypad's keys change with Num Lock, which only the full lookup knows.
    if (IsKeypadKeySym(base)) {
        KeySym translated = 0;
        XLookupString(&key, nullptr, 0, &translated, nullptr);
        if (const TWord vk = X11VirtualKey(translated); vk != 0) return vk;
    }
    if (const TWord vk = X11VirtualKey(base); vk != 0) return vk;
    // Layouts whose digit keys type symbols unshifted keep the digits on
    // the shifted level.
    return X11VirtualKey(XLookupKeysym(&key, 1));
}

// Through the built-in context when there is one, filtered or not, as it
// turns any key symbol into its character; XLookupString knows only Latin-1.
std::string TX11Keyboard::LookupChars(XKeyEvent& key) {
    std::array<char, 64> small{};
    KeySym keysym = 0;
    if (FContext != nullptr) {
        Status status = 0;
        int n = Xutf8LookupString(FContext, &key, small.data(), static_cast<int>(small.size()), &keysym, &status);
        if (status == XBufferOverflow) {
            std::string big(static_cast<std::size_t>(n), '\0');
            n = Xutf8LookupString(FContext, &key, big.data(), n, &keysym, &status);
            big.resize(static_cast<std::size_t>(std::max(n, 0)));
            return status == XLookupChars || status == XLookupBoth ? big : std::string();
        }
        if (status != XLookupChars && status != XLookupBoth) return {};
        return std::string(small.data(), static_cast<std::size_t>(std::max(n, 0)));
    }
    const int n = XLookupString(&key, small.data(), static_cast<int>(small.size()), &keysym, nullptr);
    return Latin1ToUtf8(std::string_view(small.data(), static_cast<std::size_t>(std::max(n, 0))));
}

TKeyTranslation TX11Keyboard::Pressed(const TX11Key& native) {
    XKeyEvent key = native.Event;
    TKeyTranslation result;
    // Text the built-in method composed comes as a press of key code 0, and
    // the context holds the text until it is looked up: looked up whatever
    // the focus is now, so it never waits for a later key.
    if (key.keycode == 0) {
        if (FContext == nullptr) return result;
        result.Chars = LookupChars(key);
        if (!result.Chars.empty()) result.Kind = TKeyTranslation::TKind::Commit;
        return result;
    }
    // Taken, the key comes back as further keys: handed back, or as a
    // commit. Without an answer in time it stays with the server, whose
    // answer comes later; while the server does not answer, keys go on
    // directly.
    if (FInputMethodEnabled && !native.HandedBack) {
        if (ServerTakesKeys()) {
            const std::optional<bool> taken = FMethod.Server().Filter(key);
            if (!taken || *taken) {
                FComposed = true;
                return result;
            }
        } else if (FContext != nullptr && !FMethod.ServerRuns() && FilterBuiltIn(key)) {
            return result;
        }
    }
    const TWord vk = VirtualKeyOf(key);
    XKeyEvent lookup = key;
    lookup.state = X11LookupState(key.state, vk);
    const TShiftState shift = X11KeyShiftState(key.state, vk, true);
    std::string chars = TypedChars(vk, shift, LookupChars(lookup));
    if (vk == 0 && chars.empty()) return result;
    FHeld.Pressed(key.keycode, vk, native.FocusEpoch);
    result.Kind = TKeyTranslation::TKind::Down;
    result.Key = vk;
    result.Shift = shift;
    result.Chars = std::move(chars);
    return result;
}

// A release follows its press: reported when the press was, else offered
// to the input method, which may have taken the press.
TKeyTranslation TX11Keyboard::Released(const TX11Key& native) {
    TKeyTranslation result;
    const XKeyEvent& key = native.Event;
    const std::optional<TWord> vk = FHeld.Released(key.keycode);
    if (!vk) {
        if (FInputMethodEnabled && !native.HandedBack) {
            if (FServerContext == TServerContext::Made && FMethod.Server().Running())
                FMethod.Server().Offer(key);
            else if (FContext != nullptr && !FMethod.ServerRuns())
                FilterBuiltIn(key);
        }
        return result;
    }
    result.Kind = TKeyTranslation::TKind::Up;
    result.Key = *vk;
    result.Shift = X11KeyShiftState(key.state, *vk, false);
    return result;
}

}  // namespace pickchar
