/*
 * Turns the events of a wl_keyboard into TWaylandKey objects for the focused window. A key carries
 * the keymap, the keycode and the modifiers of its moment, so that TWaylandKeymap::Lookup can
 * translate it later, whatever has changed since. The keymap event only stores text, which
 * CompiledKeymap compiles on first need; the modifiers event only stores masks, which are applied
 * at the next lookup. A held key is repeated through the wait sources: Prepare shortens the wait
 * until the repeat is due and Dispatch reports the press again.
 */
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

// The steady clock keeps repeats even when the system's time is set.
std::chrono::milliseconds SteadyNow() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch());
}

// The keypad's symbols form one unbroken range, which includes those without Num Lock, such as
// KP_Home.
bool IsKeypadKeySym(xkb_keysym_t sym) { return sym >= XKB_KEY_KP_Space && sym <= XKB_KEY_KP_Equal; }

}  // namespace

// --- TWaylandKeymap ---------------------------------------------------------------------

std::shared_ptr<TWaylandKeymap> TWaylandKeymap::Compile(const TXkbcommon& xkb, xkb_context* context,
                                                        std::string_view text, std::string& error) {
    xkb_keymap* keymap = xkb.xkb_keymap_new_from_buffer(context, text.data(), text.size(),
                                                        XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS);
    if (keymap == nullptr) {
        error = "the compositor's keymap does not compile";
        return nullptr;
    }
    // From here on the keymap is owned by this function until the object takes it over, so a
    // failure has to release it.
    xkb_state* state = xkb.xkb_state_new(keymap);
    if (state == nullptr) {
        xkb.xkb_keymap_unref(keymap);
        error = "no keyboard state can be made for the compositor's keymap";
        return nullptr;
    }
    // The constructor is private, which rules out make_shared. The object takes over both
    // references.
    return std::shared_ptr<TWaylandKeymap>(new TWaylandKeymap(xkb, keymap, state));
}

// The indices are looked up once per keymap. One that the keymap lacks is XKB_MOD_INVALID, which
// ShiftOf treats as not held.
TWaylandKeymap::TWaylandKeymap(const TXkbcommon& xkb, xkb_keymap* keymap, xkb_state* state)
    : FXkb(xkb),
      FKeymap(keymap),
      FState(state),
      FShift(xkb.xkb_keymap_mod_get_index(keymap, XKB_MOD_NAME_SHIFT)),
      FControl(xkb.xkb_keymap_mod_get_index(keymap, XKB_MOD_NAME_CTRL)),
      FAlt(xkb.xkb_keymap_mod_get_index(keymap, XKB_MOD_NAME_ALT)) {}

TWaylandKeymap::~TWaylandKeymap() {
    FXkb.xkb_state_unref(FState);
    FXkb.xkb_keymap_unref(FKeymap);
}

// The state follows the modifiers of the key looked up, which change
// seldom between keys.
void TWaylandKeymap::SetMods(const TMods& mods) {
    // A new state has no modifiers, as has a default FMods, so skipping the update is right for
    // the first call too.
    if (mods == FMods) return;
    FMods = mods;
    // The zeros are the depressed and latched layouts; the compositor's group goes in as the
    // locked one, so group 1 selects the second layout.
    FXkb.xkb_state_update_mask(FState, mods.Depressed, mods.Latched, mods.Locked, 0, 0, mods.Group);
}

TShiftState TWaylandKeymap::ShiftOf(const TMods& mods) {
    SetMods(mods);
    const auto active = [this](std::uint32_t index) {
        // Effective covers held, latched and locked modifiers alike, and a negative result, an
        // error, counts as not active.
        return index != XKB_MOD_INVALID && FXkb.xkb_state_mod_index_is_active(FState, index, XKB_STATE_MODS_EFFECTIVE) > 0;
    };
    TShiftState shift;
    if (active(FShift)) shift.Include(ssShift);
    if (active(FControl)) shift.Include(ssCtrl);
    if (active(FAlt)) shift.Include(ssAlt);
    return shift;
}

// Reads a symbol by level, ignoring the modifiers but not the layout, which comes from FState;
// SetMods must therefore have run. Where a level holds several symbols the first is taken.
std::uint32_t TWaylandKeymap::SymAtLevel(std::uint32_t keycode, std::uint32_t level) const {
    const xkb_layout_index_t layout = FXkb.xkb_state_key_get_layout(FState, keycode);
    const xkb_keysym_t* syms = nullptr;
    const int count = FXkb.xkb_keymap_key_get_syms_by_level(FKeymap, keycode, layout == XKB_LAYOUT_INVALID ? 0 : layout,
                                                       level, &syms);
    return count > 0 ? syms[0] : XKB_KEY_NoSymbol;
}

