#pragma once
// Forms, the hint window and the application object with its message loop.

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Export.h"
#include "platform/controls/Controls.h"
#include "platform/backend/Backend.h"

namespace pickchar {

class TNativeWindow;
class TSurface;
class THintWindow;

using TCloseEvent = TEvent<void(TObject* Sender)>;

// An input event of a native window, queued until the loop takes it. A key
// is queued untranslated and translated only when it is taken.
struct PICKCHAR_API TInputEvent {
    enum class TKind : std::uint8_t {
        Key, MouseDown, MouseUp, MouseMove, MouseLeave, FocusIn, FocusOut, Close, Resize
    };
    TCustomForm* Form = nullptr;
    TKind Kind = TKind::Key;
    std::shared_ptr<const TNativeKey> NativeKey;
    TShiftState Shift;
    TMouseButton Button = TMouseButton::mbLeft;
    TPoint Pos;
    bool DoubleClick = false;
};

// A top-level window. Its controls are rectangles of its native window;
// the form paints them into the window's back buffer: the background where
// it shows and something changed, then the controls in z-order, each
// clipped to itself and translated to its origin. Left and Top are the screen position, Width and Height the size
// of the client area.
class PICKCHAR_API TCustomForm : public TWinControl {
public:
    explicit TCustomForm(TComponent* AOwner);
    ~TCustomForm() override;
    static const TClassInfo& StaticClassInfo();
    const TClassInfo& ClassType() const override;

    TWinControl* ActiveControl() const { return FActiveControl; }
    // Raises EInvalidOperation ("Cannot focus a disabled or invisible
    // window") for a control that cannot take the focus, except while loading.
    void SetActiveControl(TWinControl* control);
    void FocusControl(TWinControl* control);
    void SetFocus() override;
    bool CanFocus() const override;
    // The form's window holds the system focus.
    bool Active() const { return FActive; }
    // The control that holds the system focus (the form itself when none).
    TWinControl* FocusedControl() const;

    void Show();
    void Hide();
    void Close();
    const TCloseEvent& OnClose() const { return FOnClose; }
    void SetOnClose(TCloseEvent h) { FOnClose = std::move(h); }

    bool KeyPreview() const { return FKeyPreview; }
    void SetKeyPreview(bool value) { FKeyPreview = value; }
    int PixelsPerInch() const { return FPixelsPerInch; }
    void SetPixelsPerInch(int value) { FPixelsPerInch = value; }
    int TextHeight() const { return FTextHeight; }
    void SetTextHeight(int value) { FTextHeight = value; }

    // Creates the native window (and so every handle) if it does not exist.
    void HandleNeeded();
    TNativeWindow* NativeWindow() const { return FWindow.get(); }

    // Marks a part of the form (client coordinates) for the next paint.
    void InvalidateRect(const TRect& rect);
    bool NeedsPaint() const { return !FInvalid.empty(); }
    // Paints every invalid part now and shows it.
    void PaintInvalid();
    // The back buffer, painted up to date; for screenshots.
    TSurface& Surface();
    void SaveScreenshot(const std::string& path);

    void WndProc(TMessage& message) override;
    void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;

protected:
    // Reads the form resource registered for this form's class; a form
    // class calls it from its constructor. Raises EResNotFound when the
    // program has none for the class, EReadError when it cannot be read.
    void ReadFormResource();
    void Loaded() override;
    std::unique_ptr<TAccessible> CreateAccessible() override;

private:
    friend class TWinControl;
    friend class TControl;
    friend class TApplication;
    class TEventSink;

