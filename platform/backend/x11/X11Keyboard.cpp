#include "platform/backend/x11/X11Keyboard.h"

#include <iconv.h>
#include <langinfo.h>

#include <algorithm>
#include <array>
#include <clocale>
#include <cstring>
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
    const char* codeset = nl_langinfo(CODESET);
    FCodeset = codeset != nullptr ? codeset : "";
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
    // The preedit shown by the control, through callbacks; else by the
    // server at the caret; else by the server where it likes, or nowhere.
    // The status is never ours to show.
    constexpr std::array<long, 7> preferred{
        XIMPreeditCallbacks | XIMStatusNothing, XIMPreeditCallbacks | XIMStatusNone,
        XIMPreeditPosition | XIMStatusNothing,  XIMPreeditPosition | XIMStatusNone,
        XIMPreeditNothing | XIMStatusNothing,   XIMPreeditNothing | XIMStatusNone,
        XIMPreeditNone | XIMStatusNone};
    FStyles.clear();
    for (const long style : preferred) {
        const auto wanted = static_cast<XIMStyle>(style);
        for (unsigned short i = 0; i < styles->count_styles; ++i) {
            if (styles->supported_styles[i] == wanted) {
                FStyles.push_back(wanted);
                break;
            }
        }
    }
    XFree(styles);
    if (FStyles.empty()) {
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

// A context of the first style the server makes one for: a server may
// offer a style and still refuse it (over-the-spot without a font set).
long TX11Keyboard::CreateInputContext() {
    if (FContext != nullptr || FMethod.Handle() == nullptr) return 0;
    {
        const TUserCharTypeLocale locale;
        for (const XIMStyle style : FMethod.Styles()) {
            FContext = MakeContext(style);
            if (FContext == nullptr) continue;
            FStyle = style;
            break;
        }
    }
    if (FContext == nullptr) return 0;
    FComposed = false;
    // The context is made with the first key, after the caret said where it is.
    if ((FStyle & XIMPreeditCallbacks) != 0 && (FSpot.x != 0 || FSpot.y != 0)) SendCompositionSpot();
    // Made after the form enabled the input method: the key that asked
    // for the context is filtered next.
    if (FInputMethodEnabled) XSetICFocus(FContext);
    unsigned long wanted = 0;
    if (XGetICValues(FContext, XNFilterEvents, &wanted, nullptr) != nullptr) return 0;
    return static_cast<long>(wanted);
}

XIC TX11Keyboard::MakeContext(XIMStyle style) {
    XVaNestedList preedit = nullptr;
    // Xlib copies the callbacks; their data is this keyboard, which
    // outlives its context.
    const auto self = reinterpret_cast<XPointer>(this);
    XICCallback started{self, &TX11Keyboard::PreeditStarted};
    XICCallback done{self, &TX11Keyboard::PreeditDone};
    XICCallback drawn{self, &TX11Keyboard::PreeditDrawn};
    XICCallback caret{self, &TX11Keyboard::PreeditCaretMoved};
    if ((style & XIMPreeditCallbacks) != 0) {
        preedit = XVaCreateNestedList(0, XNPreeditStartCallback, &started, XNPreeditDoneCallback, &done,
                                      XNPreeditDrawCallback, &drawn, XNPreeditCaretCallback, &caret, nullptr);
    } else if ((style & XIMPreeditPosition) != 0) {
        if (FFontSet == nullptr) {
            char** missing = nullptr;
            int count = 0;
            char* fallback = nullptr;
            FFontSet = XCreateFontSet(FMethod.Connection(), "-*-*-medium-r-normal--*-*-*-*-*-*-*-*,*",
                                      &missing, &count, &fallback);
            if (missing != nullptr) XFreeStringList(missing);
        }
        preedit = FFontSet != nullptr ? XVaCreateNestedList(0, XNSpotLocation, &FSpot, XNFontSet, FFontSet, nullptr)
                                      : XVaCreateNestedList(0, XNSpotLocation, &FSpot, nullptr);
    }
    XIC context = preedit != nullptr
                      ? XCreateIC(FMethod.Handle(), XNInputStyle, style, XNClientWindow, FWindow, XNFocusWindow,
                                  FWindow, XNPreeditAttributes, preedit, nullptr)
                      : XCreateIC(FMethod.Handle(), XNInputStyle, style, XNClientWindow, FWindow, XNFocusWindow,
                                  FWindow, nullptr);
    if (preedit != nullptr) XFree(preedit);
    return context;
}

void TX11Keyboard::Release() {
    if (FContext != nullptr) XDestroyIC(FContext);
    FContext = nullptr;
    if (FFontSet != nullptr) XFreeFontSet(FMethod.Connection(), FFontSet);
    FFontSet = nullptr;
}

// The server went away with the contexts, and what was composed with them.
void TX11Keyboard::InputMethodGone() {
    FContext = nullptr;
    FPreedit.Clear();
    ReportPreedit();
}

// Each move costs a round trip to the server, so only a real one is sent,
// and only to a server that uses it: one that draws the preedit starts it
// there, and one whose preedit the program draws places its candidates by it.
void TX11Keyboard::SetCompositionSpot(int x, int y) {
    const XPoint spot{static_cast<short>(std::clamp(x, -32768, 32767)), static_cast<short>(std::clamp(y, -32768, 32767))};
    if (spot.x == FSpot.x && spot.y == FSpot.y) return;
    FSpot = spot;
    SendCompositionSpot();
}

void TX11Keyboard::SendCompositionSpot() {
    if (FContext == nullptr || (FStyle & (XIMPreeditCallbacks | XIMPreeditPosition)) == 0) return;
    XVaNestedList preedit = XVaCreateNestedList(0, XNSpotLocation, &FSpot, nullptr);
    XSetICValues(FContext, XNPreeditAttributes, preedit, nullptr);
    XFree(preedit);
}

// --- The preedit ------------------------------------------------------------------------

// No limit on its length.
Bool TX11Keyboard::PreeditStarted(XIC, XPointer self, XPointer) {
    auto* keyboard = reinterpret_cast<TX11Keyboard*>(self);
    keyboard->FPreedit.Clear();
    keyboard->ReportPreedit();
    return -1;
}

Bool TX11Keyboard::PreeditDone(XIC, XPointer self, XPointer) {
    auto* keyboard = reinterpret_cast<TX11Keyboard*>(self);
    keyboard->FPreedit.Clear();
    keyboard->ReportPreedit();
    return False;
}

Bool TX11Keyboard::PreeditDrawn(XIC, XPointer self, XPointer data) {
    auto* keyboard = reinterpret_cast<TX11Keyboard*>(self);
    const auto* draw = reinterpret_cast<const XIMPreeditDrawCallbackStruct*>(data);
    if (draw == nullptr) return False;
    keyboard->FPreedit.Draw(draw->chg_first, draw->chg_length, keyboard->PreeditChars(draw->text), draw->caret);
    keyboard->ReportPreedit();
    return False;
}

Bool TX11Keyboard::PreeditCaretMoved(XIC, XPointer self, XPointer data) {
    auto* keyboard = reinterpret_cast<TX11Keyboard*>(self);
    auto* move = reinterpret_cast<XIMPreeditCaretCallbackStruct*>(data);
    if (move == nullptr) return False;
    TX11Preedit& preedit = keyboard->FPreedit;
    switch (move->direction) {
        case XIMForwardChar:
            preedit.MoveCaret(preedit.Caret() + 1);
            break;
        case XIMBackwardChar:
            preedit.MoveCaret(preedit.Caret() - 1);
            break;
        case XIMLineStart:
            preedit.MoveCaret(0);
            break;
        case XIMLineEnd:
            preedit.MoveCaret(preedit.Length());
            break;
        case XIMAbsolutePosition:
            preedit.MoveCaret(move->position);
            break;
        default:
            break;
    }
    // The caret's place, as the server asks the client to tell.
    move->position = preedit.Caret();
    keyboard->ReportPreedit();
    return False;
}

// The text in wide characters (UCS-4 with glibc), or in the user's code
// set; a character that is none becomes U+FFFD.
std::u32string TX11Keyboard::PreeditChars(const XIMText* text) const {
    std::u32string chars;
    if (text == nullptr || text->length == 0) return chars;
    auto valid = [](char32_t c) { return c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF) ? c : U'\uFFFD'; };
    if (text->encoding_is_wchar) {
        if (text->string.wide_char == nullptr) return chars;
        for (unsigned short i = 0; i < text->length; ++i) chars += valid(static_cast<char32_t>(text->string.wide_char[i]));
        return chars;
    }
    if (text->string.multi_byte == nullptr) return chars;
    std::string utf8 = text->string.multi_byte;
    if (const std::string& codeset = FMethod.Codeset(); !codeset.empty() && codeset != "UTF-8") {
        iconv_t convert = iconv_open("UTF-8", codeset.c_str());
        if (convert != reinterpret_cast<iconv_t>(-1)) {
            std::string out(utf8.size() * 4 + 4, '\0');
            char* in = utf8.data();
            std::size_t inLeft = utf8.size();
            char* to = out.data();
            std::size_t outLeft = out.size();
            iconv(convert, &in, &inLeft, &to, &outLeft);
            iconv_close(convert);
            out.resize(out.size() - outLeft);
            utf8 = std::move(out);
        }
    }
    for (std::size_t at = 0; at < utf8.size();) {
        const char32_t c = NextTypedChar(utf8, at);
        chars += c >= 0xDC80 && c <= 0xDCFF ? U'\uFFFD' : valid(c);
    }
    return chars;
}

void TX11Keyboard::ReportPreedit() {
    TComposition now = FPreedit.Composition();
    if (now == FReported) return;
    FReported = now;
    FEvents.CompositionChanged(now);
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
