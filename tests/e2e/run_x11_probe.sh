#!/usr/bin/env bash
# The X11 backend end to end, on a private Xvfb: the probe's window gets
# its title, place and size and takes the focus by itself; keys with their
# characters and modifiers (held keys repeating), Tab between controls,
# clicks and double clicks, the bell; errors shown in a message window that
# a click, a key or its close button closes, handing the focus back; pixels
# equal to the back buffer; WM_DELETE_WINDOW; and the exits without a
# display and after losing it.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

e2e_init 25
e2e_require Xvfb xdotool xwininfo xprop import compare timeout
probe=$(e2e_bin x11_probe)

# --- Without a display: status 2 and the reason.
status=0
env -u DISPLAY timeout 5 "$probe" 2>"$E2E_TMP/nodisplay.err" || status=$?
[ "$status" -eq 2 ] || e2e_fail "without DISPLAY the probe exited with $status, not 2"
grep -q "DISPLAY is not set" "$E2E_TMP/nodisplay.err" || e2e_fail "no reason given without DISPLAY"

e2e_start_xvfb
e2e_start_bell_counter

# --- A display that does not exist (the one just started, plus a lot).
status=0
DISPLAY=":$((${DISPLAY#:} + 4000))" timeout 5 "$probe" 2>"$E2E_TMP/baddisplay.err" || status=$?
[ "$status" -eq 2 ] || e2e_fail "with a display that does not exist the probe exited with $status, not 2"
grep -q "Cannot open the X display ':[0-9]*' (is an X server running and DISPLAY set?)" \
  "$E2E_TMP/baddisplay.err" || e2e_fail "no clear message for a display that does not exist"

# --- The probe maps its window and takes the focus without a window manager.
e2e_spawn probe "$probe" --buffer "$E2E_TMP/buffer.png"
probe_pid=$E2E_PID
out="$E2E_TMP/probe.out"
ready=$(e2e_wait_line "$out" '^ready 0x[0-9a-f]+$' 10) || e2e_fail "the probe did not report its window ready"
id=${ready#ready }
e2e_xdo windowfocus --sync "$id" || e2e_fail "xdotool could not focus window $id"

# --- Title, position and client size as the form asked, for any window manager.
geometry=$(timeout 5 xwininfo -id "$id" |
  awk '/Absolute upper-left X/ {x = $NF} /Absolute upper-left Y/ {y = $NF}
       /Width:/ {w = $NF} /Height:/ {h = $NF} END {print x, y, w, h}')
[ "$geometry" = "200 107 300 120" ] || e2e_fail "the window is at x y w h = $geometry, not 200 107 300 120"
timeout 5 xprop -id "$id" >"$E2E_TMP/xprop.txt" || e2e_fail "xprop failed"
for property in '_NET_WM_NAME(UTF8_STRING) = "x11 probe"' 'WM_NAME(STRING) = "x11 probe"' \
  'user specified location: 200, 107' 'WM_PROTOCOLS(ATOM): protocols  WM_DELETE_WINDOW'; do
  grep -q -F -- "$property" "$E2E_TMP/xprop.txt" || e2e_fail "the window lacks the property $property"
done

e2e_xdo key --window "$id" a ctrl+a shift+a space b Tab b || e2e_fail "xdotool key failed"
e2e_wait_bells 2 || e2e_fail "expected 2 bells for the two b keys, heard $(e2e_bell_count)"

# Second control at (150, 10), First at (10, 10), both 120 x 60.
e2e_xdo mousemove --window "$id" 190 40 click 1 click 3 || e2e_fail "xdotool click failed"
# Far from the last press, so the first of these two starts a new pair.
e2e_xdo mousemove --window "$id" 50 40 click --repeat 2 --delay 100 1 || e2e_fail "xdotool double click failed"

e2e_xdo keydown --window "$id" c || e2e_fail "xdotool keydown failed"
sleep 1.2  # past the server's repeat delay
e2e_xdo keyup --window "$id" c || e2e_fail "xdotool keyup failed"

# --- What the window shows is the back buffer, pixel for pixel.
e2e_wait_line "$out" '^Second OnKeyUp 67' 5 >/dev/null || e2e_fail "the held key was not released"
e2e_screenshot "$id" "$E2E_TMP/window.png"
e2e_same_pixels "$E2E_TMP/buffer.png" "$E2E_TMP/window.png"

# --- An exception in a handler is reported on stderr and in a message
# window, which a click, a key or its close button closes; then the focus
# comes back to the form's window.
for closer in click key close; do
  e2e_xdo mousemove --window "$id" 190 40 click 2 || e2e_fail "xdotool click failed"
  box=$(e2e_wait_window '^x11_probe$') || e2e_fail "no message window appeared"
  case $closer in
    click) e2e_xdo mousemove --window "$box" 20 10 click 1 || e2e_fail "xdotool could not click $box" ;;
    key)
      e2e_wait_focus "$box" || e2e_fail "the message window did not take the focus"
      e2e_xdo key Escape || e2e_fail "xdotool key failed"
      ;;
    close) e2e_close_window "$box" || e2e_fail "could not send WM_DELETE_WINDOW to $box" ;;
  esac
  e2e_wait_no_window '^x11_probe$' || e2e_fail "the message window did not close by a $closer"
  e2e_wait_focus "$id" || e2e_fail "the focus did not come back after closing the message window by a $closer"
