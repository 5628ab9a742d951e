// A keyboard and a pointer for a wlroots compositor (sway) that has no
// input devices of its own: one virtual keyboard, with one keymap for the
// whole run as a real keyboard has, and one virtual pointer, both kept
// until standard input ends, so the seat offers clients a keyboard and a
// pointer from the start. Reads the commands of virtual_input.h.
//
//   wlr_virtual_input LAYOUT_WIDTH LAYOUT_HEIGHT
//
// The layout's size in logical pixels (swaymsg -t get_outputs) scales the
// pointer's absolute positions. The keymap is xkbcommon's default (evdev,
// us, or what XKB_DEFAULT_LAYOUT and its kin say). Prints "ready" once the
// devices exist. Exit status: 0 at the end of input, 1 when the compositor
// cannot be reached or lacks the protocols, 2 bad arguments.

#include <sys/mman.h>
#include <time.h>
#include <unistd.h>

#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "virtual-keyboard-unstable-v1-client-protocol.h"
#include "virtual_input.h"
#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"

namespace pickchar::e2e {
namespace {

// Evdev codes are the keymap's keycodes less 8.
constexpr xkb_keycode_t EvdevOffset = 8;

std::uint32_t NowMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::uint32_t>(now.tv_sec * 1000 + now.tv_nsec / 1000000);
}

struct TGlobals {
    wl_seat* Seat = nullptr;
    zwp_virtual_keyboard_manager_v1* Keyboards = nullptr;
    zwlr_virtual_pointer_manager_v1* Pointers = nullptr;
};

void OnGlobal(void* data, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t) {
    auto* globals = static_cast<TGlobals*>(data);
    if (std::strcmp(interface, wl_seat_interface.name) == 0 && globals->Seat == nullptr)
        globals->Seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    else if (std::strcmp(interface, zwp_virtual_keyboard_manager_v1_interface.name) == 0)
        globals->Keyboards = static_cast<zwp_virtual_keyboard_manager_v1*>(
            wl_registry_bind(registry, name, &zwp_virtual_keyboard_manager_v1_interface, 1));
    else if (std::strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0)
        globals->Pointers = static_cast<zwlr_virtual_pointer_manager_v1*>(
            wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1));
}

void OnGlobalRemove(void*, wl_registry*, std::uint32_t) {}

const wl_registry_listener RegistryListener{OnGlobal, OnGlobalRemove};

// Where a keysym lies in the keymap: its key, and the modifiers its level
// needs (Shift for 'A').
struct TKeyPlace {
    xkb_keycode_t Key = 0;
    xkb_mod_mask_t Modifiers = 0;
};

class TWlrVirtualInput final : public TVirtualInput {
public:
    TWlrVirtualInput(wl_display* display, const TGlobals& globals, int layoutWidth, int layoutHeight)
        : Display(display), LayoutWidth(layoutWidth), LayoutHeight(layoutHeight) {
        Context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
        const xkb_rule_names defaults{};
        Keymap = Context == nullptr ? nullptr : xkb_keymap_new_from_names(Context, &defaults, XKB_KEYMAP_COMPILE_NO_FLAGS);
        if (Keymap == nullptr) throw EInputError("xkbcommon could not compile the default keymap (is xkb-data installed?)");
        State = xkb_state_new(Keymap);
        Keyboard = zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(globals.Keyboards, globals.Seat);
        SendKeymap();
        Pointer = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(globals.Pointers, globals.Seat);
    }

    ~TWlrVirtualInput() override {
        zwlr_virtual_pointer_v1_destroy(Pointer);
        zwp_virtual_keyboard_v1_destroy(Keyboard);
        xkb_state_unref(State);
        xkb_keymap_unref(Keymap);
        xkb_context_unref(Context);
    }

    TWlrVirtualInput(const TWlrVirtualInput&) = delete;
    TWlrVirtualInput& operator=(const TWlrVirtualInput&) = delete;

    void PressKey(xkb_keysym_t keysym, bool pressed) override {
        const TKeyPlace place = PlaceOf(keysym);
        if (pressed) {
            // The modifiers its level needs are pressed with it and
            // released with it, as xdotool does for 'A'.
            const std::vector<xkb_keycode_t> added = PressModifiersFor(place.Modifiers);
            SendKey(place.Key, true);
            AddedModifiers.push_back({place.Key, added});
            return;
        }
        SendKey(place.Key, false);
        for (auto held = AddedModifiers.begin(); held != AddedModifiers.end(); ++held) {
            if (held->Key != place.Key) continue;
            for (auto modifier = held->Modifiers.rbegin(); modifier != held->Modifiers.rend(); ++modifier)
                SendKey(*modifier, false);
            AddedModifiers.erase(held);
            break;
        }
    }

