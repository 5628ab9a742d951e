/*
 * A backend without a screen: windows are back buffers in memory, keys are ready-made
 * translations, and time is a counter. Windows register themselves with the backend, which holds
 * the focus, the clock and the clipboard they share, so the backend must outlive them. Keys go
 * through a window's TranslateKey, where the simulated input method may swallow them or send back
 * committed text as a new key event. The clock moves in WaitEvents by the timeout asked for,
 * without sleeping.
 */
#include "platform/backend/headless/HeadlessBackend.h"

#include <algorithm>

#include "platform/backend/WaitSources.h"

namespace pickchar {

// --- THeadlessKey ---------------------------------------------------------------

std::shared_ptr<const THeadlessKey> THeadlessKey::Make(TKeyTranslation::TKind kind, TWord key, TShiftState shift,
                                                       std::string chars) {
    TKeyTranslation meaning;
    meaning.Kind = kind;
    meaning.Key = key;
    meaning.Shift = shift;
    meaning.Chars = std::move(chars);
    return std::make_shared<const THeadlessKey>(std::move(meaning));
}

namespace {

// Ties a virtual key to the X symbol and name that Stroke reports for it.
struct TNamedKey {
    TWord Key;
    std::uint32_t Symbol;
    const char* Name;
};

// The X symbols of the keys that type no graphic character.
constexpr TNamedKey NamedKeys[] = {
    {VK_SPACE, 0x0020, "space"},      {VK_TAB, 0xFF09, "Tab"},       {VK_RETURN, 0xFF0D, "Return"},
    {VK_ESCAPE, 0xFF1B, "Escape"},    {VK_BACK, 0xFF08, "BackSpace"}, {VK_DELETE, 0xFFFF, "Delete"},
    {VK_INSERT, 0xFF63, "Insert"},    {VK_HOME, 0xFF50, "Home"},      {VK_END, 0xFF57, "End"},
    {VK_PRIOR, 0xFF55, "Prior"},      {VK_NEXT, 0xFF56, "Next"},      {VK_LEFT, 0xFF51, "Left"},
    {VK_UP, 0xFF52, "Up"},            {VK_RIGHT, 0xFF53, "Right"},    {VK_DOWN, 0xFF54, "Down"},
    {VK_SHIFT, 0xFFE1, "Shift_L"},    {VK_CONTROL, 0xFFE3, "Control_L"}, {VK_MENU, 0xFFE9, "Alt_L"},
};

}  // namespace

// Builds the stroke from the translation alone: named keys come from the table, others from the
// character they type. A key with neither keeps symbol 0 and an empty text.
std::optional<TKeyStroke> THeadlessKey::Stroke() const {
    // Text committed by the input method is no key going down or up, so it has no stroke.
    if (Meaning.Kind != TKeyTranslation::TKind::Down && Meaning.Kind != TKeyTranslation::TKind::Up) return std::nullopt;
    TKeyStroke stroke;
    stroke.Press = Meaning.Kind == TKeyTranslation::TKind::Down;
    // There is no hardware here; the virtual key serves as the code, which is the same for press
    // and release.
    stroke.Code = Meaning.Key;
    if (Meaning.Shift.Contains(ssShift)) stroke.Modifiers |= 0x1;
    if (Meaning.Shift.Contains(ssCtrl)) stroke.Modifiers |= 0x4;
    if (Meaning.Shift.Contains(ssAlt)) stroke.Modifiers |= 0x8;
    for (const TNamedKey& named : NamedKeys) {
        if (named.Key != Meaning.Key) continue;
        // X names Shift+Tab a key of its own.
        const bool backTab = named.Key == VK_TAB && Meaning.Shift.Contains(ssShift);
        stroke.Symbol = backTab ? 0xFE20 : named.Symbol;
        stroke.Text = backTab ? "ISO_Left_Tab" : named.Name;
        return stroke;
    }
    // Letters and digits as the keyboard types them; any other key by the
    // character it typed.
    char32_t c = 0;
    if (Meaning.Key >= 'A' && Meaning.Key <= 'Z') {
        // Letters ignore Chars, so a release, or a press with Control, still names its letter: 'A'
        // is 65, and 65 + 32 = 97 is 'a'.
        c = Meaning.Shift.Contains(ssShift) ? Meaning.Key : Meaning.Key + 32;
    } else if (Meaning.Key >= '0' && Meaning.Key <= '9' && !Meaning.Shift.Contains(ssShift)) {
        c = Meaning.Key;
    } else if (!Meaning.Chars.empty()) {
        std::size_t at = 0;
        // Only the first character counts, as a stroke carries one symbol. Shift+1 with "!" in
        // Chars comes here and reports "!".
        c = NextTypedChar(Meaning.Chars, at);
    }
    if (c != 0) {
        // X uses Latin-1 characters as their own symbols and marks other Unicode ones with
        // 0x01000000, so U+20AC becomes 0x010020AC.
        stroke.Symbol = c < 0x100 ? static_cast<std::uint32_t>(c) : 0x01000000 | static_cast<std::uint32_t>(c);
        stroke.Text = TypedCharBytes(c);
    }
    return stroke;
}

// --- THeadlessWindow ----------------------------------------------------------

THeadlessWindow::THeadlessWindow(THeadlessBackend& backend, const TNativeWindowParams& params,
                                 TWindowEvents& events)
    : FBackend(backend),
      FEvents(events),
      FBackBuffer(WindowDeviceSide(backend.Scale(), params.Bounds.Width()),
                  WindowDeviceSide(backend.Scale(), params.Bounds.Height())),
      FTitle(params.Title),
      FBounds(params.Bounds),
      FPopup(params.Popup) {
    FBackBuffer.SetScale(backend.Scale());
    // The backend keeps a plain pointer, which the destructor must take out again.
    FBackend.FWindows.push_back(this);
}

THeadlessWindow::~THeadlessWindow() {
    std::erase(FBackend.FWindows, this);
    // Clears the focus without sending FocusOut, unlike Hide.
    if (FBackend.FFocused == this) FBackend.FFocused = nullptr;
}

void THeadlessWindow::SetBounds(const TRect& bounds) {
    FBounds = bounds;
    FBackBuffer.Resize(WindowDeviceSide(Scale(), bounds.Width()), WindowDeviceSide(Scale(), bounds.Height()));
}

void THeadlessWindow::SetScale(TDeviceScale scale) {
    // An unchanged scale sends no event and leaves the buffer alone.
    if (scale == Scale()) return;
    FBackBuffer.SetScale(scale);
    FBackBuffer.Resize(WindowDeviceSide(scale, FBounds.Width()), WindowDeviceSide(scale, FBounds.Height()));
    // Sent last, because a handler may repaint at once, as TMessageBox does, and needs the buffer
    // at its new scale and size.
    FEvents.ScaleChanged();
}

void THeadlessWindow::Hide() {
    // Cleared before FocusOut goes out, so a handler that calls RequestFocus on this window is
    // refused.
    FShown = false;
    if (FBackend.FFocused == this) {
        FBackend.FFocused = nullptr;
        FEvents.FocusOut();
    }
}

void THeadlessWindow::RequestFocus() {
    // Popups and hidden windows never take the focus this way.
    if (!FPopup && FShown) FBackend.Focus(this);
}

TKeyTranslation THeadlessWindow::TranslateKey(const TNativeKey& native) {
    const auto* key = dynamic_cast<const THeadlessKey*>(&native);
    if (key == nullptr) return {};
    const TKeyTranslation& meaning = key->Meaning;
    // A release follows its press: one the input method took is not
    // reported, wherever the focus is now.
    if (meaning.Kind == TKeyTranslation::TKind::Up && FInputMethod.TakeRelease(meaning.Key)) return {};
    if (!FInputMethodEnabled || !FBackend.FInputMethodOn) return meaning;
    std::string commit;
    // A copy taken before Filter runs, to tell whether the key changed the composition.
    const TComposition before = FInputMethod.Preedit();
    const bool taken = FInputMethod.Filter(meaning, commit);
    if (TComposition now = FInputMethod.Preedit(); now != before) FEvents.CompositionChanged(now);
    if (!commit.empty()) {
        // The commit travels as a separate event with key 0, after the composition change has been
        // reported.
        FEvents.Key(THeadlessKey::Make(TKeyTranslation::TKind::Commit, 0, {}, std::move(commit)));
    }
    return taken ? TKeyTranslation{} : meaning;
}

// --- THeadlessBackend -----------------------------------------------------------

std::unique_ptr<TNativeWindow> THeadlessBackend::CreateNativeWindow(const TNativeWindowParams& params,
                                                                    TWindowEvents& events) {
    return std::make_unique<THeadlessWindow>(*this, params, events);
}

bool THeadlessBackend::PollEvents() {
    ServeWaitSources();
    return FClipboard.Deliver(FNow);
}

bool THeadlessBackend::WaitEvents(std::optional<std::chrono::milliseconds> timeout) {
    // A timeout of 0 only collects what is ready.
    if (HaveWaitSources()) WaitWithSources({}, 0);
    // Simulated time: waiting 50 ms adds 50 to the clock at once, and clipboard deliveries due by
    // then follow. Without a timeout the clock stands still.
    if (timeout) FNow += *timeout;
    FClipboard.Deliver(FNow);
    return true;
}

void THeadlessBackend::Focus(THeadlessWindow* window) {
    if (FFocused == window) return;
    THeadlessWindow* old = FFocused;
    // Updated before either event, so both handlers already see the new focus; the old window
    // hears first. A null window just takes the focus away.
    FFocused = window;
    if (old != nullptr) old->Events().FocusOut();
    if (window != nullptr) window->Events().FocusIn();
}

// Keeps a headless backend already in use, with its windows and clock, and replaces one of another
// kind.
THeadlessBackend& HeadlessBackend() {
    if (auto* headless = dynamic_cast<THeadlessBackend*>(&Backend())) {
        SetBackend(nullptr);  // the one in use becomes the program's choice
        return *headless;
    }
    SetBackend(std::make_unique<THeadlessBackend>());
    return dynamic_cast<THeadlessBackend&>(Backend());
}

}  // namespace pickchar
