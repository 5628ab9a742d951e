#pragma once
// The headless backend: windows are image surfaces, input is injected by
// code, the bell is a counter, the clipboard is in memory and time passes
// only when told. It is in use
// until a program chooses a backend, and it is the one tests and
// screenshots choose. Its device scale is what it is given (1 unless told),
// never the environment's, so tests draw the same pixels wherever they run.

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Export.h"
#include "platform/backend/Backend.h"
#include "platform/backend/headless/HeadlessClipboard.h"
#include "platform/backend/headless/HeadlessInputMethod.h"
#include "platform/graphics/Surface.h"

namespace pickchar {

// A key of the headless backend: what it means without an input method.
class PICKCHAR_API THeadlessKey final : public TNativeKey {
public:
    explicit THeadlessKey(TKeyTranslation meaning) : Meaning(std::move(meaning)) {}
    static std::shared_ptr<const THeadlessKey> Make(TKeyTranslation::TKind kind, TWord key, TShiftState shift,
                                                    std::string chars = {});
    // As X would name the key; the virtual key stands for the hardware
    // code, and there is no clock.
    std::optional<TKeyStroke> Stroke() const override;
    const TKeyTranslation Meaning;
};

class PICKCHAR_API THeadlessWindow : public TNativeWindow {
public:
    THeadlessWindow(class THeadlessBackend& backend, const TNativeWindowParams& params, TWindowEvents& events);
    ~THeadlessWindow() override;

    TDeviceScale Scale() const override { return FBackBuffer.Scale(); }
    void SetTitle(const std::string& title) override { FTitle = title; }
    void SetBounds(const TRect& bounds) override;
    void Show() override { FShown = true; }
    void Hide() override;
    bool IsShown() const override { return FShown; }
    void RequestFocus() override;
    TSurface& BackBuffer() override { return FBackBuffer; }
    void Present(const TRect&) override { ++FPresentCount; }
    // With the backend's input method on and enabled here, keys pass
    // through this window's THeadlessInputMethod; a change of what it
    // composes is reported, and what it commits arrives as a further key,
    // after the events queued by then.
    TKeyTranslation TranslateKey(const TNativeKey& key) override;
    void SetInputMethodEnabled(bool enabled) override { FInputMethodEnabled = enabled; }
    std::string EndComposition() override { return FInputMethod.Reset(); }
    void SetCompositionSpot(const TRect& caret) override { FCompositionSpot = caret; }

    // The display's density changed: the back buffer takes the new scale
    // and the window says so, as an X window does.
    void SetScale(TDeviceScale scale);
    TWindowEvents& Events() { return FEvents; }
    const std::string& Title() const { return FTitle; }
    const TRect& Bounds() const { return FBounds; }
    bool Popup() const { return FPopup; }
    bool InputMethodEnabled() const { return FInputMethodEnabled; }
    const THeadlessInputMethod& InputMethod() const { return FInputMethod; }
    // Where the form last said the caret of the control that takes text is.
    const TRect& CompositionSpot() const { return FCompositionSpot; }
    int PresentCount() const { return FPresentCount; }

private:
    THeadlessBackend& FBackend;
    TWindowEvents& FEvents;
    TSurface FBackBuffer;
    std::string FTitle;
    TRect FBounds;
    bool FPopup = false;
    bool FShown = false;
    bool FInputMethodEnabled = false;
    THeadlessInputMethod FInputMethod;
    TRect FCompositionSpot;
    int FPresentCount = 0;
};

class PICKCHAR_API THeadlessBackend : public TBackend {
public:
    explicit THeadlessBackend(TDeviceScale scale = {}) : FScale(scale) {}
    std::string_view Name() const override { return "headless"; }
    std::unique_ptr<TNativeWindow> CreateNativeWindow(const TNativeWindowParams& params,
                                                      TWindowEvents& events) override;
    // Only the wait sources (WaitSources.h) and the clipboard's answers can
    // have work; the sources are served without waiting, as the loop is
    // busy. Whether an answer was due.
    bool PollEvents() override;
    // Nothing arrives by itself: waiting lets the time pass instead, and
    // then the answers due by then run.
    bool WaitEvents(std::optional<std::chrono::milliseconds> timeout) override;
    void Beep() override { ++FBeeps; }
    std::chrono::milliseconds Now() const override { return FNow; }
    TSize ScreenSize() const override { return TSize{1024, 768}; }
    // For the windows made from now on.
    TDeviceScale Scale() const override { return FScale; }
    void SetScale(TDeviceScale scale) { FScale = scale; }
    bool HasInputSource() const override { return false; }
    void SetClipboardText(std::string text) override { FClipboard.SetText(std::move(text)); }
    TClipboardRequest RequestClipboardText(TClipboardAnswer answer) override {
        return FClipboard.Request(std::move(answer), FNow);
    }

    int BeepCount() const { return FBeeps; }
    void AdvanceTime(std::chrono::milliseconds by) { FNow += by; }
    THeadlessWindow* FocusedWindow() const { return FFocused; }
    void Focus(THeadlessWindow* window);
    const std::vector<THeadlessWindow*>& Windows() const { return FWindows; }
    // The user switched the input method on (hiragana) or off; off at first.
    bool InputMethodOn() const { return FInputMethodOn; }
    void SetInputMethodOn(bool on) { FInputMethodOn = on; }
    // For a test that plays the other programs of the desktop.
    THeadlessClipboard& Clipboard() { return FClipboard; }

private:
    friend class THeadlessWindow;
    std::vector<THeadlessWindow*> FWindows;
    THeadlessWindow* FFocused = nullptr;
    bool FInputMethodOn = false;
    int FBeeps = 0;
    std::chrono::milliseconds FNow{0};
    TDeviceScale FScale;
    THeadlessClipboard FClipboard;
};

// The headless backend in use, which becomes the program's choice (so
// Application->Initialize() keeps it); installs a fresh one when another
// backend is in use.
PICKCHAR_API THeadlessBackend& HeadlessBackend();

}  // namespace pickchar
