#include "platform/backend/x11/X11Keyboard.h"

#include <algorithm>
#include <clocale>
#include <memory>

#include "platform/backend/x11/X11Translations.h"

namespace pickchar {

namespace {

bool IsKeypadKeySym(KeySym keysym) { return keysym >= XK_KP_Space && keysym <= XK_KP_Equal; }

// A character that shows a mark: not a space, nor a control character.
bool IsGraphic(char32_t c) { return c > 0x20 && c != 0x7F && !(c >= 0x80 && c <= 0xA0); }

// Xlib takes the process's character-type locale when an input method
// opens and when its contexts are made, and keeps it for them: the server
// sends committed text in that locale's characters, so in the C locale a
// commit of か arrives empty. The user's locale (LC_CTYPE from the
// environment) is set for those calls only, so the locale the rest of the
// program formats in never changes.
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

}  // namespace

// --- TX11InputMethod --------------------------------------------------------------------

void TX11InputMethod::Close() {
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
    Open();
    return FMethod != nullptr;
}

// In the user's locale first; a locale that Xlib does not know still gets
// the built-in method in the program's own, for the characters of keys.
void TX11InputMethod::Open() {
    {
        const TUserCharTypeLocale locale;
        if (OpenHere(true)) return;
    }
    OpenHere(true);
}

// The method XMODIFIERS names, else (`builtInToo`) Xlib's built-in one.
bool TX11InputMethod::OpenHere(bool builtInToo) {
    if (XSupportsLocale() == False) return false;
    if (XSetLocaleModifiers("") != nullptr) FMethod = XOpenIM(FDisplay, nullptr, nullptr, nullptr);
    if (FMethod == nullptr && builtInToo && XSetLocaleModifiers("@im=none") != nullptr) {
        FMethod = XOpenIM(FDisplay, nullptr, nullptr, nullptr);
    }
    if (FMethod == nullptr) return false;
    XIMStyles* styles = nullptr;
    if (XGetIMValues(FMethod, XNQueryInputStyle, &styles, nullptr) != nullptr || styles == nullptr) {
        XCloseIM(FMethod);
        FMethod = nullptr;
        return false;
    }
    // Only styles that need no drawing of ours: the input method shows its
    // own preedit window, or there is none.
    constexpr std::array<long, 3> preferred{XIMPreeditNothing | XIMStatusNothing, XIMPreeditNothing | XIMStatusNone,
                                            XIMPreeditNone | XIMStatusNone};
    FStyle = 0;
    for (const long style : preferred) {
        const auto wanted = static_cast<XIMStyle>(style);
        for (unsigned short i = 0; i < styles->count_styles && FStyle == 0; ++i) {
            if (styles->supported_styles[i] == wanted) FStyle = wanted;
        }
    }
    XFree(styles);
    if (FStyle == 0) {
        XCloseIM(FMethod);
        FMethod = nullptr;
        return false;
    }
    XIMCallback destroyed{reinterpret_cast<XPointer>(this), &TX11InputMethod::Destroyed};
    XSetIMValues(FMethod, XNDestroyCallback, &destroyed, nullptr);
    return true;
}

// Xlib calls this when the server's window is destroyed, from the filter of
// that event; the method and its contexts are gone by then and must not be
// closed or destroyed again.
void TX11InputMethod::Destroyed(XIM, XPointer self, XPointer) {
    auto* method = reinterpret_cast<TX11InputMethod*>(self);
    method->FMethod = nullptr;
    method->FServerGone = true;
    if (method->OnDestroyed) method->OnDestroyed();
}

// Only the server that went away is waited for: the built-in method would
// stand in for it for good.
void TX11InputMethod::ServersChanged() {
    if (!FServerGone || FMethod != nullptr) return;
    {
        const TUserCharTypeLocale locale;
        if (!OpenHere(false)) return;
    }
    FServerGone = false;
    if (OnOpened) OnOpened();
}

// --- TX11Key -----------------------------------------------------------------------------

// As toolkits tell the accessibility registry: the symbol at the level the
// modifiers select, and the text of a key that types a graphic character (or
// of any key with Control held), else the symbol's name. A plain lookup,
// which leaves the input method and its context alone.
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
    if (c != 0 && (IsGraphic(c) || (Event.state & ControlMask) != 0)) {
        stroke.Text = TypedCharBytes(c);
    } else if (const char* name = XKeysymToString(keysym); name != nullptr) {
        stroke.Text = name;
    }
    return stroke;
}

// --- TX11Keyboard -----------------------------------------------------------------------

TX11Keyboard::TX11Keyboard(TX11InputMethod& method, Window window, TWindowEvents& events)
    : FMethod(method), FWindow(window), FEvents(events) {
    FHeldKeys.fill(-1);
}

long TX11Keyboard::CreateInputContext() {
    if (FContext != nullptr || FMethod.Handle() == nullptr) return 0;
    {
        const TUserCharTypeLocale locale;
        FContext = XCreateIC(FMethod.Handle(), XNInputStyle, FMethod.Style(), XNClientWindow, FWindow,
                             XNFocusWindow, FWindow, nullptr);
    }
    if (FContext == nullptr) return 0;
    FComposed = false;
    // Made after the form enabled the input method: the key that asked
    // for the context is filtered next.
    if (FInputMethodEnabled) XSetICFocus(FContext);
    unsigned long wanted = 0;
    if (XGetICValues(FContext, XNFilterEvents, &wanted, nullptr) != nullptr) return 0;
    return static_cast<long>(wanted);
}

