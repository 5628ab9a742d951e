/*
 * Turns simulated user actions into calls on the event sink of the form's headless window, the
 * same object the backend would report to. Input actions go through Events() or Send and end in
 * Done, which runs the application's message loop if AutoProcess is on. Actions made of several
 * events switch AutoProcess off until the last one is delivered, so the loop runs once after the
 * whole sequence. Focus and time changes go to the backend instead of the sink.
 */
#include "platform/controls/HeadlessDriver.h"

#include "platform/controls/Forms.h"

namespace pickchar {

THeadlessDriver::THeadlessDriver(TCustomForm& form) : FForm(form) {}

// HandleNeeded comes first because the form may not have a native window yet. The cast to a
// reference throws std::bad_cast if the window belongs to another backend.
THeadlessWindow& THeadlessDriver::Window() {
    FForm.HandleNeeded();
    return dynamic_cast<THeadlessWindow&>(*FForm.NativeWindow());
}

TWindowEvents& THeadlessDriver::Events() { return Window().Events(); }

void THeadlessDriver::Done() {
    if (AutoProcess) ProcessMessages();
}

std::string THeadlessDriver::CharsOf(TWord key, TShiftState shift) {
    // With Alt held only letters, digits and the space go on to type something; Alt+Enter, for
    // example, yields an empty string.
    if (shift.Contains(ssAlt) && !(key >= 'A' && key <= 'Z') && !(key >= '0' && key <= '9') && key != VK_SPACE) {
        return {};
    }
    if (key >= 'A' && key <= 'Z') {
        // Ctrl is tested before Shift, so Ctrl+C and Ctrl+Shift+C both give 'C' - 'A' + 1 = 3.
        if (shift.Contains(ssCtrl)) return std::string(1, static_cast<char>(key - 'A' + 1));
        const bool upper = shift.Contains(ssShift);
        return std::string(1, static_cast<char>(upper ? key : key + 32));
    }
    if (key >= '0' && key <= '9') {
        static constexpr char shifted[] = ")!@#$%^&*(";
        // The digit is the index into the table: Shift+2 picks shifted[2], which is '@'.
        return std::string(1, shift.Contains(ssShift) ? shifted[key - '0'] : static_cast<char>(key));
    }
    switch (key) {
        case VK_SPACE:
            return " ";
        case VK_RETURN:
            return "\r";
        case VK_ESCAPE:
            return "\x1b";
        case VK_BACK:
            return "\b";
        case VK_TAB:
            // Shift+Tab types nothing, as on the X keyboard.
            return shift.Contains(ssShift) ? std::string() : std::string("\t");
        default:
            return {};
    }
}

void THeadlessDriver::Send(TKeyTranslation::TKind kind, TWord key, TShiftState shift, std::string chars) {
    Events().Key(THeadlessKey::Make(kind, key, shift, std::move(chars)));
}

void THeadlessDriver::KeyDown(TWord key, TShiftState shift) {
    Send(TKeyTranslation::TKind::Down, key, shift, CharsOf(key, shift));
    Done();
}

void THeadlessDriver::KeyDownWithChars(TWord key, TShiftState shift, std::string_view chars) {
    Send(TKeyTranslation::TKind::Down, key, shift, std::string(chars));
    Done();
}

void THeadlessDriver::KeyUp(TWord key, TShiftState shift) {
    Send(TKeyTranslation::TKind::Up, key, shift);
    Done();
}

// The press and the release both arrive before any posted message is handled. Restoring the saved
// value, not true, keeps processing off for a caller that had turned it off.
void THeadlessDriver::Key(TWord key, TShiftState shift) {
    const bool saved = AutoProcess;
    AutoProcess = false;
    KeyDown(key, shift);
    KeyUp(key, shift);
    AutoProcess = saved;
    Done();
}

// Uses Send instead of KeyDown and KeyUp so that the loop runs once, after the whole text.
void THeadlessDriver::Type(std::string_view text) {
    using K = TKeyTranslation::TKind;
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        // A lead byte takes the continuation bytes after it along: "é", the bytes C3 A9, becomes
        // one press with key 0 that carries both, and i moves on by 2.
        if (c >= 0x80) {
            // A multi-byte character arrives whole, from one key that types it.
            std::size_t end = i + 1;
            while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
            Send(K::Down, 0, {}, std::string(text.substr(i, end - i)));
            Send(K::Up, 0, {});
            i = end;
            continue;
        }
        TWord key = 0;
        TShiftState shift;
        if (c >= 'a' && c <= 'z') {
            key = static_cast<TWord>(c - 32);
        } else if (c >= 'A' && c <= 'Z') {
            key = c;
            shift.Include(ssShift);
        } else if (c >= '0' && c <= '9') {
            key = c;
        } else if (c == ' ') {
            key = VK_SPACE;
        } else if (c == '\r') {
            key = VK_RETURN;
        }
        // Characters without a key above, such as '!' or a line feed, go out with key 0 and their
        // own byte. For 'a' the key is 97 - 32 = 65 without Shift, which CharsOf turns back into
        // "a".
        const std::string chars = key != 0 ? CharsOf(key, shift) : std::string(1, static_cast<char>(c));
        Send(K::Down, key, shift, chars);
        Send(K::Up, key, shift);
        ++i;
    }
    Done();
}