    // The bounds of the native window: the form's, within what a window
    // can be. The first time the size must shrink, standard error says so.
    TRect WindowBounds();
    void SetFocusedControl(TWinControl* control);
    void SetWindowFocus();
    void DefocusControl(TWinControl* control, bool removing);
    void Activate();
    void Deactivate();
    void AccessibleShownChanged();
    void ControlDestroying(TControl* control);
    void CMDialogKey(TMessage& message);
    void PaintRect(const TRect& rect, const std::vector<TRect>& damage, bool damageAll);
    std::vector<TRect> BackgroundParts(const TRect& rect, const std::vector<TRect>& damage, bool damageAll) const;
    void PaintChildren(TWinControl& parent, TPoint origin, const TRect& clip);
    void HandleInput(const TInputEvent& event);
    void HandleKey(const TNativeKey& key);
    void DispatchKeyDown(TWord key, TShiftState shift, const std::string& chars);
    void DispatchKeyUp(TWord key, TShiftState shift);
    void DispatchCommit(const std::string& text);
    void PostChars(TWinControl* target, const std::string& chars, TShiftState shift);
    void UpdateInputMethod();
    void DispatchMouse(std::uint32_t msg, TShiftState shift, TPoint p);
    TControl* MouseTarget(TPoint p, TPoint& local);
    void SetMouseControl(TControl* control);

    std::unique_ptr<TEventSink> FSink;
    std::unique_ptr<TNativeWindow> FWindow;
    TWinControl* FActiveControl = nullptr;
    TWinControl* FFocusedControl = nullptr;
    TControl* FMouseControl = nullptr;  // under the pointer, for hints and enter/leave
    // The control whose keys go through the input method now (null while
    // they go to no input method), and the last control they went to: text
    // the input method commits after the focus has left that control, for
    // keys it took before, still belongs to it.
    TWinControl* FInputMethodControl = nullptr;
    TWinControl* FComposer = nullptr;
    bool FActive = false;
    TShiftState FButtons;  // mouse buttons held down
    bool FKeyPreview = false;
    bool FSizeLimitReported = false;
    int FPixelsPerInch = 96;
    int FTextHeight = 13;
    std::vector<TRect> FInvalid;  // form client coordinates, disjoint enough to merge cheaply
    // Every rectangle invalidated since the last paint, unmerged, for where
    // the background must be painted again; all of it once there are too
    // many to keep.
    std::vector<TRect> FDamage;
    bool FDamageAll = false;
    std::unique_ptr<TCanvas> FCanvas;
    TCloseEvent FOnClose;
};

class PICKCHAR_API TForm : public TCustomForm {
public:
    explicit TForm(TComponent* AOwner);
    static const TClassInfo& StaticClassInfo();
    const TClassInfo& ClassType() const override;

private:
    bool IsFormColorStored() const { return Color() != clBtnFace; }
};

// The window that shows a control's Hint after the pointer rests on it.
class PICKCHAR_API THintWindow : public TCustomControl {
public:
    explicit THintWindow(TComponent* AOwner);
    ~THintWindow() override;
    void ActivateHint(TPoint screenPos, const std::string& text);
    void ReleaseHandle();
    bool IsShown() const;
    const std::string& HintText() const { return Text(); }

protected:
    void Paint() override;

private:
    class TSink;
    std::unique_ptr<TSink> FSink;
    std::unique_ptr<TNativeWindow> FWindow;
};

using TExceptionEvent = TEvent<void(TObject* Sender, const std::exception& E)>;

// The application: the forms, the message queue and the loop. Posted
// messages are taken before the next input event, and painting happens
// when both are empty, so a paint shows the state at the end of the
// messages before it.
class PICKCHAR_API TApplication : public TComponent {
public:
    explicit TApplication(TComponent* AOwner);
    ~TApplication() override;

    // Chooses the window system unless the program chose a backend itself
    // (ChooseBackend): X11 on $DISPLAY; raises EWindowSystemError when no
    // display can be opened.
    void Initialize();
    // Creates a form of class T owned by the application, after Initialize
    // (which does nothing once a backend is chosen). `reference` is
    // assigned before T's constructor runs, as forms read their resource in
    // the constructor and handlers may already use the global. The first
    // form created is the main form.
    template <class T>
    void CreateForm(T*& reference);
    // Shows the main form and processes messages until it closes. Returns
    // when no form is visible any more, as no input can reach the loop
    // then; raises EInvalidOperation instead of waiting on a backend that
    // has no input source (headless).
    void Run();
    // Handles everything that is pending, paints, and returns.
    void ProcessMessages();
    // Waits for and handles at least one message; false when the loop must
    // end. Raises as Run does instead of waiting for ever.
    bool HandleMessage();
    void Terminate() { FTerminated = true; }
    bool Terminated() const { return FTerminated; }

