#pragma once
// TApplication, the one application object: the forms, the message queue
// and the loop, hints; and CreateForm.

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/core/Export.h"
#include "platform/controls/ControlRef.h"
#include "platform/controls/Form.h"
#include "platform/controls/HintWindow.h"

namespace pickchar {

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
    // (ChooseBackend): Wayland when a compositor answers, else X11 on
    // $DISPLAY, or the one PICKCHAR_BACKEND names; raises
    // EWindowSystemError when no display can be opened.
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
    // The form that ShowModal runs now, the innermost one; null when none.
    TCustomForm* ModalForm() const;
    // The root of what assistive technology sees, made on first use.
    TAccessible* Accessible();
    const std::string& Title() const { return FTitle; }
    void SetTitle(const std::string& value) { FTitle = value; }

    // Posts a message to a control; it runs after the current message.
    void PostMessage(TControl* target, std::uint32_t msg, std::int64_t wparam = 0, std::int64_t lparam = 0);
    void PostMessage(TControl* target, const TMessage& message);
    // Runs `call` after the current message, as a posted message runs,
    // unless `target` has gone by then: what a request from outside the
    // loop sets off (a screen reader's action, answered on the bus while
    // the bus's dispatch still runs), which may show a modal form.
    void PostCall(TControl* target, std::function<void()> call);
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
    void HintMouseMessage(TControl* control, TPoint screenPos);
    TControl* CaptureControl() const { return FCaptureControl; }
    void SetCaptureControl(TControl* control) { FCaptureControl = control; }
    // Runs a message handler, reporting what it raises.
    void SafeDispatch(const std::function<void()>& handler);

private:
    struct TPosted {
        TControlRef<TControl> Target;
        TMessage Message;
        std::function<void()> Call;  // run instead of the message when set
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
    TControlRef<TCustomForm> FMainForm;
    TControlRef<TControl> FCaptureControl;
    std::string FTitle;
    bool FTerminated = false;
    TExceptionEvent FOnException;
    bool FShowHint = true;
    std::chrono::milliseconds FHintPause{500};
    TControlRef<TControl> FHintControl;
    std::optional<std::chrono::milliseconds> FHintDue;
    TPoint FHintPos;
    TControlRef<THintWindow> FHintWindow;
    std::unique_ptr<TAccessible> FAccessible;
};

// The one application object, created with the program's first use of the
// layer and freed at exit. From then on, an exception that leaves main ends
// the program with its message on standard error and status 1.
extern PICKCHAR_API TApplication* Application;

template <class T>
void TApplication::CreateForm(T*& reference) {
    static_assert(std::is_base_of_v<TCustomForm, T>, "CreateForm makes forms");
    Initialize();
    // The storage is known before the constructor runs, so `reference`
    // can be valid while the form reads its resource. It is what `delete`
    // frees, aligned for T; once T stands, `reference` is set from it.
    constexpr bool overAligned = alignof(T) > __STDCPP_DEFAULT_NEW_ALIGNMENT__;
    void* storage = nullptr;
    if constexpr (overAligned) {
        storage = ::operator new(sizeof(T), std::align_val_t{alignof(T)});
    } else {
        storage = ::operator new(sizeof(T));
    }
    reference = static_cast<T*>(storage);
    try {
        reference = ::new (storage) T(this);
    } catch (...) {
        reference = nullptr;
        if constexpr (overAligned) {
            ::operator delete(storage, std::align_val_t{alignof(T)});
        } else {
            ::operator delete(storage);
        }
        throw;
    }
    if (FMainForm == nullptr) FMainForm = reference;
}

}  // namespace pickchar
