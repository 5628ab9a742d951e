#!/usr/bin/env bash
# Modal dialogs on a private Xvfb: the probe's dialog ends by a real Enter
# (its default button), Esc (its cancel button), a click on OK and the
# window's close button, each with its result, while a click on the main
# form does nothing; then a message box answered by typing its No button's
# accelerator. The program ends normally.
#
#   run_x11_dialog.sh PROGRAM HELPER_DIR
#
# HELPER_DIR holds x11_close.
set -euo pipefail
source "$(dirname "$0")/lib.sh"

e2e_begin 40 x11_dialog_probe "run_x11_dialog.sh PROGRAM HELPER_DIR" "$@"
e2e_require Xvfb xdotool
e2e_start_xvfb
out="$E2E_TMP/probe.out"

LC_ALL=C e2e_spawn probe "$E2E_PROGRAM"
probe_pid=$E2E_PID
ready=$(e2e_wait_line "$out" '^ready 0x[0-9a-f]+$' 10) || e2e_fail "the probe did not report its main form"
main=${ready#ready }

# Round N: the dialog is the active window, the Nth of its lines; then the
# action, and the result line after it.
dialog_round() {
  local round=$1 line
  e2e_wait_lines "$out" $((2 * round)) 10 || e2e_fail "the dialog did not come up for round $round"
  line=$(sed -n "$((2 * round))p" "$out")
  [[ $line =~ ^dialog\ (0x[0-9a-f]+)$ ]] || e2e_fail "round $round: '$line' where the dialog's line belongs"
  dialog=${BASH_REMATCH[1]}
  e2e_wait_focus "$dialog" || e2e_fail "round $round: the dialog did not take the focus"
}

dialog_round 1
# The main form is disabled meanwhile: its button does not click.
e2e_xdo mousemove --window "$main" 40 20 click 1 || e2e_fail "xdotool could not click the main form"
e2e_wait_focus "$dialog" || e2e_fail "the click on the main form took the focus from the dialog"
e2e_xdo key Return || e2e_fail "xdotool could not press Enter"
e2e_wait_lines "$out" 3 5 || e2e_fail "Enter did not end the dialog"

dialog_round 2
e2e_xdo key Escape || e2e_fail "xdotool could not press Esc"
e2e_wait_lines "$out" 5 5 || e2e_fail "Esc did not end the dialog"

dialog_round 3
e2e_xdo mousemove --window "$dialog" 57 52 click 1 || e2e_fail "xdotool could not click OK"
e2e_wait_lines "$out" 7 5 || e2e_fail "a click on OK did not end the dialog"

dialog_round 4
e2e_close_window "$dialog" || e2e_fail "could not send WM_DELETE_WINDOW to the dialog"
e2e_wait_lines "$out" 9 5 || e2e_fail "closing the window did not end the dialog"

box=$(e2e_wait_window '^Confirm$' 10) || e2e_fail "no message box titled Confirm appeared"
e2e_wait_focus "$box" || e2e_fail "the message box did not take the focus"
e2e_xdo key n || e2e_fail "xdotool could not type n"
e2e_wait_exit "$probe_pid" 10 || e2e_fail "the probe did not end after the message box"
[ "$E2E_STATUS" -eq 0 ] || e2e_fail "the probe exited with $E2E_STATUS, not 0"

cat >"$E2E_TMP/expected" <<'LINES'
ready MAIN
dialog DIALOG
result 1
dialog DIALOG
result 2
dialog DIALOG
result 1
dialog DIALOG
result 2
answer 7
LINES
sed -e "s/^ready $main\$/ready MAIN/" -e "s/^dialog $dialog\$/dialog DIALOG/" "$out" >"$E2E_TMP/actual"
e2e_check_lines "$E2E_TMP/expected" "$E2E_TMP/actual"
if grep -q '^X error' "$E2E_TMP/probe.err"; then e2e_fail "the probe caused X protocol errors"; fi
echo "PASS: Enter, Esc, a click and the close button end the dialog with their results, and a typed accelerator answers the message box"
