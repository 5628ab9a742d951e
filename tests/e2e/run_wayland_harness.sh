#!/usr/bin/env bash
# The Wayland harness (wayland_lib.sh) against a native Wayland client of
# today, the GTK 3 comparison program, whose window shows two combo boxes
# and a check button labelled _CheckBox1.
#   sway: the window appears with its title and rectangle; Tab, Tab and
#     Space check the box, Alt held while C is pressed and released (its
#     accelerator) clears it, a click checks it, and once the window is
#     placed in the corner a double click leaves it checked after two
#     toggles, each seen in captured pictures; the close
#     request ends the program with status 0. At scale 2 the picture of the
#     window is twice its size, and the killed compositor ends the program.
#   mutter: keys and a click reach the program where the harness put them,
#     as its own protocol log shows (mutter lists no windows and captures
#     nothing without PipeWire), and the close request ends it with 0.
#
#   run_wayland_harness.sh PEER HELPER_DIR
#
# PEER is the built GTK program; HELPER_DIR holds the input helpers.
set -euo pipefail
here=$(dirname "$0")
source "$here/lib.sh"
source "$here/wayland_lib.sh"

e2e_begin 60 gtk_peer "run_wayland_harness.sh PEER HELPER_DIR" "$@"
e2e_require identify compare

# The program on its own Wayland, with no session bus of the caller's and
# no desktop settings.
start_peer() {
  e2e_spawn "$1" env -u DISPLAY -u DBUS_SESSION_BUS_ADDRESS GDK_BACKEND=wayland NO_AT_BRIDGE=1 \
    GSETTINGS_BACKEND=memory "${@:2}" "$E2E_PROGRAM"
  PEER_PID=$E2E_PID
}

# A picture of the window with the pointer off it, once the window has
# painted what the last input changed: taken until two in a row agree.
settled_picture() {
  local i
  e2e_wl_park_pointer
  e2e_wl_capture_window '^GTK peer$' "$E2E_TMP/$1.png"
  for i in $(seq 40); do
    sleep 0.05
    cp "$E2E_TMP/$1.png" "$E2E_TMP/previous.png"
    e2e_wl_capture_window '^GTK peer$' "$E2E_TMP/$1.png"
    [ "$(e2e_differing_pixels "$E2E_TMP/$1.png" "$E2E_TMP/previous.png")" = 0 ] && return 0
  done
  e2e_fail "the window kept changing"
}

# Waits until the picture of the window differs from $1.png, then keeps it
# as $2.png.
changed_picture() {
  local i
  for i in $(seq 40); do
    settled_picture "$2"
    [ "$(e2e_differing_pixels "$E2E_TMP/$1.png" "$E2E_TMP/$2.png")" != 0 ] && return 0
  done
  e2e_fail "$3 changed nothing in the window"
}

# --- sway, scale 1 ---
e2e_wl_start_sway 1
[ "$E2E_WL_LAYOUT" = "1024 768" ] || e2e_fail "the output's layout is $E2E_WL_LAYOUT, not 1024 768"
start_peer peer
rect=$(e2e_wl_wait_window '^GTK peer$' 10) || e2e_fail "no window titled 'GTK peer' appeared on sway"
read -r x y width height <<<"$rect"
[ "$width" -ge 150 ] && [ "$height" -ge 300 ] || e2e_fail "the window's rectangle is implausible: $rect"
settled_picture start
[ "$(identify -format '%w %h' "$E2E_TMP/start.png")" = "$width $height" ] ||
  e2e_fail "the picture of a $width x $height window at scale 1 is $(identify -format '%w x %h' "$E2E_TMP/start.png")"

e2e_wl_key Tab Tab
changed_picture start focused "Tab, Tab"
e2e_wl_key space
changed_picture focused checked "Space on the check button"
e2e_wl_keydown alt
e2e_wl_key c
e2e_wl_keyup alt
changed_picture checked cleared "Alt held while C was pressed and released"
e2e_same_pixels "$E2E_TMP/focused.png" "$E2E_TMP/cleared.png"

