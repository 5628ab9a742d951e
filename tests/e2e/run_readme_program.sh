#!/usr/bin/env bash
# The README's first program on a private Xvfb. It never names a backend,
# so Application->Initialize() must open the display by itself: its window
# appears, a typed '1' reaches the pick box (whose OnClick prints "on"), and
# closing the window ends the program with status 0 and nothing on
# standard error.
#
#   run_readme_program.sh PROGRAM HELPER_DIR
#
# HELPER_DIR holds x11_close.
set -euo pipefail
source "$(dirname "$0")/lib.sh"

e2e_begin 30 readme_program "run_readme_program.sh PROGRAM HELPER_DIR" "$@"
e2e_require Xvfb xdotool
e2e_start_xvfb

e2e_spawn lights "$E2E_PROGRAM"
id=$(e2e_wait_window '^Lights$' 10) || e2e_fail "no window titled Lights appeared"
e2e_xdo windowfocus --sync "$id" || e2e_fail "the window could not be given the focus"
e2e_wait_focus "$id" || e2e_fail "the window did not take the focus"
e2e_xdo key 1 || e2e_fail "xdotool could not type"
e2e_close_window "$id" || e2e_fail "WM_DELETE_WINDOW could not be sent"
e2e_wait_exit "$E2E_PID" 10 || e2e_fail "the program did not end when its window was closed"
[ "$E2E_STATUS" -eq 0 ] || e2e_fail "exit status $E2E_STATUS, not 0"
[ ! -s "$E2E_TMP/lights.err" ] || e2e_fail "the program wrote to standard error"
[ "$(cat "$E2E_TMP/lights.out")" = "on" ] ||
  e2e_fail "typing 1 should have printed 'on', the program printed: $(cat "$E2E_TMP/lights.out")"
echo "PASS: the README's program opens its window on the display, takes a key and closes"
