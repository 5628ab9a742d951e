#pragma once
// The libraries the Wayland backend needs for a part of its work only,
// loaded with dlopen when that part first runs: xkbcommon at the first key,
// wayland-cursor when the pointer first enters, libdecor for a title bar
// the client draws, libcanberra at the first beep. Until then nothing of
// them (nor of what they bring, such as libcanberra's sound decoders) is
// mapped, so a start that shows a window and exits, and the X11 and
// headless backends, cost what they would without them. Each table holds
// the functions under the library's own names, with the types its header
// declares; a library that cannot be loaded gives a null table and the
// reason.

#include <canberra.h>
#include <libdecor.h>
#include <wayland-cursor.h>
#include <xkbcommon/xkbcommon.h>

#include <string>

namespace pickchar {

#define PICKCHAR_XKBCOMMON_FUNCTIONS(F)                                                                 \
    F(xkb_context_new) F(xkb_context_unref) F(xkb_keymap_new_from_buffer) F(xkb_keymap_unref)          \
    F(xkb_keymap_mod_get_index) F(xkb_keymap_key_get_syms_by_level) F(xkb_keymap_key_repeats)          \
    F(xkb_state_new) F(xkb_state_unref) F(xkb_state_update_mask) F(xkb_state_mod_index_is_active)      \
    F(xkb_state_key_get_layout) F(xkb_state_key_get_one_sym) F(xkb_state_key_get_utf8) F(xkb_keysym_to_utf8)
#define PICKCHAR_WAYLAND_CURSOR_FUNCTIONS(F) \
    F(wl_cursor_theme_load) F(wl_cursor_theme_destroy) F(wl_cursor_theme_get_cursor) F(wl_cursor_image_get_buffer)
#define PICKCHAR_LIBDECOR_FUNCTIONS(F)                                                                        \
    F(libdecor_new) F(libdecor_unref) F(libdecor_decorate) F(libdecor_frame_unref) F(libdecor_frame_set_app_id) \
    F(libdecor_frame_set_title) F(libdecor_frame_set_min_content_size) F(libdecor_frame_set_max_content_size)   \
    F(libdecor_frame_unset_capabilities) F(libdecor_frame_map) F(libdecor_frame_get_xdg_surface)              \
    F(libdecor_frame_commit) F(libdecor_state_new) F(libdecor_state_free)                                     \
    F(libdecor_configuration_get_content_size) F(libdecor_configuration_get_window_state)
#define PICKCHAR_CANBERRA_FUNCTIONS(F) \
    F(ca_context_create) F(ca_context_destroy) F(ca_context_change_props) F(ca_context_open) F(ca_context_play) F(ca_strerror)

#define PICKCHAR_DECLARE_FUNCTION(name) decltype(&::name) name = nullptr;
struct TXkbcommon {
    PICKCHAR_XKBCOMMON_FUNCTIONS(PICKCHAR_DECLARE_FUNCTION)
};
struct TWaylandCursor {
    PICKCHAR_WAYLAND_CURSOR_FUNCTIONS(PICKCHAR_DECLARE_FUNCTION)
};
struct TLibdecor {
    PICKCHAR_LIBDECOR_FUNCTIONS(PICKCHAR_DECLARE_FUNCTION)
};
struct TCanberra {
    PICKCHAR_CANBERRA_FUNCTIONS(PICKCHAR_DECLARE_FUNCTION)
};
#undef PICKCHAR_DECLARE_FUNCTION

// Loaded on the first call, which tells every later call the same; null,
// with the reason in `error` when given, if the library cannot be had.
const TXkbcommon* Xkbcommon(std::string* error = nullptr);
const TWaylandCursor* WaylandCursor(std::string* error = nullptr);
const TLibdecor* Libdecor(std::string* error = nullptr);
const TCanberra* Canberra(std::string* error = nullptr);

}  // namespace pickchar
