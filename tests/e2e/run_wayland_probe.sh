#!/usr/bin/env bash
# The Wayland backend end to end, on a private headless sway: without a
# Wayland display the probe says what it tried; its window gets its title
# and size, shows its back buffer pixel for pixel and is active by itself;
# keys with their characters and modifiers (a held key repeating by the
# client's own timer), Tab between controls, clicks and double clicks;
# errors shown in a second toplevel that a click, a key or its close
# request closes, after which the keys come back to the form; the close
# request; a protocol error and a killed compositor each end the program
# with status 3 and a message.
#
#   run_wayland_probe.sh PROBE HELPER_DIR
#
# HELPER_DIR holds the input helpers. Set E2E_KEEP=1 to keep the work
# folder.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/lib.sh"
source "$here/wayland_lib.sh"

e2e_begin 60 wayland_probe "run_wayland_probe.sh PROBE HELPER_DIR" "$@"
probe=$E2E_PROGRAM
e2e_require compare python3
# No sound driver libcanberra has, so the bell fails the same everywhere.
run=(env -u DISPLAY -u PICKCHAR_BACKEND CANBERRA_DRIVER=pickchar-e2e-none NO_AT_BRIDGE=1)

# --- Without a Wayland display: status 2 and what was tried.
empty="$E2E_TMP/empty-runtime"
mkdir -m 700 "$empty"
python3 -c 'import socket, sys
s = socket.socket(socket.AF_UNIX)
s.bind(sys.argv[1])' "$empty/wayland-stale"
# Each case: WAYLAND_DISPLAY's value (unset when empty), then what is said.
for tried in ":Cannot connect to a Wayland display: WAYLAND_DISPLAY is not set and there is no $empty/wayland-0" \
  "wayland-9:Cannot connect to the Wayland display 'wayland-9': there is no $empty/wayland-9" \
  "wayland-stale:Cannot connect to the Wayland display 'wayland-stale' at $empty/wayland-stale (is the compositor running?)"; do
  name=${tried%%:*}
  says=${tried#*:}
  status=0
  env -u DISPLAY -u WAYLAND_DISPLAY XDG_RUNTIME_DIR="$empty" PICKCHAR_BACKEND=wayland ${name:+WAYLAND_DISPLAY=$name} \
    timeout 5 "$probe" 2>"$E2E_TMP/nodisplay.err" || status=$?
  [ "$status" -eq 2 ] || e2e_fail "with WAYLAND_DISPLAY='$name' the probe exited with $status, not 2"
  grep -q -F -- "$says" "$E2E_TMP/nodisplay.err" ||
    e2e_fail "with WAYLAND_DISPLAY='$name' the probe did not say '$says': $(cat "$E2E_TMP/nodisplay.err")"
done

e2e_wl_start_sway 1
e2e_spawn probe "${run[@]}" "$probe" --buffer "$E2E_TMP/buffer.png"
probe_pid=$E2E_PID
out="$E2E_TMP/probe.out"
# Ready once active, which a new window is by itself.
e2e_wait_line "$out" '^ready$' 10 >/dev/null || e2e_fail "the probe did not report its window ready"
rect=$(e2e_wl_wait_window '^wayland probe$' 5) || e2e_fail "no window titled 'wayland probe' appeared"
read -r x y width height <<<"$rect"
[ "$width $height" = "300 120" ] || e2e_fail "the window is $width x $height, not 300 x 120"
e2e_wl_park_pointer
e2e_wl_capture_window '^wayland probe$' "$E2E_TMP/window.png"
e2e_same_pixels "$E2E_TMP/buffer.png" "$E2E_TMP/window.png"

e2e_wl_key a ctrl+a shift+a space b Tab b
# Second control at (150, 10), First at (10, 10), both 120 x 60.
e2e_wl_click '^wayland probe$' 190 40
e2e_wl_click '^wayland probe$' 190 40 right
# A pause, so that the first press of the pair does not complete one with
# the clicks before.
e2e_wl_park_pointer
sleep 0.6
e2e_wl_double_click '^wayland probe$' 50 40
# Past the compositor's repeat delay (sway's: 600 ms, then 25 a second).
e2e_wl_keydown c
sleep 1.2
e2e_wl_keyup c
e2e_wait_line "$out" '^Second OnKeyUp 67' 5 >/dev/null || e2e_fail "the held key was not released"

# --- An exception in a handler is reported on stderr and in a second
# toplevel, which a click, a key or its close request closes; then the
# keys come to the form again.
for closer in click key close; do
  e2e_wl_click '^wayland probe$' 190 40 middle
  e2e_wl_wait_window '^wayland_probe$' 5 >/dev/null || e2e_fail "no message window appeared"
  case $closer in
    click) e2e_wl_click '^wayland_probe$' 20 10 ;;
    key) e2e_wl_key Escape ;;
    close) e2e_wl_close_window '^wayland_probe$' ;;
  esac
  e2e_wl_wait_no_window '^wayland_probe$' || e2e_fail "the message window did not close by a $closer"