    TCustomForm* MainForm() const { return FMainForm; }
    // The forms in the order of their creation.
    int FormCount() const { return static_cast<int>(FForms.size()); }
    TCustomForm* Forms(int index) const { return FForms.at(static_cast<std::size_t>(index)); }
    // The root of what assistive technology sees, made on first use.
    TAccessible* Accessible();
    const std::string& Title() const { return FTitle; }
    void SetTitle(const std::string& value) { FTitle = value; }

    // Posts a message to a control; it runs after the current message.
    void PostMessage(TControl* target, std::uint32_t msg, std::int64_t wparam = 0, std::int64_t lparam = 0);
    // Queues an input event from a native window.
    void QueueInput(TInputEvent event);

    // Reports an exception that escaped an event handler or a message; the
    // loop goes on. Writes to standard error unless OnException is set.
    void HandleException(const std::exception& e);
    const TExceptionEvent& OnException() const { return FOnException; }
    void SetOnException(TExceptionEvent h) { FOnException = std::move(h); }

    // Hints.
    bool ShowHint() const { return FShowHint; }
    void SetShowHint(bool value) { FShowHint = value; }
    std::chrono::milliseconds HintPause() const { return FHintPause; }
    void SetHintPause(std::chrono::milliseconds value) { FHintPause = value; }
    THintWindow* HintWindow() const { return FHintWindow; }
    void CancelHint();

    // Called by forms.
    void FormCreated(TCustomForm* form);
    void FormDestroying(TCustomForm* form);
    void ControlDestroying(TControl* control);
    void HintMouseMessage(TControl* control, TPoint screenPos);
    TControl* CaptureControl() const { return FCaptureControl; }
    void SetCaptureControl(TControl* control) { FCaptureControl = control; }
    // Runs a message handler, reporting what it raises.
    void SafeDispatch(const std::function<void()>& handler);

private:
    struct TPosted {
        TControl* Target;
        TMessage Message;
    };
    bool ProcessOne();
    // One message, else the painting; whether the loop is idle then
    // (nothing posted or queued, not terminated), so it may wait for input.
    bool HandlePending();
    void WaitForInput();
    void CheckHintTimer();
    void PaintForms();
    std::optional<std::chrono::milliseconds> NextTimeout() const;

    std::deque<TPosted> FPosted;
    std::deque<TInputEvent> FInput;
    std::vector<TCustomForm*> FForms;
    TCustomForm* FMainForm = nullptr;
    TControl* FCaptureControl = nullptr;
    std::string FTitle;
    bool FTerminated = false;
    TExceptionEvent FOnException;
    bool FShowHint = true;
    std::chrono::milliseconds FHintPause{500};
    TControl* FHintControl = nullptr;
    std::optional<std::chrono::milliseconds> FHintDue;
    TPoint FHintPos;
    THintWindow* FHintWindow = nullptr;
    std::unique_ptr<TAccessible> FAccessible;
};

// The one application object, created with the program's first use of the
// layer and freed at exit. From then on, an exception that leaves main ends
// the program with its message on standard error and status 1.
extern PICKCHAR_API TApplication* Application;

template <class T>
void TApplication::CreateForm(T*& reference) {
    Initialize();
    // The storage is known before the constructor runs, so `reference`
    // can be valid while the form reads its resource.
    void* storage = ::operator new(sizeof(T));
    reference = static_cast<T*>(storage);
    try {
        new (storage) T(this);
    } catch (...) {
        reference = nullptr;
        ::operator delete(storage);
        throw;
    }
    if (FMainForm == nullptr) FMainForm = reference;
}

}  // namespace pickchar
