#!/usr/bin/env bash
# The demonstration program as a screen reader meets it on Wayland: on a
# headless sway and a private session bus with the accessibility bus
# launcher, with Orca listening (speech off, its debug log kept, as
# run_screen_reader.sh runs it on X11), the keys typed on sway reach Orca
# before the form: orca_session.py checks what Orca says at each step,
# and that KP_Enter, Orca's own command, never reaches the demo. Then the
# bridge as a client reads it: the extents are relative to the window, as
# no client learns where its windows are, and an action runs; the close
# request ends the program with status 0.
#
# Orca 43 runs xkbcomp on $DISPLAY for its modifier keys at start, which a
# Wayland desktop answers through Xwayland; a private Xvfb stands in for it
# here. The demo never sees it: it runs without DISPLAY, on sway.
#
#   run_wayland_accessibility.sh DEMO HELPER_DIR
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/lib.sh"
source "$here/wayland_lib.sh"

e2e_begin 120 pickchar-demo "run_wayland_accessibility.sh DEMO HELPER_DIR" "$@"
demo=$E2E_PROGRAM
python=/usr/bin/python3
e2e_require Xvfb
"$python" -c 'import pyatspi' 2>/dev/null || e2e_fail "$python cannot import pyatspi (Debian package python3-pyatspi)"

e2e_mark_helpers PICKCHAR_E2E_WAYLAND_SCREEN_READER
e2e_start_xvfb
e2e_start_a11y_buses
e2e_a11y_enable
e2e_start_orca
e2e_wl_start_sway 1
e2e_spawn demo env -u DISPLAY LANG=C "$demo" --echo-report
demo_pid=$E2E_PID
e2e_wl_wait_window '^MainForm$' 20 >/dev/null || e2e_fail "no window titled MainForm appeared"
timeout 60 "$python" "$here/orca_session.py" wayland "$E2E_WL_INPUT" "$E2E_WL_ANSWERS" "$E2E_ORCA_LOG" \
  "$E2E_TMP/demo.out" || e2e_fail "Orca's session on Wayland (above)"
timeout 40 "$python" "$here/a11y_client.py" wayland "$E2E_TMP/demo.out" || e2e_fail "accessibility on Wayland (above)"
e2e_wl_close_window '^MainForm$'
e2e_wait_exit "$demo_pid" 10 || e2e_fail "the program did not end on the close request"
[ "$E2E_STATUS" -eq 0 ] || e2e_fail "the close request ended the program with status $E2E_STATUS"
e2e_stop_orca
echo "PASS"
