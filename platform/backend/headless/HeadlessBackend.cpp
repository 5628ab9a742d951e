/*
 * Simulates a window system in memory: windows draw into surfaces, the clock is a number, and
 * input comes from a driver. The backend keeps raw pointers to its windows and the focused one,
 * which each window enters and clears itself. An injected key is wrapped as a native key and given
 * to the form's window events; TranslateKey later turns it back into its meaning, perhaps through
 * the window's input method. The driver's actions end by running the message loop, unless that is
 * switched off.
 */
#include "platform/backend/headless/HeadlessBackend.h"

#include <algorithm>

#include "platform/Forms.h"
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
    // From here on the window reads its scale from its own buffer, so a later change of the
    // backend's scale leaves it alone.
    FBackBuffer.SetScale(backend.Scale());
    FBackend.FWindows.push_back(this);
}

// The backend's list and focus hold plain pointers, so both must forget the window before it goes;
// no FocusOut is sent here.
THeadlessWindow::~THeadlessWindow() {
    std::erase(FBackend.FWindows, this);
    if (FBackend.FFocused == this) FBackend.FFocused = nullptr;
}

// Bounds stay in unscaled units; only the buffer is sized in device pixels.
void THeadlessWindow::SetBounds(const TRect& bounds) {
    FBounds = bounds;
    FBackBuffer.Resize(WindowDeviceSide(Scale(), bounds.Width()), WindowDeviceSide(Scale(), bounds.Height()));
}

void THeadlessWindow::SetScale(TDeviceScale scale) {
    // An unchanged scale causes no event. Otherwise the buffer has its new scale and size before
    // ScaleChanged, so a handler already sees the new state.
    if (scale == Scale()) return;
    FBackBuffer.SetScale(scale);
    FBackBuffer.Resize(WindowDeviceSide(scale, FBounds.Width()), WindowDeviceSide(scale, FBounds.Height()));
    FEvents.ScaleChanged();
}

void THeadlessWindow::Hide() {
    FShown = false;
    // The focus is cleared before the event, so a handler asking for the focused window gets null.
    if (FBackend.FFocused == this) {
        FBackend.FFocused = nullptr;
        FEvents.FocusOut();
    }
}

void THeadlessWindow::RequestFocus() {
    // Popups and hidden windows are refused here, but THeadlessBackend::Focus itself makes no such
    // check.
    if (!FPopup && FShown) FBackend.Focus(this);
}

