#include "platform/backend/x11/X11Keyboard.h"

#include <algorithm>

#include "platform/backend/x11/X11Translations.h"

namespace pickchar {

namespace {

bool IsKeypadKeySym(KeySym keysym) { return keysym >= XK_KP_Space && keysym <= XK_KP_Equal; }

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

void TX11InputMethod::Open() {
    if (XSupportsLocale() == False) return;
    if (XSetLocaleModifiers("") != nullptr) FMethod = XOpenIM(FDisplay, nullptr, nullptr, nullptr);
    if (FMethod == nullptr && XSetLocaleModifiers("@im=none") != nullptr) {
        FMethod = XOpenIM(FDisplay, nullptr, nullptr, nullptr);
    }
    if (FMethod == nullptr) return;
    XIMStyles* styles = nullptr;
    if (XGetIMValues(FMethod, XNQueryInputStyle, &styles, nullptr) != nullptr || styles == nullptr) {
        XCloseIM(FMethod);
        FMethod = nullptr;
        return;
    }
    // Only styles that need no drawing of ours: the input method shows its
    // own preedit window, or there is none.
    constexpr std::array<long, 3> preferred{XIMPreeditNothing | XIMStatusNothing, XIMPreeditNothing | XIMStatusNone,
                                            XIMPreeditNone | XIMStatusNone};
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
        return;
    }
    XIMCallback destroyed{reinterpret_cast<XPointer>(this), &TX11InputMethod::Destroyed};
    XSetIMValues(FMethod, XNDestroyCallback, &destroyed, nullptr);
}

void TX11InputMethod::Destroyed(XIM, XPointer self, XPointer) {
    auto* method = reinterpret_cast<TX11InputMethod*>(self);
    method->FMethod = nullptr;
    if (method->OnDestroyed) method->OnDestroyed();
}

// --- TX11Keyboard -----------------------------------------------------------------------

TX11Keyboard::TX11Keyboard(TX11InputMethod& method, Display* display, Window window, TWindowEvents& events)
    : FMethod(method), FDisplay(display), FWindow(window), FEvents(events) {
    FHeldKeys.fill(-1);
}

long TX11Keyboard::CreateInputContext() {
    if (FContext != nullptr || FMethod.Handle() == nullptr) return 0;
    FContext = XCreateIC(FMethod.Handle(), XNInputStyle, FMethod.Style(), XNClientWindow, FWindow, XNFocusWindow,
                         FWindow, nullptr);
    if (FContext == nullptr) return 0;
    // Made after the window took the focus: the key that asked for it is
    // filtered next.
    if (FHasFocus && FInputMethodEnabled) XSetICFocus(FContext);
    unsigned long wanted = 0;
    if (XGetICValues(FContext, XNFilterEvents, &wanted, nullptr) != nullptr) return 0;
    return static_cast<long>(wanted);
}

void TX11Keyboard::Release() {
    if (FContext != nullptr) XDestroyIC(FContext);
    FContext = nullptr;
}

void TX11Keyboard::SetInputMethodEnabled(bool enabled) {
    if (enabled == FInputMethodEnabled) return;
    FInputMethodEnabled = enabled;
    if (FContext == nullptr) return;
    if (enabled && FHasFocus)
        XSetICFocus(FContext);
    else
        XUnsetICFocus(FContext);
}

void TX11Keyboard::FocusIn() {
    FHasFocus = true;
    if (FContext != nullptr && FInputMethodEnabled) XSetICFocus(FContext);
}

void TX11Keyboard::FocusOut() {
    FHasFocus = false;
    if (FContext != nullptr) XUnsetICFocus(FContext);
    // The releases of keys held now go to another window.
    FHeldKeys.fill(-1);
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

std::string TX11Keyboard::LookupChars(XKeyEvent& key) {
    std::array<char, 64> small{};
    KeySym keysym = 0;
    if (FContext != nullptr && FInputMethodEnabled) {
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

void TX11Keyboard::KeyPressed(XKeyEvent& key) {
    const TWord vk = VirtualKeyOf(key);
    XKeyEvent lookup = key;
    lookup.state = X11LookupState(key.state, vk);
    const TShiftState shift = X11KeyShiftState(key.state, vk, true);
    const std::string chars = X11TypedChars(vk, shift, LookupChars(lookup));
    if (vk == 0 && chars.empty()) return;
    // Text an input method commits comes with key code 0, and no release.
    if (key.keycode > 0 && key.keycode < FHeldKeys.size()) FHeldKeys[key.keycode] = vk;
    FEvents.KeyDown(vk, shift, chars);
}

void TX11Keyboard::KeyReleased(const XKeyEvent& key) {
    if (key.keycode >= FHeldKeys.size() || FHeldKeys[key.keycode] < 0) return;
    const auto vk = static_cast<TWord>(FHeldKeys[key.keycode]);
    FHeldKeys[key.keycode] = -1;
    FEvents.KeyUp(vk, X11KeyShiftState(key.state, vk, false));
}

}  // namespace pickchar