done
[ "$(grep -c -x 'x11_probe: probe failure' "$E2E_TMP/probe.err")" -eq 3 ] ||
  e2e_fail "the exceptions were not reported on stderr"

e2e_xdo key --window "$id" shift+Tab z || e2e_fail "xdotool key failed"

# --- WM_DELETE_WINDOW closes the form, and the program ends normally.
e2e_wait_line "$out" '^First OnKeyUp 90' 5 >/dev/null || e2e_fail "the last key did not arrive"
e2e_close_window "$id" || e2e_fail "could not send WM_DELETE_WINDOW to $id"
e2e_wait_exit "$probe_pid" 5 || e2e_fail "the probe did not exit after WM_DELETE_WINDOW"
[ "$E2E_STATUS" -eq 0 ] || e2e_fail "the probe exited with $E2E_STATUS after WM_DELETE_WINDOW, not 0"

repeats=$(grep -c -x 'Second OnKeyDown 67 \[\]' "$out" || true)
[ "$repeats" -ge 2 ] || e2e_fail "the held key did not repeat (pressed $repeats times)"

# xdotool releases a modifier before the key it modifies.
e2e_probe_events modifiers-first >"$E2E_TMP/expected"
sed "s/^ready $id\$/ready/" "$out" |
  e2e_collapse_repeats 'Second OnKeyDown 67 []' 'Second OnKeyPress 99' >"$E2E_TMP/actual"
e2e_check_lines "$E2E_TMP/expected" "$E2E_TMP/actual"
[ "$(e2e_bell_count)" -eq 2 ] || e2e_fail "expected 2 bells in all, heard $(e2e_bell_count)"
if grep -q '^X error' "$E2E_TMP/probe.err"; then e2e_fail "the probe caused X protocol errors"; fi

# --- Losing the display: the message and status 3, at once.
e2e_spawn probe2 "$probe"
probe_pid=$E2E_PID
e2e_wait_line "$E2E_TMP/probe2.out" '^ready ' 10 >/dev/null || e2e_fail "the second probe did not get ready"
e2e_stop_xvfb
e2e_wait_exit "$probe_pid" 5 || e2e_fail "the probe did not exit when the X server went away"
[ "$E2E_STATUS" -eq 3 ] || e2e_fail "the probe exited with $E2E_STATUS when the X server went away, not 3"
grep -q -x 'The connection to the X server was lost.' "$E2E_TMP/probe2.err" ||
  e2e_fail "no message when the X server went away"

echo "PASS"
