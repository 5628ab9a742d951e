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
    FBackend.FWindows.push_back(this);
}

THeadlessWindow::~THeadlessWindow() {
    std::erase(FBackend.FWindows, this);
    if (FBackend.FFocused == this) FBackend.FFocused = nullptr;
}

void THeadlessWindow::SetBounds(const TRect& bounds) {
    FBounds = bounds;
    FBackBuffer.Resize(WindowDeviceSide(Scale(), bounds.Width()), WindowDeviceSide(Scale(), bounds.Height()));
}

void THeadlessWindow::SetScale(TDeviceScale scale) {
    if (scale == Scale()) return;
    FBackBuffer.SetScale(scale);
    FBackBuffer.Resize(WindowDeviceSide(scale, FBounds.Width()), WindowDeviceSide(scale, FBounds.Height()));
    FEvents.ScaleChanged();
}

void THeadlessWindow::Hide() {
    FShown = false;
    if (FBackend.FFocused == this) {
        FBackend.FFocused = nullptr;
        FEvents.FocusOut();
    }
}

void THeadlessWindow::RequestFocus() {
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
    const TComposition before = FInputMethod.Preedit();
    const bool taken = FInputMethod.Filter(meaning, commit);
    if (TComposition now = FInputMethod.Preedit(); now != before) FEvents.CompositionChanged(now);
    if (!commit.empty()) {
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
    if (HaveWaitSources()) WaitWithSources({}, 0);
    if (timeout) FNow += *timeout;
    FClipboard.Deliver(FNow);
    return true;
}

void THeadlessBackend::Focus(THeadlessWindow* window) {
    if (FFocused == window) return;
    THeadlessWindow* old = FFocused;
    FFocused = window;
    if (old != nullptr) old->Events().FocusOut();
    if (window != nullptr) window->Events().FocusIn();
}

THeadlessBackend& HeadlessBackend() {
    if (auto* headless = dynamic_cast<THeadlessBackend*>(&Backend())) {
        SetBackend(nullptr);  // the one in use becomes the program's choice
        return *headless;
    }
    SetBackend(std::make_unique<THeadlessBackend>());
    return dynamic_cast<THeadlessBackend&>(Backend());
}

}  // namespace pickchar
