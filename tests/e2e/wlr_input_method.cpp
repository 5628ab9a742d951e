// An input method for the Wayland end-to-end tests, for a wlroots
// compositor (sway), through input-method-unstable-v2. While a text input
// is active it grabs the seat's keys and composes the small letters typed
// into hiragana by a table of its own (ka か, ki き, a あ, ...), shown as
// the preedit with its cursor at the end: Return commits what is composed,
// BackSpace takes the last letter back, Escape drops it all. Every other
// key goes on to the focused client through a virtual keyboard of its own,
// with the grab's keymap and modifiers, as an input method hands back what
// it does not use. A key's release goes where its press went.
//
//   wlr_input_method
//
// Prints a line for each step, flushed at once: "ready" once it serves the
// seat, "activate", "deactivate", "preedit TEXT", "commit TEXT". Runs until
// the compositor goes or it is stopped. Exit status: 1 when the compositor
// cannot be reached, lacks the protocols, or has another input method.

#include <sys/mman.h>
#include <unistd.h>

#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <string_view>

#include "input-method-unstable-v2-client-protocol.h"
#include "virtual-keyboard-unstable-v1-client-protocol.h"

namespace {

void Say(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

// Romaji to hiragana, the longest spelling first.
std::string Kana(std::string_view letters) {
    static constexpr std::pair<const char*, const char*> Table[] = {
        {"ka", "\xe3\x81\x8b"}, {"ki", "\xe3\x81\x8d"}, {"ku", "\xe3\x81\x8f"}, {"ke", "\xe3\x81\x91"},
        {"ko", "\xe3\x81\x93"}, {"a", "\xe3\x81\x82"},  {"i", "\xe3\x81\x84"},  {"u", "\xe3\x81\x86"},
        {"e", "\xe3\x81\x88"},  {"o", "\xe3\x81\x8a"},
    };
    std::string kana;
    while (!letters.empty()) {
        bool found = false;
        for (const auto& [romaji, hiragana] : Table) {
            if (!letters.starts_with(romaji)) continue;
            kana += hiragana;
            letters.remove_prefix(std::strlen(romaji));
            found = true;
            break;
        }
        if (found) continue;
        kana += letters.front();
        letters.remove_prefix(1);
    }
    return kana;
}

class TInputMethod {
public:
    wl_seat* Seat = nullptr;
    zwp_input_method_manager_v2* Manager = nullptr;
    zwp_virtual_keyboard_manager_v1* Keyboards = nullptr;
    bool Failed = false;

    void Start() {
        Method = zwp_input_method_manager_v2_get_input_method(Manager, Seat);
        zwp_input_method_v2_add_listener(Method, &MethodListener, this);
    }

private:
    // --- The input method's events
    static void Activate(void* data, zwp_input_method_v2*) { static_cast<TInputMethod*>(data)->PendingActive = true; }
    static void Deactivate(void* data, zwp_input_method_v2*) {
        static_cast<TInputMethod*>(data)->PendingActive = false;
    }
    static void SurroundingText(void*, zwp_input_method_v2*, const char*, std::uint32_t, std::uint32_t) {}
    static void TextChangeCause(void*, zwp_input_method_v2*, std::uint32_t) {}
    static void ContentType(void*, zwp_input_method_v2*, std::uint32_t, std::uint32_t) {}
    static void Done(void* data, zwp_input_method_v2*) {
        auto* self = static_cast<TInputMethod*>(data);
        ++self->Serial;
        if (self->PendingActive == self->Active) return;
        self->Active = self->PendingActive;
        self->Letters.clear();
        if (self->Active) {
            self->Grab = zwp_input_method_v2_grab_keyboard(self->Method);
            zwp_input_method_keyboard_grab_v2_add_listener(self->Grab, &GrabListener, self);
            Say("activate");
        } else {
            zwp_input_method_keyboard_grab_v2_release(self->Grab);
            self->Grab = nullptr;
            Say("deactivate");
        }
    }
    static void Unavailable(void* data, zwp_input_method_v2*) {
        Say("unavailable");
        static_cast<TInputMethod*>(data)->Failed = true;
    }
    static constexpr zwp_input_method_v2_listener MethodListener{Activate,    Deactivate, SurroundingText,
                                                                 TextChangeCause, ContentType, Done,
                                                                 Unavailable};

    // --- The grab's events
    static void Keymap(void* data, zwp_input_method_keyboard_grab_v2*, std::uint32_t format, std::int32_t fd,
                       std::uint32_t size) {
        auto* self = static_cast<TInputMethod*>(data);
        void* text = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
        if (text != MAP_FAILED) {
            if (self->State != nullptr) xkb_state_unref(self->State);
            if (self->Xkb != nullptr) xkb_keymap_unref(self->Xkb);
            self->Xkb = xkb_keymap_new_from_string(self->Context, static_cast<const char*>(text),
                                                   XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS);
            self->State = self->Xkb != nullptr ? xkb_state_new(self->Xkb) : nullptr;
            munmap(text, size);
        }
        // The keys handed back are read with the same keymap; the keyboard
        // joins the seat only now, as one whose keys go past the grab.
        if (self->Keyboard == nullptr)
            self->Keyboard = zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(self->Keyboards, self->Seat);
        zwp_virtual_keyboard_v1_keymap(self->Keyboard, format, fd, size);
        close(fd);
    }
    static void Key(void* data, zwp_input_method_keyboard_grab_v2*, std::uint32_t, std::uint32_t time,
                    std::uint32_t key, std::uint32_t state) {
        auto* self = static_cast<TInputMethod*>(data);
        const bool pressed = state == WL_KEYBOARD_KEY_STATE_PRESSED;
        if (pressed ? self->Takes(key) : self->Taken.erase(key) != 0) return;
        if (self->Keyboard != nullptr) zwp_virtual_keyboard_v1_key(self->Keyboard, time, key, state);
    }
    static void Modifiers(void* data, zwp_input_method_keyboard_grab_v2*, std::uint32_t, std::uint32_t depressed,
                          std::uint32_t latched, std::uint32_t locked, std::uint32_t group) {
        auto* self = static_cast<TInputMethod*>(data);
        if (self->State != nullptr) xkb_state_update_mask(self->State, depressed, latched, locked, 0, 0, group);
        if (self->Keyboard != nullptr) zwp_virtual_keyboard_v1_modifiers(self->Keyboard, depressed, latched, locked, group);
    }
    static void RepeatInfo(void*, zwp_input_method_keyboard_grab_v2*, std::int32_t, std::int32_t) {}
    static constexpr zwp_input_method_keyboard_grab_v2_listener GrabListener{Keymap, Key, Modifiers, RepeatInfo};

    // Whether the input method uses the key pressed (evdev code `key`).
    bool Takes(std::uint32_t key) {
        if (State == nullptr) return false;
        const xkb_keysym_t sym = xkb_state_key_get_one_sym(State, key + 8);
        const bool plain = xkb_state_mod_name_is_active(State, XKB_MOD_NAME_CTRL, XKB_STATE_MODS_EFFECTIVE) <= 0 &&
                           xkb_state_mod_name_is_active(State, XKB_MOD_NAME_ALT, XKB_STATE_MODS_EFFECTIVE) <= 0;
        if (plain && sym >= XKB_KEY_a && sym <= XKB_KEY_z) {
            Letters += static_cast<char>('a' + (sym - XKB_KEY_a));
            ShowPreedit();
        } else if (!Letters.empty() && sym == XKB_KEY_Return) {
            const std::string text = Kana(Letters);
            Letters.clear();
            zwp_input_method_v2_commit_string(Method, text.c_str());
            zwp_input_method_v2_set_preedit_string(Method, "", 0, 0);
            zwp_input_method_v2_commit(Method, Serial);
            Say("commit " + text);
        } else if (!Letters.empty() && (sym == XKB_KEY_BackSpace || sym == XKB_KEY_Escape)) {
            if (sym == XKB_KEY_BackSpace) Letters.pop_back();
            if (sym == XKB_KEY_Escape) Letters.clear();
            ShowPreedit();
        } else {
            return false;
        }
        Taken.insert(key);
        return true;
    }

    void ShowPreedit() {
        const std::string text = Kana(Letters);
        const auto end = static_cast<std::int32_t>(text.size());
        zwp_input_method_v2_set_preedit_string(Method, text.c_str(), end, end);
        zwp_input_method_v2_commit(Method, Serial);
        Say("preedit " + text);
    }

    zwp_input_method_v2* Method = nullptr;
    zwp_input_method_keyboard_grab_v2* Grab = nullptr;
    zwp_virtual_keyboard_v1* Keyboard = nullptr;
    xkb_context* Context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    xkb_keymap* Xkb = nullptr;
    xkb_state* State = nullptr;
    std::uint32_t Serial = 0;  // the done events so far
    bool PendingActive = false;
    bool Active = false;
    std::string Letters;           // composed so far
    std::set<std::uint32_t> Taken;  // keys whose press it used, until released
};

void OnGlobal(void* data, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t) {
    auto* method = static_cast<TInputMethod*>(data);
    if (std::strcmp(interface, wl_seat_interface.name) == 0 && method->Seat == nullptr)
        method->Seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    else if (std::strcmp(interface, zwp_input_method_manager_v2_interface.name) == 0)
        method->Manager = static_cast<zwp_input_method_manager_v2*>(
            wl_registry_bind(registry, name, &zwp_input_method_manager_v2_interface, 1));
    else if (std::strcmp(interface, zwp_virtual_keyboard_manager_v1_interface.name) == 0)
        method->Keyboards = static_cast<zwp_virtual_keyboard_manager_v1*>(
            wl_registry_bind(registry, name, &zwp_virtual_keyboard_manager_v1_interface, 1));
}

void OnGlobalRemove(void*, wl_registry*, std::uint32_t) {}

const wl_registry_listener RegistryListener{OnGlobal, OnGlobalRemove};

}  // namespace

int main(int argc, char**) {
    if (argc > 1) {
        std::fprintf(stderr, "usage: wlr_input_method\n");
        return 2;
    }
    wl_display* display = wl_display_connect(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "wlr_input_method: no Wayland display to connect to\n");
        return 1;
    }
    TInputMethod method;
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &RegistryListener, &method);
    wl_display_roundtrip(display);
    if (method.Seat == nullptr || method.Manager == nullptr || method.Keyboards == nullptr) {
        std::fprintf(stderr, "wlr_input_method: the compositor offers no %s\n",
                     method.Seat == nullptr      ? "seat"
                     : method.Manager == nullptr ? "zwp_input_method_manager_v2"
                                                 : "zwp_virtual_keyboard_manager_v1");
        return 1;
    }
    method.Start();
    if (wl_display_roundtrip(display) < 0 || method.Failed) return 1;
    Say("ready");
    while (!method.Failed && wl_display_dispatch(display) >= 0) {
    }
    return 1;
}
