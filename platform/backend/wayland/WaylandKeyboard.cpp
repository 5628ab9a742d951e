#include "platform/backend/wayland/WaylandKeyboard.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdio>

#include "platform/backend/KeyTranslations.h"
#include "platform/backend/wayland/WaylandConnection.h"
#include "platform/backend/wayland/WaylandLibraries.h"
#include "platform/backend/wayland/WaylandSeat.h"
#include "platform/backend/wayland/WaylandWindow.h"

namespace pickchar {

namespace {

std::chrono::milliseconds SteadyNow() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch());
}

}  // namespace

// --- TWaylandKeyboard -------------------------------------------------------------------

const wl_keyboard_listener TWaylandKeyboard::Listener = {
    .keymap = &TWaylandKeyboard::Keymap,
    .enter = &TWaylandKeyboard::Enter,
    .leave = &TWaylandKeyboard::Leave,
    .key = &TWaylandKeyboard::Key,
    .modifiers = &TWaylandKeyboard::Modifiers,
    .repeat_info = &TWaylandKeyboard::RepeatInfo,
};

TWaylandKeyboard::TWaylandKeyboard(TWaylandSeat& seat, wl_keyboard* keyboard, std::uint32_t version)
    : FSeat(seat), FKeyboard(keyboard), FVersion(version) {
    wl_keyboard_add_listener(FKeyboard, &Listener, this);
}

TWaylandKeyboard::~TWaylandKeyboard() {
    StopRepeat();
    if (FFocus != nullptr) FFocus->KeyboardLeft();
    if (FVersion >= WL_KEYBOARD_RELEASE_SINCE_VERSION)
        wl_keyboard_release(FKeyboard);
    else
        wl_keyboard_destroy(FKeyboard);
    if (FContext != nullptr) Xkbcommon()->xkb_context_unref(FContext);
}

void TWaylandKeyboard::WindowGone(TWaylandWindow& window) {
    if (FFocus != &window) return;
    FFocus = nullptr;
    StopRepeat();
}

void TWaylandKeyboard::Keymap(void* data, wl_keyboard*, uint32_t format, int32_t fd, uint32_t size) {
    auto* self = static_cast<TWaylandKeyboard*>(data);
    self->FKeymap.reset();
    self->FKeymapText.clear();
    self->FKeymapFailed = false;
    if (format == WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1 && size > 0 && size < (64U << 20)) {
        void* text = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
        if (text != MAP_FAILED) {
            // The size counts a terminating zero.
            const std::string_view keymap(static_cast<const char*>(text), size);
            self->FKeymapText.assign(keymap.substr(0, keymap.find('\0')));
            munmap(text, size);
        }
    }
    close(fd);
}

const std::shared_ptr<TWaylandKeymap>& TWaylandKeyboard::CompiledKeymap() {
    if (FKeymap != nullptr || FKeymapFailed) return FKeymap;
    std::string error = "the compositor sent no keymap";
    if (!FKeymapText.empty()) {
        // The text is the whole keymap: no include paths or names from the
        // environment are needed.
        const TXkbcommon* xkb = Xkbcommon(&error);
        if (xkb != nullptr && FContext == nullptr) {
            FContext = xkb->xkb_context_new(
                static_cast<xkb_context_flags>(XKB_CONTEXT_NO_DEFAULT_INCLUDES | XKB_CONTEXT_NO_ENVIRONMENT_NAMES));
        }
        if (FContext != nullptr) FKeymap = TWaylandKeymap::Compile(*xkb, FContext, FKeymapText, error);
    }
    if (FKeymap == nullptr) {
        FKeymapFailed = true;
        std::fprintf(stderr, "Keys cannot be read: %s.\n", error.c_str());
        std::fflush(stderr);
    }
    FKeymapText.clear();
    FKeymapText.shrink_to_fit();
    return FKeymap;
}