void TX11Keyboard::Release() {
    if (FContext != nullptr) XDestroyIC(FContext);
    FContext = nullptr;
}

// Only the context's focus changes, which leaves the input method's mode
// (hiragana, say) as the user left it for the next control that takes text.
void TX11Keyboard::SetInputMethodEnabled(bool enabled) {
    if (enabled == FInputMethodEnabled) return;
    FInputMethodEnabled = enabled;
    if (FContext == nullptr) return;
    if (!enabled) {
        XUnsetICFocus(FContext);
        return;
    }
    XSetICFocus(FContext);
    // A key that reached the server before the last reset may have been
    // taken up after it (a server need not keep the two in order) and left
    // a composition that nobody sees, which would eat this control's keys:
    // it is dropped, once the context has the focus and so the server's
    // attention, before any key of this control goes there.
    if (FComposed) Reset();
    FComposed = false;
}

// Handed back keys come as copies of what went to the method.
bool TX11Keyboard::IsHandedBack(const XKeyEvent& key) {
    const auto found = std::find_if(FTaken.begin(), FTaken.end(), [&](const TTaken& t) {
        return t.Type == key.type && t.Keycode == key.keycode && t.State == key.state && t.When == key.time;
    });
    if (found == FTaken.end()) return false;
    FTaken.erase(found);
    return true;
}

// Whether the input method takes the key. What it answers while Xlib waits
// for it is dispatched at once, so a key it hands back is filtered before
// any other.
bool TX11Keyboard::Filter(const XKeyEvent& key, bool again) {
    XEvent event{};
    event.xkey = key;
    bool taken = XFilterEvent(&event, 0) == True;
    if (!taken && again && FMarkLeft) taken = XFilterEvent(&event, 0) == True;
    if (again) FMarkLeft = false;
    if (!taken) return false;
    constexpr std::size_t Remembered = 64;
    if (FTaken.size() == Remembered) FTaken.pop_front();
    FTaken.push_back(TTaken{key.type, key.keycode, key.state, key.time});
    FComposed = true;
    if (FMethod.DispatchQueued) FMethod.DispatchQueued();
    return true;
}

// The composition of the control that is losing the focus ends with it.
std::string TX11Keyboard::EndComposition() {
    if (FContext == nullptr || !FComposed) return {};
    return Reset();
}

// A reset asks the server and waits for its answer, so it is asked only
// when keys went to the input method since the last time it was enabled.
std::string TX11Keyboard::Reset() {
    char* rest = Xutf8ResetIC(FContext);
    std::string text = rest != nullptr ? rest : "";
    if (rest != nullptr) XFree(rest);
    if (FMethod.DispatchQueued) FMethod.DispatchQueued();
    return text;
}

void TX11Keyboard::FocusOut() {
    ++FFocusEpoch;
    // The releases of keys held now go to another window.
    FHeldKeys.fill(-1);
}

// A key the method hands back, and a commit, is filtered as it is read:
// Xlib takes the next filtered key for it. Should the mark be gone all the
// same, the method takes the key again and hands it back once more.
void TX11Keyboard::KeyArrived(const XKeyEvent& key) {
    const bool handedBack = FContext != nullptr && ((key.type == KeyPress && key.keycode == 0) || IsHandedBack(key));
    if (handedBack) {
        if (!FInputMethodEnabled) {
            FMarkLeft = true;
        } else if (key.keycode != 0) {
            if (Filter(key, false)) return;
        } else {
            XEvent event{};
            event.xkey = key;
            XFilterEvent(&event, 0);
        }
    }
    FEvents.Key(std::make_shared<TX11Key>(key, FFocusEpoch, handedBack));
}

TKeyTranslation TX11Keyboard::Translate(const TNativeKey& native) {
    const auto* key = dynamic_cast<const TX11Key*>(&native);
    if (key == nullptr || key->Event.window != FWindow) return {};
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

// Through the context when there is one, filtered or not, as it turns any
// key symbol into its character; XLookupString knows only Latin-1.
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
    // Text an input method commits comes as a press of key code 0, and the
    // context holds the text until it is looked up: looked up whatever the
    // focus is now, so it never waits for a later key.
    if (key.keycode == 0) {
        if (FContext == nullptr) return result;
        result.Chars = LookupChars(key);
        if (!result.Chars.empty()) result.Kind = TKeyTranslation::TKind::Commit;
        return result;
    }
    // Taken, the key comes back as further events: handed back, or as a
    // commit.
    if (FContext != nullptr && FInputMethodEnabled && !native.HandedBack && Filter(key, true)) return result;
    const TWord vk = VirtualKeyOf(key);
    XKeyEvent lookup = key;
    lookup.state = X11LookupState(key.state, vk);
    const TShiftState shift = X11KeyShiftState(key.state, vk, true);
    std::string chars = X11TypedChars(vk, shift, LookupChars(lookup));
    if (vk == 0 && chars.empty()) return result;
    if (key.keycode < FHeldKeys.size() && native.FocusEpoch == FFocusEpoch) FHeldKeys[key.keycode] = vk;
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
    if (key.keycode >= FHeldKeys.size() || FHeldKeys[key.keycode] < 0) {
        if (FContext != nullptr && FInputMethodEnabled && !native.HandedBack) Filter(key, true);
        return result;
    }
    const auto vk = static_cast<TWord>(FHeldKeys[key.keycode]);
    FHeldKeys[key.keycode] = -1;
    result.Kind = TKeyTranslation::TKind::Up;
    result.Key = vk;
    result.Shift = X11KeyShiftState(key.state, vk, false);
    return result;
}

}  // namespace pickchar
