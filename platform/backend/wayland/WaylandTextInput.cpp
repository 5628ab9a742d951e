#include "platform/backend/wayland/WaylandTextInput.h"

#include <utility>

#include "platform/backend/wayland/WaylandConnection.h"
#include "platform/backend/wayland/WaylandSeat.h"
#include "platform/backend/wayland/WaylandTranslations.h"
#include "platform/backend/wayland/WaylandWindow.h"

namespace pickchar {

const zwp_text_input_v3_listener TWaylandTextInput::Listener = {
    .enter = &TWaylandTextInput::Enter,
    .leave = &TWaylandTextInput::Leave,
    .preedit_string = &TWaylandTextInput::PreeditString,
    .commit_string = &TWaylandTextInput::CommitString,
    .delete_surrounding_text = &TWaylandTextInput::DeleteSurroundingText,
    .done = &TWaylandTextInput::Done,
};

TWaylandTextInput::TWaylandTextInput(TWaylandSeat& seat, zwp_text_input_manager_v3* manager)
    : FSeat(seat), FTextInput(zwp_text_input_manager_v3_get_text_input(manager, seat.Seat())) {
    zwp_text_input_v3_add_listener(FTextInput, &Listener, this);
}

TWaylandTextInput::~TWaylandTextInput() { zwp_text_input_v3_destroy(FTextInput); }

void TWaylandTextInput::Update(TWaylandWindow& window) {
    if (&window != FFocus) return;
    if (!window.TextInputWanted()) {
        Disable();
        return;
    }
    if (!FEnabled) {
        Enable(window);
        return;
    }
    const std::optional<TRect> cursor = window.CaretOnSurface();
    if (!cursor || cursor == FCursorSent) return;
    zwp_text_input_v3_set_cursor_rectangle(FTextInput, cursor->Left, cursor->Top, cursor->Width(), cursor->Height());
    zwp_text_input_v3_commit(FTextInput);
    FCursorSent = cursor;
}

// Enabling resets what the compositor knew of the text input, the caret's
// rectangle among it.
void TWaylandTextInput::Enable(TWaylandWindow& window) {
    zwp_text_input_v3_enable(FTextInput);
    FCursorSent = window.CaretOnSurface();
    if (FCursorSent) {
        zwp_text_input_v3_set_cursor_rectangle(FTextInput, FCursorSent->Left, FCursorSent->Top, FCursorSent->Width(),
                                               FCursorSent->Height());
    }
    zwp_text_input_v3_commit(FTextInput);
    FEnabled = true;
}

void TWaylandTextInput::Disable() {
    if (!FEnabled) return;
    zwp_text_input_v3_disable(FTextInput);
    zwp_text_input_v3_commit(FTextInput);
    FEnabled = false;
    FCursorSent.reset();
}

// Disabled and enabled again (if still wanted), the input method drops
// what it composed; the form gives it to the control as typed, as X11's
// reset of the input context does.
std::string TWaylandTextInput::EndComposition(TWaylandWindow& window) {
    std::string rest = window.TakeComposition().Text;
    if (&window == FFocus && FEnabled && !rest.empty()) {
        Disable();
        Update(window);
    }
    return rest;
}

void TWaylandTextInput::WindowGone(TWaylandWindow& window) {
    if (&window != FFocus) return;
    Disable();
    FFocus = nullptr;
}

void TWaylandTextInput::Enter(void* data, zwp_text_input_v3*, wl_surface* surface) {
    auto* self = static_cast<TWaylandTextInput*>(data);
    self->FFocus = self->FSeat.Connection().WindowOf(surface);
    self->FEnabled = false;
    self->FCursorSent.reset();
    if (self->FFocus != nullptr) self->Update(*self->FFocus);
}

// The compositor takes no request until the next enter. What the window
// shows as composed stays until its form ends the composition, as it does
// when the window loses the focus.
void TWaylandTextInput::Leave(void* data, zwp_text_input_v3*, wl_surface*) {
    auto* self = static_cast<TWaylandTextInput*>(data);
    self->FFocus = nullptr;
    self->FEnabled = false;
    self->FCursorSent.reset();
    self->FPendingPreedit = {};
    self->FPendingCommit.clear();
}

void TWaylandTextInput::PreeditString(void* data, zwp_text_input_v3*, const char* text, int32_t cursorBegin,
                                      int32_t) {
    static_cast<TWaylandTextInput*>(data)->FPendingPreedit = WaylandPreedit(text, cursorBegin);
}

void TWaylandTextInput::CommitString(void* data, zwp_text_input_v3*, const char* text) {
    static_cast<TWaylandTextInput*>(data)->FPendingCommit = text != nullptr ? text : "";
}

// The text around the caret is never sent, so an input method knows none
// to delete.
void TWaylandTextInput::DeleteSurroundingText(void*, zwp_text_input_v3*, uint32_t, uint32_t) {}

// The changes apply whatever the serial says, also those the input method
// made before a disable reached it (a commit then goes to the control that
// composed it); the state the client sends (the caret's rectangle) is sent
// again whenever it changes.
void TWaylandTextInput::Done(void* data, zwp_text_input_v3*, uint32_t) {
    auto* self = static_cast<TWaylandTextInput*>(data);
    TComposition preedit = std::exchange(self->FPendingPreedit, {});
    std::string commit = std::exchange(self->FPendingCommit, {});
    if (self->FFocus == nullptr) return;
    self->FFocus->TextInputDone(TextInputDone(self->FFocus->Composition(), std::move(commit), std::move(preedit)));
}

}  // namespace pickchar
