#include "platform/controls/Application.h"

#include <errno.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <utility>

#include "platform/controls/ControlAccessible.h"
#include "platform/controls/ExtCtrls.h"
#include "platform/controls/HintWindow.h"
#include "platform/controls/Menus.h"
#include "platform/controls/StdCtrls.h"
#include "platform/a11y/Accessibility.h"

namespace pickchar {

TApplication* Application = nullptr;

namespace {

std::terminate_handler PreviousTerminate = nullptr;

// An exception that leaves main ends the program as a failure the user can
// read, with its whole message on standard error and status 1, instead of
// an abort and a core dump. The stack is not unwound on the way here, so
// nothing is destroyed: the process ends at once.
[[noreturn]] void ReportUncaughtException() {
    if (const std::exception_ptr current = std::current_exception()) {
        std::string message;
        try {
            std::rethrow_exception(current);
        } catch (const std::exception& e) {
            message = ExceptionMessage(e);
        } catch (...) {
            message = "an exception that is not a std::exception ended the program";
        }
        const std::string line = std::string(program_invocation_short_name) + ": " + message + "\n";
        std::fflush(stdout);
        std::fwrite(line.data(), 1, line.size(), stderr);
        std::fflush(stderr);
        std::_Exit(1);
    }
    if (PreviousTerminate != nullptr) PreviousTerminate();
    std::abort();
}

// The application object lives from static initialisation to the end of the
// program. The backend is created first, so it is destroyed after the
// application has freed every form and window.
struct TFormsUnit {
    TFormsUnit() {
        PreviousTerminate = std::set_terminate(ReportUncaughtException);
        Backend();
        // The layer's own classes, for form resources, each built when a
        // resource first names it.
        RegisterClass("TForm", &TForm::StaticClassInfo);
        RegisterClass("TLabel", &TLabel::StaticClassInfo);
        RegisterClass("TCheckBox", &TCheckBox::StaticClassInfo);
        RegisterClass("TEdit", &TEdit::StaticClassInfo);
        RegisterClass("TButton", &TButton::StaticClassInfo);
        RegisterClass("TPanel", &TPanel::StaticClassInfo);
        RegisterClass("TGroupBox", &TGroupBox::StaticClassInfo);
        RegisterClass("TPopupMenu", &TPopupMenu::StaticClassInfo);
        Application = new TApplication(nullptr);
    }
    ~TFormsUnit() {
        delete Application;
        Application = nullptr;
    }
    TFormsUnit(const TFormsUnit&) = delete;
    TFormsUnit& operator=(const TFormsUnit&) = delete;
};
TFormsUnit FormsUnit;

}  // namespace

TApplication::TApplication(TComponent* AOwner) : TComponent(AOwner) {}

TApplication::~TApplication() {
    SetStateFlag(TComponentStateItem::csDestroying, true);
    DestroyComponents();
    FAccessible.reset();
}

TAccessible* TApplication::Accessible() {
    if (FAccessible == nullptr) FAccessible = std::make_unique<TApplicationAccessible>(*this);
    return FAccessible.get();
}

void TApplication::Initialize() { ChooseBackend(); }

void TApplication::FormCreated(TCustomForm* form) { FForms.push_back(form); }

void TApplication::FormDestroying(TCustomForm* form) { std::erase(FForms, form); }

TCustomForm* TApplication::ModalForm() const {
    // The others are disabled while the innermost one runs.
    for (auto it = FForms.rbegin(); it != FForms.rend(); ++it) {
        if ((*it)->Modal() && (*it)->Enabled()) return *it;
    }
    return nullptr;
}

void TApplication::PostMessage(TControl* target, std::uint32_t msg, std::int64_t wparam, std::int64_t lparam) {
    PostMessage(target, TMessage{msg, wparam, lparam, 0});
}

void TApplication::PostMessage(TControl* target, const TMessage& message) {
    FPosted.push_back(TPosted{target, message, {}});
}

void TApplication::PostCall(TControl* target, std::function<void()> call) {
    FPosted.push_back(TPosted{target, TMessage{}, std::move(call)});
}

void TApplication::QueueInput(TInputEvent event) { FInput.push_back(std::move(event)); }

void TApplication::SafeDispatch(const std::function<void()>& handler) {
    try {
        handler();
    } catch (const std::exception& e) {
        HandleException(e);
    }
}

void TApplication::HandleException(const std::exception& e) {
    if (FOnException) {
        FOnException(this, e);
        return;
    }
    // Written as bytes: a message may quote a text that holds a zero byte.
    const std::string message = ExceptionMessage(e);
    const std::string line = (FTitle.empty() ? std::string("Exception") : FTitle) + ": " + message + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
    Backend().ReportError(FTitle.empty() ? "Error" : FTitle, message);
}

// Posted messages come before the next input event, so a message posted by
// a key's handler runs before that key's release is taken.
bool TApplication::ProcessOne() {
    Backend().PollEvents();
    CheckHintTimer();
    if (!FPosted.empty()) {
        TPosted posted = std::move(FPosted.front());
        FPosted.pop_front();
        // A message for a control that has gone is dropped. A released form
        // is freed here, where no handler of it runs any more.
        if (TControl* target = posted.Target) {
            if (posted.Call) {
                SafeDispatch(posted.Call);
            } else if (posted.Message.Msg == CM_RELEASE) {
                SafeDispatch([target] { delete target; });
            } else {
                SafeDispatch([&] { target->WndProc(posted.Message); });
            }
        }
        return true;
    }
    if (!FInput.empty()) {
        TInputEvent event = std::move(FInput.front());
        FInput.pop_front();
        // So are the events of a form that has gone.
        if (TCustomForm* form = event.Form) SafeDispatch([&] { form->HandleInput(event); });
        return true;
    }
    return false;
}

void TApplication::PaintForms() {
    // A copy: painting runs user code, which may create or free forms.
    const std::vector<TCustomForm*> forms = FForms;
    for (TCustomForm* f : forms) {
        if (std::find(FForms.begin(), FForms.end(), f) != FForms.end() && f->NeedsPaint()) f->PaintInvalid();
    }
}

void TApplication::ProcessMessages() {
    while (true) {
        while (ProcessOne()) {
        }
        PaintForms();
        // Painting handlers may post or queue more.
        if (FPosted.empty() && FInput.empty()) break;
    }
}

std::optional<std::chrono::milliseconds> TApplication::NextTimeout() const {
    if (!FHintDue) return std::nullopt;
    const auto now = Backend().Now();
    return *FHintDue > now ? *FHintDue - now : std::chrono::milliseconds(0);
}

bool TApplication::HandlePending() {
    if (ProcessOne()) return false;
    PaintForms();
    return FPosted.empty() && FInput.empty() && !FTerminated;
}

bool TApplication::HandleMessage() {
    if (HandlePending()) WaitForInput();
    return !FTerminated;
}

void TApplication::Run() {
    if (FMainForm == nullptr) return;
    // Asked first, so the desktop's answer is on its way while the window
    // comes up; stopped however the loop ends.
    StartAccessibility();
    struct TStopAccessibility {
        TStopAccessibility() = default;
        TStopAccessibility(const TStopAccessibility&) = delete;
        TStopAccessibility& operator=(const TStopAccessibility&) = delete;
        ~TStopAccessibility() { StopAccessibility(); }
    } stop;
    FMainForm->Show();
    while (!FTerminated) {
        if (!HandlePending()) continue;
        // Nothing shown: nothing the user could do would reach the loop.
        if (std::none_of(FForms.begin(), FForms.end(), [](const TCustomForm* f) { return f->Visible(); })) return;
        WaitForInput();
    }
}

void TApplication::WaitForInput() {
    const std::optional<std::chrono::milliseconds> timeout = NextTimeout();
    if (!timeout && !Backend().HasInputSource()) {
        const std::string name(Backend().Name());
        const std::string nothing = "The message loop has nothing to wait for: ";
        // The user's variable, not the program, may have made the choice.
        const char* variable = std::getenv(BackendVariable);
        if (variable != nullptr && name == variable) {
            throw EInvalidOperation(nothing + BackendVariable + "=" + name + " chose the " + name +
                                    " backend, which has no input source, so it would wait for ever; without " +
                                    BackendVariable + " the program runs on the screen.");
        }
        throw EInvalidOperation(nothing + "the " + name +
                                " backend has no input source, so it would wait for ever. A program for the screen "
                                "lets Application->Initialize() choose the window system; a test drives its forms "
                                "with THeadlessDriver instead of running the loop.");
    }
    if (!Backend().WaitEvents(timeout)) {
        std::fprintf(stderr, "The connection to the window system was lost.\n");
        Terminate();
    }
}

void TApplication::CancelHint() {
    FHintControl = nullptr;
    FHintDue.reset();
    if (FHintWindow != nullptr) FHintWindow->ReleaseHandle();
}

void TApplication::HintMouseMessage(TControl* control, TPoint screenPos) {
    if (control == FHintControl) return;
    CancelHint();
    if (!FShowHint || control == nullptr || !control->ShowHint() || control->Hint().empty()) return;
    FHintControl = control;
    FHintPos = TPoint{screenPos.X, SatAdd(screenPos.Y, 20)};
    FHintDue = Backend().Now() + FHintPause;
}

void TApplication::CheckHintTimer() {
    // A hint shows only while its control lives.
    if (FHintWindow != nullptr && FHintControl == nullptr && FHintWindow->IsShown()) FHintWindow->ReleaseHandle();
    if (!FHintDue || Backend().Now() < *FHintDue) return;
    FHintDue.reset();
    if (FHintControl == nullptr) return;
    // The short hint is the part before a '|'.
    std::string text = FHintControl->Hint();
    if (const auto bar = text.find('|'); bar != std::string::npos) text.resize(bar);
    if (text.empty()) return;
    if (FHintWindow == nullptr) FHintWindow = new THintWindow(this);
    FHintWindow->ActivateHint(FHintPos, text);
}

}  // namespace pickchar