void TWaylandKeyboard::Enter(void* data, wl_keyboard*, uint32_t serial, wl_surface* surface, wl_array*) {
    auto* self = static_cast<TWaylandKeyboard*>(data);
    self->FSeat.InputSerial(serial);
    self->FFocus = self->FSeat.Connection().WindowOf(surface);
    if (self->FFocus != nullptr) self->FFocus->KeyboardEntered();
}

void TWaylandKeyboard::Leave(void* data, wl_keyboard*, uint32_t, wl_surface*) {
    auto* self = static_cast<TWaylandKeyboard*>(data);
    self->StopRepeat();
    TWaylandWindow* window = std::exchange(self->FFocus, nullptr);
    if (window != nullptr) window->KeyboardLeft();
}

void TWaylandKeyboard::Key(void* data, wl_keyboard*, uint32_t serial, uint32_t time, uint32_t key, uint32_t state) {
    auto* self = static_cast<TWaylandKeyboard*>(data);
    self->FSeat.InputSerial(serial);
    const std::uint32_t keycode = key + 8;  // evdev codes are xkb's less 8
    const bool pressed = state == WL_KEYBOARD_KEY_STATE_PRESSED;
    self->FKeyTime = time;
    self->FKeyTimeAt = SteadyNow();
    self->Report(keycode, pressed, time);
    if (pressed) {
        const auto& keymap = self->CompiledKeymap();
        if (keymap != nullptr && keymap->Repeats(keycode)) {
            self->FRepeat.Start(keycode, SteadyNow());
            if (self->FRepeat.Key() && !self->FRepeatWaiting) {
                self->FRepeatWaiting = true;
                AddWaitSource(*self);
            }
        }
    } else {
        self->FRepeat.Stop(keycode);
        if (!self->FRepeat.Key()) self->StopRepeat();
    }
}

void TWaylandKeyboard::Modifiers(void* data, wl_keyboard*, uint32_t, uint32_t depressed, uint32_t latched,
                                 uint32_t locked, uint32_t group) {
    static_cast<TWaylandKeyboard*>(data)->FMods = TWaylandKeymap::TMods{depressed, latched, locked, group};
}

void TWaylandKeyboard::RepeatInfo(void* data, wl_keyboard*, int32_t rate, int32_t delay) {
    auto* self = static_cast<TWaylandKeyboard*>(data);
    self->FRepeat.SetRate(rate, delay);
    if (!self->FRepeat.Key()) self->StopRepeat();
}

TShiftState TWaylandKeyboard::Modifiers() {
    if (FMods == TWaylandKeymap::TMods{}) return {};
    const auto& keymap = CompiledKeymap();
    return keymap != nullptr ? keymap->ShiftOf(FMods) : TShiftState{};
}

void TWaylandKeyboard::Report(std::uint32_t keycode, bool pressed, std::uint32_t time) {
    if (FFocus == nullptr) return;
    FFocus->KeyArrived(
        std::make_shared<TWaylandKey>(CompiledKeymap(), keycode, FMods, pressed, time, FFocus->FocusEpoch()));
}

void TWaylandKeyboard::StopRepeat() {
    FRepeat.StopAll();
    if (!FRepeatWaiting) return;
    FRepeatWaiting = false;
    RemoveWaitSource(*this);
}

void TWaylandKeyboard::Prepare(std::vector<pollfd>&, int& timeoutMs) {
    const auto due = FRepeat.Due();
    if (!due) return;
    const long long wait = std::max<long long>(0, (*due - SteadyNow()).count());
    if (timeoutMs < 0 || wait < timeoutMs) timeoutMs = static_cast<int>(std::min<long long>(wait, INT_MAX));
}

// A held key repeats its press, with the modifiers held now.
void TWaylandKeyboard::Dispatch(std::span<const pollfd>) {
    const auto key = FRepeat.Key();
    const auto now = SteadyNow();
    if (key && FRepeat.Take(now)) Report(*key, true, FKeyTime + static_cast<std::uint32_t>((now - FKeyTimeAt).count()));
}

}  // namespace pickchar