// The virtual key comes from the key's unshifted symbol, as on X11: the
// keypad's, which change with Num Lock, from the symbol it has now, and
// those of layouts whose digit keys type symbols unshifted from the
// shifted one.
TWaylandKeymap::TLookup TWaylandKeymap::Lookup(std::uint32_t keycode, const TMods& mods) {
    TLookup lookup;
    // Comes first because it also brings FState to these modifiers, on which the lookups below
    // depend.
    lookup.Shift = ShiftOf(mods);
    const xkb_keysym_t base = SymAtLevel(keycode, 0);
    const xkb_keysym_t now = FXkb.xkb_state_key_get_one_sym(FState, keycode);
    // With Num Lock the keypad's 7 gives KP_7 now and without it KP_Home, which stand for
    // different virtual keys.
    if (IsKeypadKeySym(base)) lookup.Key = KeySymVirtualKey(now);
    if (lookup.Key == 0) lookup.Key = KeySymVirtualKey(base);
    // On a French layout the key of digit 1 types & unshifted; if that has no virtual key, level 1
    // finds the digit.
    if (lookup.Key == 0) lookup.Key = KeySymVirtualKey(SymAtLevel(keycode, 1));
    std::array<char, 64> chars{};
    int length = 0;
    // xkb_keysym_to_utf8 counts the terminating zero, hence the 1 taken off: an é returns 3 and
    // has length 2. A symbol without a character returns 0 and the maximum keeps the length at 0.
    if (lookup.Shift.Contains(ssCtrl) && TypesWithoutControl(lookup.Key)) {
        // xkbcommon turns Control with these into control codes.
        length = std::max(0, FXkb.xkb_keysym_to_utf8(now, chars.data(), chars.size()) - 1);
    } else {
        length = FXkb.xkb_state_key_get_utf8(FState, keycode, chars.data(), chars.size());
        // This call returns the full length without the zero, even when it had to cut the text. 63
        // bytes fit the buffer; 64 do not, so the text is fetched again into 65 bytes and the zero
        // dropped.
        if (length >= static_cast<int>(chars.size())) {
            std::string big(static_cast<std::size_t>(length) + 1, '\0');
            FXkb.xkb_state_key_get_utf8(FState, keycode, big.data(), big.size());
            big.resize(static_cast<std::size_t>(length));
            lookup.Chars = std::move(big);
            return lookup;
        }
    }
    lookup.Chars.assign(chars.data(), static_cast<std::size_t>(std::max(0, length)));
    return lookup;
}

// The keymap decides which keys repeat; modifier keys commonly do not.
bool TWaylandKeymap::Repeats(std::uint32_t keycode) const { return FXkb.xkb_keymap_key_repeats(FKeymap, keycode) != 0; }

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

// The wait source goes first, so that the timer no longer refers to this object, and the window
// hears of the loss while the keyboard is still whole.
TWaylandKeyboard::~TWaylandKeyboard() {
    StopRepeat();
    if (FFocus != nullptr) FFocus->KeyboardLeft();
    // The release request also tells the compositor, but older versions of the interface lack it
    // and can only drop the proxy.
    if (FVersion >= WL_KEYBOARD_RELEASE_SINCE_VERSION)
        wl_keyboard_release(FKeyboard);
    else
        wl_keyboard_destroy(FKeyboard);
    if (FContext != nullptr) Xkbcommon()->xkb_context_unref(FContext);
}

// Forgets the window without calling KeyboardLeft on it.
void TWaylandKeyboard::WindowGone(TWaylandWindow& window) {
    if (FFocus != &window) return;
    FFocus = nullptr;
    StopRepeat();
}

void TWaylandKeyboard::Keymap(void* data, wl_keyboard*, uint32_t format, int32_t fd, uint32_t size) {
    auto* self = static_cast<TWaylandKeyboard*>(data);
    // Keys already queued hold their own reference to the old keymap. Clearing the failure flag
    // gives the new text its own attempt.
    self->FKeymap.reset();
    self->FKeymapText.clear();
    self->FKeymapFailed = false;
    // The size must lie below 64 MiB (67,108,864 bytes); otherwise the text stays empty and
    // CompiledKeymap reports that there is none.
    if (format == WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1 && size > 0 && size < (64U << 20)) {
        void* text = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
        if (text != MAP_FAILED) {
            // The size counts a terminating zero.
            const std::string_view keymap(static_cast<const char*>(text), size);
            // Copied, since the mapping ends here. Without a zero find returns npos and the whole
            // text is taken.
            self->FKeymapText.assign(keymap.substr(0, keymap.find('\0')));
            munmap(text, size);
        }
    }
    // The descriptor is this client's to close, also when the format or size was refused.
    close(fd);
}