done
[ "$(grep -c -x 'wayland_probe: probe failure' "$E2E_TMP/probe.err")" -eq 3 ] ||
  e2e_fail "the exceptions were not reported on stderr"
e2e_wl_key shift+Tab z
e2e_wait_line "$out" '^First OnKeyUp 90' 5 >/dev/null || e2e_fail "the keys did not come back to the form"

e2e_wl_close_window '^wayland probe$'
e2e_wait_exit "$probe_pid" 5 || e2e_fail "the probe did not exit on the close request"
[ "$E2E_STATUS" -eq 0 ] || e2e_fail "the probe exited with $E2E_STATUS on the close request, not 0"

repeats=$(grep -c -x 'Second OnKeyDown 67 \[\]' "$out" || true)
[ "$repeats" -ge 3 ] || e2e_fail "the held key did not repeat (pressed $repeats times)"

# The input helper releases a key before the modifiers it added.
cat >"$E2E_TMP/expected" <<'LINES'
First OnEnter
ready
First OnKeyDown 65 []
First OnKeyPress 97
First OnKeyUp 65 []
First OnKeyDown 17 [Ctrl]
First OnKeyDown 65 [Ctrl]
First OnKeyPress 1
First OnKeyUp 65 [Ctrl]
First OnKeyUp 17 []
First OnKeyDown 16 [Shift]
First OnKeyDown 65 [Shift]
First OnKeyPress 65
First OnKeyUp 65 [Shift]
First OnKeyUp 16 []
First OnKeyDown 32 []
First OnKeyPress 32
First OnKeyUp 32 []
First OnKeyDown 66 []
First OnKeyPress 98
First OnKeyUp 66 []
First OnExit
Second OnEnter
Second OnKeyUp 9 []
Second OnKeyDown 66 []
Second OnKeyPress 98
Second OnKeyUp 66 []
Second OnMouseDown mbLeft 40 30 [Left]
Second OnClick
Second OnMouseUp mbLeft 40 30 []
Second OnMouseDown mbRight 40 30 [Right]
Second OnMouseUp mbRight 40 30 []
First OnMouseDown mbLeft 40 30 [Left]
First OnClick
First OnMouseUp mbLeft 40 30 []
First OnDblClick
First OnMouseDown mbLeft 40 30 [Left,Double]
First OnMouseUp mbLeft 40 30 []
Second OnKeyDown 67 []
Second OnKeyPress 99
Second OnKeyUp 67 []
Second OnMouseDown mbMiddle 40 30 [Middle]
Second OnMouseUp mbMiddle 40 30 []
Second OnMouseDown mbMiddle 40 30 [Middle]
Second OnMouseUp mbMiddle 40 30 []
Second OnMouseDown mbMiddle 40 30 [Middle]
Second OnMouseUp mbMiddle 40 30 []
Second OnKeyDown 16 [Shift]
Second OnExit
First OnEnter
First OnKeyUp 9 [Shift]
First OnKeyUp 16 []
First OnKeyDown 90 []
First OnKeyPress 122
First OnKeyUp 90 []
LINES
e2e_collapse_repeats 'Second OnKeyDown 67 []' 'Second OnKeyPress 99' <"$out" >"$E2E_TMP/actual"
e2e_check_lines "$E2E_TMP/expected" "$E2E_TMP/actual"
# Two b keys, one message.
[ "$(grep -c '^The bell cannot sound: ' "$E2E_TMP/probe.err")" -eq 1 ] ||
  e2e_fail "the missing bell was not said exactly once: $(cat "$E2E_TMP/probe.err")"

# --- A protocol error: the interface, the code and the compositor's text,
# status 3, at once.
e2e_spawn refused "${run[@]}" "$probe" --protocol-error
e2e_wait_exit "$E2E_PID" 10 || e2e_fail "the probe went on after its protocol error"
[ "$E2E_STATUS" -eq 3 ] || e2e_fail "the protocol error ended the probe with status $E2E_STATUS, not 3"
grep -q -E '^The Wayland compositor closed the connection after a protocol error: wl_registry@[0-9]+, error 0: invalid global wl_output \(2147483647\)\.$' \
  "$E2E_TMP/refused.err" || e2e_fail "the protocol error was not reported as such: $(cat "$E2E_TMP/refused.err")"

# --- Losing the compositor: the message and status 3.
e2e_spawn lost "${run[@]}" "$probe"
e2e_wait_line "$E2E_TMP/lost.out" '^ready$' 10 >/dev/null || e2e_fail "the last probe did not get ready"
e2e_wl_kill_compositor
e2e_wait_exit "$E2E_PID" 5 || e2e_fail "the probe did not exit when the compositor went away"
[ "$E2E_STATUS" -eq 3 ] || e2e_fail "the probe exited with $E2E_STATUS when the compositor went away, not 3"
grep -q -x 'The connection to the Wayland compositor was lost.' "$E2E_TMP/lost.err" ||
  e2e_fail "no message when the compositor went away: $(cat "$E2E_TMP/lost.err")"

echo "PASS"
