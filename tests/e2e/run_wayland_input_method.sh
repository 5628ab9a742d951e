#!/usr/bin/env bash
# Text input on Wayland, end to end: on a headless sway, the test's input
# method (wlr_input_method: small letters composed into hiragana, Return
# commits, other keys handed back) and input_method_probe (pick box, check
# box, pick box, an edit box). Checked: the input method is active only
# while the edit box has the focus, so the pick boxes and the check box
# get their keys straight from the keyboard, a key right after Tab
# included; the edit box shows the composition of ka (か) and gets か on
# Return; the caret's rectangle goes to the compositor, inside the edit
# box and moved on by the text; a composition in progress ends when Tab,
# which the input method hands back, moves the focus on, its text going to
# the edit box as typed and the input method off for the pick box; the
# close request ends the program with status 0.
#
#   run_wayland_input_method.sh PROBE HELPER_DIR
#
# HELPER_DIR holds the input helpers. Set E2E_KEEP=1 to keep the work
# folder.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/lib.sh"
source "$here/wayland_lib.sh"

e2e_begin 60 input_method_probe "run_wayland_input_method.sh PROBE HELPER_DIR" "$@"
probe=$E2E_PROGRAM

e2e_wl_start_sway 1
e2e_spawn method "$(e2e_bin wlr_input_method)"
method_out="$E2E_TMP/method.out"
e2e_wait_line "$method_out" '^ready$' 5 >/dev/null || e2e_fail "the input method did not start"
# The client's requests in its standard error: the caret's rectangles.
e2e_spawn probe env -u DISPLAY LANG=C NO_AT_BRIDGE=1 WAYLAND_DEBUG=client "$probe"
probe_pid=$E2E_PID
E2E_AWAIT_FILE="$E2E_TMP/probe.out"
E2E_AWAIT_PID=$probe_pid
e2e_await '^PickChar1 OnEnter$'
e2e_await '^ready 0x0$' "the window shown and active"

# What the input method said last.
method_is() {
  local want=$1 what=$2 i
  for i in $(seq 100); do
    [ "$(tail -n 1 "$method_out")" = "$want" ] && return 0
    sleep 0.05
  done
  e2e_fail "$what: the input method's last line is '$(tail -n 1 "$method_out")', not '$want'"
}

# The rectangles sent, as "X Y WIDTH HEIGHT", one a line.
rectangles() {
  grep -o -E 'zwp_text_input_v3@[0-9]+\.set_cursor_rectangle\([-0-9]+, [-0-9]+, [-0-9]+, [-0-9]+\)' \
    "$E2E_TMP/probe.err" | grep -o -E '[-0-9]+, [-0-9]+, [-0-9]+, [-0-9]+' | tr -d ','
}

# --- The controls that take no text never meet the input method.
e2e_wl_key y
e2e_await '^PickChar1 OnClick Y$' "typing into the first pick box selects"
e2e_wl_key Tab
e2e_await '^CheckBox1 OnEnter$'
e2e_wl_key space
e2e_await '^CheckBox1 OnClick True$' "Space toggles the check box"
e2e_wl_key Tab 3
e2e_await '^PickChar2 OnEnter$'
e2e_await '^PickChar2 OnClick 3$' "a key right after Tab reaches the pick box"
[ "$(grep -c -x activate "$method_out")" -eq 0 ] || e2e_fail "the input method was active for a control that takes no text"

# --- The edit box: the input method on, the composition shown, the commit.
e2e_wl_key Tab
e2e_await '^Text1 OnEnter$'
method_is activate "the edit box has the focus"
e2e_wl_key k a
e2e_await '^Text1 preedit k$' "the composition of k"
e2e_await '^Text1 preedit か$' "the composition of ka shown in the edit box"
# The protocol's order: the composition goes, then the commit comes.
e2e_wl_key Return
e2e_await '^Text1 preedit $' "nothing composed once committed"
e2e_await '^Text1 text か$' "か after ka and Return"

# The caret's rectangle: inside the edit box (8, 80, 280 x 30), and past
# か once it was typed.
read -r x0 y0 w0 h0 <<<"$(rectangles | head -n 1)"
read -r x1 y1 w1 h1 <<<"$(rectangles | tail -n 1)"
[ -n "${x0:-}" ] || e2e_fail "no caret rectangle was sent"
for rect in "$x0 $y0 $w0 $h0" "$x1 $y1 $w1 $h1"; do
  read -r x y w h <<<"$rect"
  [ "$x" -ge 8 ] && [ "$y" -ge 80 ] && [ $((x + w)) -le 288 ] && [ $((y + h)) -le 110 ] && [ "$h" -gt 0 ] ||
    e2e_fail "the caret rectangle $rect lies outside the edit box"
done
[ "$x1" -gt "$x0" ] || e2e_fail "the caret rectangle did not move on with the text: $x0 then $x1"

# --- A composition in progress ends when the focus moves on: its text goes
# to the edit box, and the input method is off for the pick box.
e2e_wl_key k i
e2e_await '^Text1 preedit き$' "the composition of ki"
e2e_wl_key Tab
e2e_await '^Text1 preedit $' "the composition ended by the focus change"
e2e_await '^PickChar1 OnEnter$' "Tab, handed back by the input method, moves the focus on"
e2e_await '^Text1 text かき$' "the composed き given to the edit box"
method_is deactivate "the focus left the edit box"
e2e_wl_key n
e2e_await '^PickChar1 OnClick N$' "the pick box after the edit box"
e2e_wl_key shift+Tab
e2e_await '^Text1 OnEnter$'
method_is activate "the edit box has the focus again"
e2e_wl_key k o Return
e2e_await '^Text1 text かきこ$' "こ after the edit box got the focus again"

e2e_wl_close_window '^input method probe$'
e2e_wait_exit "$probe_pid" 10 || e2e_fail "the probe did not end on the close request"
[ "$E2E_STATUS" -eq 0 ] || e2e_fail "the close request ended the probe with status $E2E_STATUS"
echo "PASS"
