#pragma once
// Text input through the compositor's input method (zwp_text_input_v3):
// enabled while the window that has the seat's text-input focus (which
// follows the keyboard's) wants it, that is while a control that takes
// text has the focus of its form (the form's SetInputMethodEnabled, as on
// X11); disabled otherwise, so that a pick box's keys come straight from
// the keyboard. What the input method composes shows in the window's form
// (CompositionChanged), what it commits arrives as a key of the window's
// queue (TWaylandCommit), and the caret's rectangle goes to it, so that it
// shows its candidates beside the caret.
//
// The input method sees the keys when the compositor hands them to it, not
// when the form takes them: keys typed before the form has moved the focus
// off an edit box may still go to it.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/backend/Backend.h"
#include "platform/backend/wayland/WaylandHeaders.h"

namespace pickchar {

class TWaylandSeat;
class TWaylandWindow;

// Text the input method committed, which the window translates as a
// commit when the form takes it.
class TWaylandCommit final : public TNativeKey {
public:
    explicit TWaylandCommit(std::string text) : Text(std::move(text)) {}
    const std::string Text;
};

class TWaylandTextInput {
public:
    TWaylandTextInput(TWaylandSeat& seat, zwp_text_input_manager_v3* manager);
    ~TWaylandTextInput();
    TWaylandTextInput(const TWaylandTextInput&) = delete;
    TWaylandTextInput& operator=(const TWaylandTextInput&) = delete;

    // What the window wants changed: whether it takes text, or where its
    // caret is.
    void Update(TWaylandWindow& window);
    // The window's form ends the composition of a control that loses the
    // focus: the input method is reset, and what it showed is returned, as
    // if committed.
    std::string EndComposition(TWaylandWindow& window);
    void WindowGone(TWaylandWindow& window);

private:
    static void Enter(void* data, zwp_text_input_v3*, wl_surface* surface);
    static void Leave(void* data, zwp_text_input_v3*, wl_surface* surface);
    static void PreeditString(void* data, zwp_text_input_v3*, const char* text, int32_t cursorBegin,
                              int32_t cursorEnd);
    static void CommitString(void* data, zwp_text_input_v3*, const char* text);
    static void DeleteSurroundingText(void*, zwp_text_input_v3*, uint32_t, uint32_t);
    static void Done(void* data, zwp_text_input_v3*, uint32_t serial);
    static const zwp_text_input_v3_listener Listener;

    void Enable(TWaylandWindow& window);
    void Disable();

    TWaylandSeat& FSeat;
    zwp_text_input_v3* FTextInput;
    TWaylandWindow* FFocus = nullptr;  // ours, with the text-input focus
    bool FEnabled = false;             // as last committed
    std::optional<TRect> FCursorSent;  // surface coordinates
    // Until the next done.
    TComposition FPendingPreedit;
    std::string FPendingCommit;
};

}  // namespace pickchar