    void TypeCharacter(char32_t character) override {
        const xkb_keysym_t keysym = xkb_utf32_to_keysym(character);
        if (keysym == XKB_KEY_NoSymbol) throw EInputError("no keysym stands for U+" + Hex(character));
        PressKey(keysym, true);
        PressKey(keysym, false);
    }

    void MovePointer(int x, int y) override {
        if (x > LayoutWidth || y > LayoutHeight)
            throw EInputError(std::to_string(x) + "," + std::to_string(y) + " lies outside the layout's " +
                              std::to_string(LayoutWidth) + "x" + std::to_string(LayoutHeight));
        zwlr_virtual_pointer_v1_motion_absolute(Pointer, NowMilliseconds(), static_cast<std::uint32_t>(x),
                                                static_cast<std::uint32_t>(y), static_cast<std::uint32_t>(LayoutWidth),
                                                static_cast<std::uint32_t>(LayoutHeight));
        zwlr_virtual_pointer_v1_frame(Pointer);
    }

    void PressButton(std::uint32_t button, bool pressed) override {
        zwlr_virtual_pointer_v1_button(Pointer, NowMilliseconds(), button,
                                       pressed ? WL_POINTER_BUTTON_STATE_PRESSED : WL_POINTER_BUTTON_STATE_RELEASED);
        zwlr_virtual_pointer_v1_frame(Pointer);
    }

    bool Flush() override { return wl_display_roundtrip(Display) >= 0; }

private:
    struct THeldModifiers {
        xkb_keycode_t Key;
        std::vector<xkb_keycode_t> Modifiers;
    };

    static std::string Hex(char32_t value) {
        char text[16];
        std::snprintf(text, sizeof text, "%04X", static_cast<unsigned>(value));
        return text;
    }

    void SendKeymap() {
        char* text = xkb_keymap_get_as_string(Keymap, XKB_KEYMAP_FORMAT_TEXT_V1);
        const std::size_t size = std::strlen(text) + 1;
        const int fd = memfd_create("keymap", MFD_CLOEXEC);
        bool written = fd >= 0;
        for (std::size_t done = 0; written && done < size;) {
            const ssize_t n = write(fd, text + done, size - done);
            if (n < 0 && errno == EINTR) continue;
            written = n > 0;
            if (written) done += static_cast<std::size_t>(n);
        }
        std::free(text);
        if (!written) {
            if (fd >= 0) close(fd);
            throw EInputError(std::string("could not hand the keymap over: ") + std::strerror(errno));
        }
        zwp_virtual_keyboard_v1_keymap(Keyboard, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd, static_cast<std::uint32_t>(size));
        close(fd);
    }

    // The lowest level of the first key that gives the keysym in the
    // current layout.
    TKeyPlace PlaceOf(xkb_keysym_t keysym) const {
        const xkb_layout_index_t layout = xkb_state_serialize_layout(State, XKB_STATE_LAYOUT_EFFECTIVE);
        for (xkb_level_index_t level = 0; level < 4; ++level) {
            for (xkb_keycode_t key = xkb_keymap_min_keycode(Keymap); key <= xkb_keymap_max_keycode(Keymap); ++key) {
                if (level >= xkb_keymap_num_levels_for_key(Keymap, key, layout)) continue;
                const xkb_keysym_t* syms = nullptr;
                const int count = xkb_keymap_key_get_syms_by_level(Keymap, key, layout, level, &syms);
                if (count != 1 || syms[0] != keysym) continue;
                xkb_mod_mask_t masks[8]{};
                const std::size_t found = xkb_keymap_key_get_mods_for_level(Keymap, key, layout, level, masks, 8);
                // Of the ways to reach the level, one without Caps Lock,
                // which a key press would leave locked.
                const xkb_mod_mask_t capsLock = 1u << xkb_keymap_mod_get_index(Keymap, XKB_MOD_NAME_CAPS);
                for (std::size_t way = 0; way < found; ++way)
                    if ((masks[way] & capsLock) == 0) return {key, masks[way]};
            }
        }
        char name[64];
        xkb_keysym_get_name(keysym, name, sizeof name);
        throw EInputError(std::string("no key of the keymap gives ") + name);
    }

