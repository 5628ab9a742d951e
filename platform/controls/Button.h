#pragma once
// TButton: the push button.

#include "platform/core/Export.h"
#include "platform/controls/ButtonControl.h"
#include "platform/controls/ModalResult.h"

namespace pickchar {

// A push button: a click, a Space press and release, or its caption's
// accelerator clicks it; Enter and Esc may too, below. A click sets its
// form's ModalResult to the button's (unless that is mrNone), then fires
// OnClick, so a button of a modal form ends the form's loop by itself.
class PICKCHAR_API TButton : public TButtonControl {
public:
    explicit TButton(TComponent* AOwner);
    static const TClassInfo& StaticClassInfo();
    const TClassInfo& ClassType() const override;

    // Enter anywhere on the form clicks the default button, unless the
    // focused control takes Enter itself (its dialog code has
    // DLGC_WANTRETURN or DLGC_WANTALLKEYS) or is a push button, which Enter
    // clicks instead. The button that Enter would click wears a dark frame.
    bool Default() const { return FDefault; }
    void SetDefault(bool value);
    // Esc anywhere on the form clicks a cancel button, unless the focused
    // control takes Esc itself (DLGC_WANTALLKEYS).
    bool Cancel() const { return FCancel; }
    void SetCancel(bool value) { FCancel = value; }
    TModalResult ModalResult() const { return FModalResult; }
    void SetModalResult(TModalResult value) { FModalResult = value; }

    // Clicks the button, as the user would.
    void Click() override;
    void WndProc(TMessage& message) override;

protected:
    void Paint() override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    std::int64_t GetDlgCode() const override;
    std::unique_ptr<TAccessible> CreateAccessible() override;

private:
    // Enter clicks this button now: it is the form's focused push button,
    // or the default one while no push button has the focus.
    bool Active() const;

    bool FDefault = false;
    bool FCancel = false;
    TModalResult FModalResult = mrNone;
};

}  // namespace pickchar