TKeyTranslation THeadlessWindow::TranslateKey(const TNativeKey& native) {
    // A key of some other backend translates to an empty meaning.
    const auto* key = dynamic_cast<const THeadlessKey*>(&native);
    if (key == nullptr) return {};
    const TKeyTranslation& meaning = key->Meaning;
    // A release follows its press: one the input method took is not
    // reported, wherever the focus is now.
    if (meaning.Kind == TKeyTranslation::TKind::Up && FInputMethod.TakeRelease(meaning.Key)) return {};
    // Tested after the release check above, so a key taken while the input method was on still has
    // its release swallowed once it is off.
    if (!FInputMethodEnabled || !FBackend.FInputMethodOn) return meaning;
    std::string commit;
    const bool taken = FInputMethod.Filter(meaning, commit);
    if (!commit.empty()) {
        // The text comes back as a new key event of kind Commit, which Filter lets through because
        // it takes only Down, so it is not composed again.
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
    // The result is false even when a source had work, since no window events ever come from here.
    ServeWaitSources();
    return false;
}

bool THeadlessBackend::WaitEvents(std::optional<std::chrono::milliseconds> timeout) {
    // The sources are polled with a zero timeout and the clock then jumps by the full timeout: a
    // wait of 50 ms moves Now() from 0 to 50 without sleeping. With no timeout the clock stands
    // still.
    if (HaveWaitSources()) WaitWithSources({}, 0);
    if (timeout) FNow += *timeout;
    return true;
}

void THeadlessBackend::Focus(THeadlessWindow* window) {
    // Focusing the window that has the focus sends nothing. Otherwise the new window is recorded
    // first, then the old one hears FocusOut before the new one hears FocusIn; null only takes the
    // focus away.
    if (FFocused == window) return;
    THeadlessWindow* old = FFocused;
    FFocused = window;
    if (old != nullptr) old->Events().FocusOut();
    if (window != nullptr) window->Events().FocusIn();
}

// A headless backend already in use is kept along with its clock, focus and bell count; installing
// a new one starts these afresh.
THeadlessBackend& HeadlessBackend() {
    if (auto* headless = dynamic_cast<THeadlessBackend*>(&Backend())) {
        SetBackend(nullptr);  // the one in use becomes the program's choice
        return *headless;
    }
    SetBackend(std::make_unique<THeadlessBackend>());
    return dynamic_cast<THeadlessBackend&>(Backend());
}

// --- THeadlessDriver -------------------------------------------------------------

THeadlessDriver::THeadlessDriver(TCustomForm& form) : FForm(form) {}

THeadlessWindow& THeadlessDriver::Window() {
    // The handle is requested before NativeWindow() is dereferenced. The cast throws std::bad_cast
    // if the form's window belongs to another backend.
    FForm.HandleNeeded();
    return dynamic_cast<THeadlessWindow&>(*FForm.NativeWindow());
}

TWindowEvents& THeadlessDriver::Events() { return Window().Events(); }

void THeadlessDriver::Done() {
    if (AutoProcess) ProcessMessages();
}

std::string THeadlessDriver::CharsOf(TWord key, TShiftState shift) {
    // With Alt held, only letters, digits and Space have characters; Return, Tab and the rest give
    // none.
    if (shift.Contains(ssAlt) && !(key >= 'A' && key <= 'Z') && !(key >= '0' && key <= '9') && key != VK_SPACE) {
        return {};
    }
    if (key >= 'A' && key <= 'Z') {
        // Ctrl wins over Shift and gives the control character: Ctrl+C is 67 - 65 + 1 = 3.
        if (shift.Contains(ssCtrl)) return std::string(1, static_cast<char>(key - 'A' + 1));
        const bool upper = shift.Contains(ssShift);
        // Key codes of letters are the capitals, so adding 32 gives the small letter: 65 becomes
        // 97, 'a'.
        return std::string(1, static_cast<char>(upper ? key : key + 32));
    }
    if (key >= '0' && key <= '9') {
        // Indexed by the digit, starting at 0: Shift+2 picks the third character, '@'.
        static constexpr char shifted[] = ")!@#$%^&*(";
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

// Only the press is sent; a test that needs the release calls KeyUp itself.
void THeadlessDriver::KeyDownWithChars(TWord key, TShiftState shift, std::string_view chars) {
    Send(TKeyTranslation::TKind::Down, key, shift, std::string(chars));
    Done();
}

void THeadlessDriver::KeyUp(TWord key, TShiftState shift) {
    Send(TKeyTranslation::TKind::Up, key, shift);
    Done();
}

void THeadlessDriver::Key(TWord key, TShiftState shift) {
    // Press and release are both sent before the loop runs. The saved value is put back rather
    // than true, so a caller who switched processing off keeps it off.
    const bool saved = AutoProcess;
    AutoProcess = false;
    KeyDown(key, shift);
    KeyUp(key, shift);
    AutoProcess = saved;
    Done();
}

void THeadlessDriver::Type(std::string_view text) {
    using K = TKeyTranslation::TKind;
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        // A lead byte gathers the continuation bytes after it, those of the form 10xxxxxx: a
        // three-byte kana is sent as one press with key code 0, and its release follows.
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
        // Characters without a key code here, such as '!' or a line feed, go out as key 0 with
        // their own byte; only a carriage return becomes VK_RETURN.
        const std::string chars = key != 0 ? CharsOf(key, shift) : std::string(1, static_cast<char>(c));
        Send(K::Down, key, shift, chars);
        Send(K::Up, key, shift);
        ++i;
    }
    // The loop runs once, after the whole text has been sent.
    Done();
}

void THeadlessDriver::Commit(std::string_view text) {
    // Being of kind Commit, the text passes the window's input method untouched and leaves its
    // composition as it was.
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

void THeadlessDriver::Click(TPoint p, TMouseButton button) {
    const bool saved = AutoProcess;
    // Processing is held back so that move, press and release are sent as one group before the
    // loop runs.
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
    // Only this press carries the double-click flag; a full single click comes before it.
    Events().MouseDown(TMouseButton::mbLeft, {}, p, true);
    Events().MouseUp(TMouseButton::mbLeft, {}, p);
    AutoProcess = saved;
    Done();
}

TPoint THeadlessDriver::CenterOf(const TControl& control) {
    const TPoint o = control.FormOrigin();
    // Halves round down: an origin of 10 and a width of 25 give 22.
    return TPoint{SatAdd(o.X, control.Width() / 2), SatAdd(o.Y, control.Height() / 2)};
}

void THeadlessDriver::ClickControl(const TControl& control, TMouseButton button) { Click(CenterOf(control), button); }

void THeadlessDriver::FocusOut() {
    // When no window has the focus, this sends no event.
    HeadlessBackend().Focus(nullptr);
    Done();
}

void THeadlessDriver::FocusIn() {
    // Goes straight to the backend, so it focuses even a window that RequestFocus would refuse.
    HeadlessBackend().Focus(&Window());
    Done();
}

void THeadlessDriver::AdvanceTime(std::chrono::milliseconds by) {
    // The clock moves first, so the loop that follows already sees the new time.
    HeadlessBackend().AdvanceTime(by);
    Done();
}

void THeadlessDriver::ProcessMessages() { Application->ProcessMessages(); }

int THeadlessDriver::Beeps() const { return HeadlessBackend().BeepCount(); }

TSurface& THeadlessDriver::Screenshot() {
    // Runs the loop even with AutoProcess off, so pending work is handled before the surface is
    // handed out.
    ProcessMessages();
    return FForm.Surface();
}

}  // namespace pickchar