    // Presses the modifier keys of `needed` that are not down already;
    // returns them, to be released in the reverse order.
    std::vector<xkb_keycode_t> PressModifiersFor(xkb_mod_mask_t needed) {
        std::vector<xkb_keycode_t> pressed;
        static constexpr xkb_keysym_t Candidates[] = {XKB_KEY_Shift_L, XKB_KEY_ISO_Level3_Shift, XKB_KEY_ISO_Level5_Shift};
        for (const xkb_keysym_t candidate : Candidates) {
            const xkb_mod_mask_t missing = needed & ~xkb_state_serialize_mods(State, XKB_STATE_MODS_EFFECTIVE);
            if (missing == 0) break;
            const TKeyPlace modifier = PlaceOf(candidate);
            if ((ModifiersOfKey(modifier.Key) & missing) == 0) continue;
            SendKey(modifier.Key, true);
            pressed.push_back(modifier.Key);
        }
        if ((needed & ~xkb_state_serialize_mods(State, XKB_STATE_MODS_EFFECTIVE)) != 0)
            throw EInputError("the keymap has no modifier key for that level");
        return pressed;
    }

    // The modifiers that holding `key` alone sets.
    xkb_mod_mask_t ModifiersOfKey(xkb_keycode_t key) const {
        xkb_state* scratch = xkb_state_new(Keymap);
        xkb_state_update_key(scratch, key, XKB_KEY_DOWN);
        const xkb_mod_mask_t modifiers = xkb_state_serialize_mods(scratch, XKB_STATE_MODS_DEPRESSED);
        xkb_state_unref(scratch);
        return modifiers;
    }

    // The virtual keyboard's keys do not move the compositor's modifier
    // state: the client tells it, from its own state of the same keymap.
    void SendKey(xkb_keycode_t key, bool pressed) {
        zwp_virtual_keyboard_v1_key(Keyboard, NowMilliseconds(), key - EvdevOffset,
                                    pressed ? WL_KEYBOARD_KEY_STATE_PRESSED : WL_KEYBOARD_KEY_STATE_RELEASED);
        if (xkb_state_update_key(State, key, pressed ? XKB_KEY_DOWN : XKB_KEY_UP) == 0) return;
        zwp_virtual_keyboard_v1_modifiers(Keyboard, xkb_state_serialize_mods(State, XKB_STATE_MODS_DEPRESSED),
                                          xkb_state_serialize_mods(State, XKB_STATE_MODS_LATCHED),
                                          xkb_state_serialize_mods(State, XKB_STATE_MODS_LOCKED),
                                          xkb_state_serialize_layout(State, XKB_STATE_LAYOUT_EFFECTIVE));
    }

    wl_display* Display;
    int LayoutWidth;
    int LayoutHeight;
    xkb_context* Context = nullptr;
    xkb_keymap* Keymap = nullptr;
    xkb_state* State = nullptr;
    zwp_virtual_keyboard_v1* Keyboard = nullptr;
    zwlr_virtual_pointer_v1* Pointer = nullptr;
    std::vector<THeldModifiers> AddedModifiers;
};

int ParseSide(const char* text) {
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    return errno == 0 && *end == '\0' && value > 0 && value <= 100000 ? static_cast<int>(value) : 0;
}

}  // namespace
}  // namespace pickchar::e2e

int main(int argc, char** argv) {
    using namespace pickchar::e2e;
    const int width = argc == 3 ? ParseSide(argv[1]) : 0;
    const int height = argc == 3 ? ParseSide(argv[2]) : 0;
    if (width == 0 || height == 0) {
        std::fprintf(stderr, "usage: wlr_virtual_input LAYOUT_WIDTH LAYOUT_HEIGHT\n");
        return 2;
    }
    wl_display* display = wl_display_connect(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "wlr_virtual_input: cannot connect to the Wayland display (are WAYLAND_DISPLAY and XDG_RUNTIME_DIR set?)\n");
        return 1;
    }
    TGlobals globals;
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &RegistryListener, &globals);
    wl_display_roundtrip(display);
    const char* missing = globals.Seat == nullptr        ? "wl_seat"
                          : globals.Keyboards == nullptr ? zwp_virtual_keyboard_manager_v1_interface.name
                          : globals.Pointers == nullptr  ? zwlr_virtual_pointer_manager_v1_interface.name
                                                         : nullptr;
    if (missing != nullptr) {
        std::fprintf(stderr, "wlr_virtual_input: the compositor offers no %s (a wlroots compositor such as sway does)\n", missing);
        return 1;
    }
    int status = 1;
    try {
        TWlrVirtualInput input(display, globals, width, height);
        if (!input.Flush()) {
            std::fprintf(stderr, "wlr_virtual_input: the compositor refused the devices (protocol error %d)\n",
                         wl_display_get_error(display));
            return 1;
        }
        status = RunInputCommands(input, stdin, stdout);
    } catch (const EInputError& e) {
        std::fprintf(stderr, "wlr_virtual_input: %s\n", e.what());
    }
    wl_display_disconnect(display);
    return status;
}