# The check box's square lies at 15, 99 of the window.
e2e_wl_click '^GTK peer$' 15 99
changed_picture cleared clicked "a click on the check box"
e2e_same_pixels "$E2E_TMP/checked.png" "$E2E_TMP/clicked.png"
e2e_wl_place_window '^GTK peer$'
[ "$(e2e_wl_window_rect '^GTK peer$')" = "0 0 $width $height" ] ||
  e2e_fail "the window was not placed at 0, 0: $(e2e_wl_window_rect '^GTK peer$')"
e2e_wl_double_click '^GTK peer$' 15 99
settled_picture double
e2e_same_pixels "$E2E_TMP/checked.png" "$E2E_TMP/double.png"

e2e_wl_close_window '^GTK peer$'
e2e_wait_exit "$PEER_PID" 10 || e2e_fail "the program did not end on the close request"
[ "$E2E_STATUS" -eq 0 ] || e2e_fail "the close request ended the program with status $E2E_STATUS, not 0"
e2e_wl_wait_no_window '^GTK peer$' || e2e_fail "the window stayed after the program ended"
e2e_wl_kill_compositor TERM

# --- sway, scale 2, and the compositor killed ---
e2e_wl_start_sway 2
[ "$E2E_WL_LAYOUT" = "512 384" ] || e2e_fail "the scale-2 output's layout is $E2E_WL_LAYOUT, not 512 384"
start_peer peer2
rect=$(e2e_wl_wait_window '^GTK peer$' 10) || e2e_fail "no window appeared on the scale-2 output"
read -r x y width height <<<"$rect"
settled_picture scaled
[ "$(identify -format '%w %h' "$E2E_TMP/scaled.png")" = "$((2 * width)) $((2 * height))" ] ||
  e2e_fail "the picture of a $width x $height window at scale 2 is $(identify -format '%w x %h' "$E2E_TMP/scaled.png")"
e2e_wl_kill_compositor
e2e_wait_exit "$PEER_PID" 10 || e2e_fail "the program went on after its compositor was killed"
[ "$E2E_STATUS" -ne 0 ] || e2e_fail "the program ended with status 0 when its compositor was killed"

# --- mutter ---
e2e_wl_start_mutter
start_peer peer3 WAYLAND_DEBUG=client
log=$E2E_TMP/peer3.err
# The focus given to the new window is the first sign that it is shown.
e2e_wait_line "$log" 'wl_keyboard@[0-9]+\.enter\(' 10 >/dev/null || e2e_fail "the program's window did not get the focus on mutter"
e2e_wl_place_window '^GTK peer$'
e2e_wl_key Tab
e2e_wl_type aB
for key in '15, 1' '15, 0' '30, 1' '42, 1' '48, 1' '48, 0' '42, 0'; do
  e2e_wait_line "$log" "wl_keyboard@[0-9]+\\.key\\([0-9]+, [0-9]+, $key\\)" 5 >/dev/null ||
    e2e_fail "the program did not get the key event (code, state) $key of Tab, a, B on mutter"
done
# Surface coordinates are the window's, shifted by the shadow the program
# draws around it (its window geometry's offset).
read -r gx gy < <(grep -o -E 'set_window_geometry\([0-9]+, [0-9]+' "$log" | tail -n 1 | grep -o -E '[0-9]+' | xargs)
# 100, 300 lies below the controls, where a click changes nothing.
e2e_wl_click '^GTK peer$' 100 300
e2e_wait_line "$log" "wl_pointer@[0-9]+\\.(enter|motion)\\([^)]*$((100 + gx))\\.0+, $((300 + gy))\\.0+\\)" 5 >/dev/null ||
  e2e_fail "the pointer did not reach 100, 300 of the window on mutter"
e2e_wait_line "$log" 'wl_pointer@[0-9]+\.button\([0-9]+, [0-9]+, 272, 0\)' 5 >/dev/null ||
  e2e_fail "the program did not get the click on mutter"
e2e_wl_close_window '^GTK peer$'
e2e_wait_exit "$PEER_PID" 10 || e2e_fail "the program did not end on mutter's close request"
[ "$E2E_STATUS" -eq 0 ] || e2e_fail "mutter's close request ended the program with status $E2E_STATUS, not 0"

echo "PASS: on sway and mutter the harness shows the window, types, clicks, captures, scales and closes"