void THeadlessDriver::Commit(std::string_view text) {
    Send(TKeyTranslation::TKind::Commit, 0, {}, std::string(text));
    Done();
}

void THeadlessDriver::MouseDown(TPoint p, TMouseButton button, TShiftState shift) {
    Events().MouseDown(button, shift, p, false);
    Done();
}

void THeadlessDriver::MouseUp(TPoint p, TMouseButton button, TShiftState shift) {
    Events().MouseUp(button, shift, p);
    Done();
}

void THeadlessDriver::MouseMove(TPoint p, TShiftState shift) {
    Events().MouseMove(shift, p);
    Done();
}

// The move comes first so that the form has seen the pointer at p before the press.
void THeadlessDriver::Click(TPoint p, TMouseButton button) {
    const bool saved = AutoProcess;
    AutoProcess = false;
    Events().MouseMove({}, p);
    Events().MouseDown(button, {}, p, false);
    Events().MouseUp(button, {}, p);
    AutoProcess = saved;
    Done();
}

void THeadlessDriver::DoubleClick(TPoint p) {
    const bool saved = AutoProcess;
    AutoProcess = false;
    Events().MouseMove({}, p);
    Events().MouseDown(TMouseButton::mbLeft, {}, p, false);
    Events().MouseUp(TMouseButton::mbLeft, {}, p);
    Events().MouseDown(TMouseButton::mbLeft, {}, p, true);
    Events().MouseUp(TMouseButton::mbLeft, {}, p);
    AutoProcess = saved;
    Done();
}

// Halves round down and the sum saturates: an origin of 10 and a width of 65 give 10 + 32 = 42.
TPoint THeadlessDriver::CenterOf(const TControl& control) {
    const TPoint o = control.FormOrigin();
    return TPoint{SatAdd(o.X, control.Width() / 2), SatAdd(o.Y, control.Height() / 2)};
}

void THeadlessDriver::ClickControl(const TControl& control, TMouseButton button) { Click(CenterOf(control), button); }

void THeadlessDriver::FocusOut() {
    HeadlessBackend().Focus(nullptr);
    Done();
}

void THeadlessDriver::FocusIn() {
    HeadlessBackend().Focus(&Window());
    Done();
}

void THeadlessDriver::CloseWindow() {
    Events().CloseRequested();
    Done();
}

// Keeps the top left corner. The window takes its new bounds before Resized is reported, so a
// handler that reads them finds the new size.
void THeadlessDriver::ResizeWindow(int width, int height) {
    THeadlessWindow& window = Window();
    const TRect bounds = window.Bounds();
    window.SetBounds(Bounds(bounds.Left, bounds.Top, width, height));
    window.Events().Resized(width, height);
    Done();
}

void THeadlessDriver::AdvanceTime(std::chrono::milliseconds by) {
    HeadlessBackend().AdvanceTime(by);
    Done();
}

void THeadlessDriver::ProcessMessages() { Application->ProcessMessages(); }

int THeadlessDriver::Beeps() const { return HeadlessBackend().BeepCount(); }

// Runs the loop even with AutoProcess off, so that pending work is done before the surface is
// read. The result refers to the form's own surface and is no copy.
TSurface& THeadlessDriver::Screenshot() {
    ProcessMessages();
    return FForm.Surface();
}

}  // namespace pickchar