const std::shared_ptr<TWaylandKeymap>& TWaylandKeyboard::CompiledKeymap() {
    // A failure is remembered too, so the message appears once per keymap and not at each key.
    if (FKeymap != nullptr || FKeymapFailed) return FKeymap;
    std::string error = "the compositor sent no keymap";
    if (!FKeymapText.empty()) {
        // The text is the whole keymap: no include paths or names from the
        // environment are needed.
        const TXkbcommon* xkb = Xkbcommon(&error);
        // The context is kept for later keymaps.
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
    // Null when the surface belongs to no known window; Report then drops the keys.
    self->FFocus = self->FSeat.Connection().WindowOf(surface);
    if (self->FFocus != nullptr) self->FFocus->KeyboardEntered();
}

void TWaylandKeyboard::Leave(void* data, wl_keyboard*, uint32_t, wl_surface*) {
    auto* self = static_cast<TWaylandKeyboard*>(data);
    self->StopRepeat();
    // Cleared before the call, so that Focus already returns null while the window reacts.
    TWaylandWindow* window = std::exchange(self->FFocus, nullptr);
    if (window != nullptr) window->KeyboardLeft();
}

void TWaylandKeyboard::Key(void* data, wl_keyboard*, uint32_t serial, uint32_t, uint32_t key, uint32_t state) {
    auto* self = static_cast<TWaylandKeyboard*>(data);
    self->FSeat.InputSerial(serial);
    const std::uint32_t keycode = key + 8;  // evdev codes are xkb's less 8
    const bool pressed = state == WL_KEYBOARD_KEY_STATE_PRESSED;
    // The press itself is reported even without a keymap; only repeating depends on one.
    self->Report(keycode, pressed);
    if (pressed) {
        const auto& keymap = self->CompiledKeymap();
        if (keymap != nullptr && keymap->Repeats(keycode)) {
            self->FRepeat.Start(keycode, SteadyNow());
            // Start may leave no key to repeat, hence the check of Key. The flag prevents a second
            // registration when another key takes over the repeat.
            if (self->FRepeat.Key() && !self->FRepeatWaiting) {
                self->FRepeatWaiting = true;
                AddWaitSource(*self);
            }
        }
    } else {
        self->FRepeat.Stop(keycode);
        // Releasing a key need not end the repeat of another, so the wait source is removed only
        // once no key is left.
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
    // A new rate can end the repeat under way, which makes the wait source needless.
    if (!self->FRepeat.Key()) self->StopRepeat();
}

TShiftState TWaylandKeyboard::Modifiers() {
    // With no modifiers the answer is known, and a pointer event does not force the keymap to be
    // compiled.
    if (FMods == TWaylandKeymap::TMods{}) return {};
    const auto& keymap = CompiledKeymap();
    return keymap != nullptr ? keymap->ShiftOf(FMods) : TShiftState{};
}

void TWaylandKeyboard::Report(std::uint32_t keycode, bool pressed) {
    if (FFocus == nullptr) return;
    FFocus->KeyArrived(std::make_shared<TWaylandKey>(CompiledKeymap(), keycode, FMods, pressed, FFocus->FocusEpoch()));
}

// The flag pairs each removal with a registration, so calling this twice does no harm.
void TWaylandKeyboard::StopRepeat() {
    FRepeat.StopAll();
    if (!FRepeatWaiting) return;
    FRepeatWaiting = false;
    RemoveWaitSource(*this);
}

// Adds no descriptor and only ever shortens the wait; a negative timeout means none is set. With a
// repeat due in 40 ms, 500 becomes 40 and 10 stays 10; one that is overdue gives 0.
void TWaylandKeyboard::Prepare(std::vector<pollfd>&, int& timeoutMs) {
    const auto due = FRepeat.Due();
    if (!due) return;
    const long long wait = std::max<long long>(0, (*due - SteadyNow()).count());
    if (timeoutMs < 0 || wait < timeoutMs) timeoutMs = static_cast<int>(std::min<long long>(wait, INT_MAX));
}

// A held key repeats its press, with the modifiers held now.
void TWaylandKeyboard::Dispatch(std::span<const pollfd>) {
    // The wait may have ended for another reason, so Take checks the time before the press is
    // reported. The key is read beforehand and stays valid whatever Take changes.
    const auto key = FRepeat.Key();
    if (key && FRepeat.Take(SteadyNow())) Report(*key, true);
}

}  // namespace pickchar
