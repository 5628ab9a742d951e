#pragma once
// Drives a form on the headless backend as a user would, for tests and
// programs that run without a display. It lives with the controls because
// it works a form; the backend under it knows no form.

#include <chrono>
#include <string>
#include <string_view>

#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/core/Export.h"

namespace pickchar {

class TCustomForm;
class TControl;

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
    // The window manager's close button.
    void CloseWindow();
    // The user drags the window to a client area of this size.
    void ResizeWindow(int width, int height);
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
