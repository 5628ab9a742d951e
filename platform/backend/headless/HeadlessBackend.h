#pragma once
// The headless backend: windows are image surfaces, input is injected by
// code, the bell is a counter and time passes only when told. It is in use
// until a program chooses a backend, and it is the one tests and
// screenshots choose. Its device scale is what it is given (1 unless told),
// never the environment's, so tests draw the same pixels wherever they run.

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Export.h"
#include "platform/backend/Backend.h"
#include "platform/backend/headless/HeadlessInputMethod.h"
#include "platform/render/Surface.h"

namespace pickchar {

class TCustomForm;
class TControl;

// A key of the headless backend: what it means without an input method.
class PICKCHAR_API THeadlessKey final : public TNativeKey {
public:
    explicit THeadlessKey(TKeyTranslation meaning) : Meaning(std::move(meaning)) {}
    static std::shared_ptr<const THeadlessKey> Make(TKeyTranslation::TKind kind, TWord key, TShiftState shift,
                                                    std::string chars = {});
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
    // through this window's THeadlessInputMethod; what it commits arrives
    // as a further key, after the events queued by then.
    TKeyTranslation TranslateKey(const TNativeKey& key) override;
    void SetInputMethodEnabled(bool enabled) override { FInputMethodEnabled = enabled; }
    std::string EndComposition() override { return FInputMethod.Reset(); }

    // The display's density changed: the back buffer takes the new scale
    // and the window says so, as an X window does.
    void SetScale(TDeviceScale scale);
    TWindowEvents& Events() { return FEvents; }
    const std::string& Title() const { return FTitle; }
    const TRect& Bounds() const { return FBounds; }
    bool Popup() const { return FPopup; }
    bool InputMethodEnabled() const { return FInputMethodEnabled; }
    const THeadlessInputMethod& InputMethod() const { return FInputMethod; }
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
    int FPresentCount = 0;
};

class PICKCHAR_API THeadlessBackend : public TBackend {
public:
    explicit THeadlessBackend(TDeviceScale scale = {}) : FScale(scale) {}
    std::string_view Name() const override { return "headless"; }
    std::unique_ptr<TNativeWindow> CreateNativeWindow(const TNativeWindowParams& params,
                                                      TWindowEvents& events) override;
    // Only the wait sources (WaitSources.h) can have work; they are served
    // without waiting, as the loop is busy.
    bool PollEvents() override;
    // Nothing arrives by itself: waiting lets the time pass instead.
    bool WaitEvents(std::optional<std::chrono::milliseconds> timeout) override;
    void Beep() override { ++FBeeps; }
    std::chrono::milliseconds Now() const override { return FNow; }
    TSize ScreenSize() const override { return TSize{1024, 768}; }
    // For the windows made from now on.
    TDeviceScale Scale() const override { return FScale; }
    void SetScale(TDeviceScale scale) { FScale = scale; }
    bool HasInputSource() const override { return false; }

    int BeepCount() const { return FBeeps; }
    void AdvanceTime(std::chrono::milliseconds by) { FNow += by; }
    THeadlessWindow* FocusedWindow() const { return FFocused; }
    void Focus(THeadlessWindow* window);
    const std::vector<THeadlessWindow*>& Windows() const { return FWindows; }
    // The user switched the input method on (hiragana) or off; off at first.
    bool InputMethodOn() const { return FInputMethodOn; }
    void SetInputMethodOn(bool on) { FInputMethodOn = on; }

private:
    friend class THeadlessWindow;
    std::vector<THeadlessWindow*> FWindows;
    THeadlessWindow* FFocused = nullptr;
    bool FInputMethodOn = false;
    int FBeeps = 0;
    std::chrono::milliseconds FNow{0};
    TDeviceScale FScale;
};

// The headless backend in use, which becomes the program's choice (so
// Application->Initialize() keeps it); installs a fresh one when another
// backend is in use.
PICKCHAR_API THeadlessBackend& HeadlessBackend();

// Drives a form as a user would, through the same path as real input: key
// presses typing the characters of a US keyboard, mouse presses and moves,
// losing the focus, and time passing. Each action runs the message loop
// until it is idle, unless AutoProcess is off.
class PICKCHAR_API THeadlessDriver {
public:
    explicit THeadlessDriver(TCustomForm& form);

    bool AutoProcess = true;

    void KeyDown(TWord key, TShiftState shift = {});
    // A key down with explicit characters, as an input method delivers them.
    void KeyDownWithChars(TWord key, TShiftState shift, std::string_view chars);
    void KeyUp(TWord key, TShiftState shift = {});
    void Key(TWord key, TShiftState shift = {});
    // Each byte of `text` as a key press and release (a multi-byte UTF-8
    // character as one press that types it).
    void Type(std::string_view text);
    // Text the input method commits, as after a conversion.
    void Commit(std::string_view text);

    void MouseDown(TPoint p, TMouseButton button = TMouseButton::mbLeft, TShiftState shift = {});
    void MouseUp(TPoint p, TMouseButton button = TMouseButton::mbLeft, TShiftState shift = {});
    void MouseMove(TPoint p, TShiftState shift = {});
    void Click(TPoint p, TMouseButton button = TMouseButton::mbLeft);
    // Two clicks, the second press reported as a double click.
    void DoubleClick(TPoint p);
    // The middle of a control, in form coordinates.
    static TPoint CenterOf(const TControl& control);
    void ClickControl(const TControl& control, TMouseButton button = TMouseButton::mbLeft);

    // The window loses the keyboard focus, which also cancels a mouse mode.
    void FocusOut();
    void FocusIn();
    void AdvanceTime(std::chrono::milliseconds by);

    void ProcessMessages();
    int Beeps() const;
    TSurface& Screenshot();

    // The characters a key types on a US keyboard with these modifiers.
    static std::string CharsOf(TWord key, TShiftState shift);

private:
    TWindowEvents& Events();
    void Send(TKeyTranslation::TKind kind, TWord key, TShiftState shift, std::string chars = {});
    THeadlessWindow& Window();
    void Done();
    TCustomForm& FForm;
};

}  // namespace pickchar
