#!/usr/bin/env bash
# The demonstration program as a screen reader meets it on Wayland: on a
# headless sway and a private session bus with the accessibility bus
# launcher, accessibility on, the bridge comes up as on X11; the extents
# are relative to the window, as no client learns where its windows are;
# an action runs; the close request ends the program with status 0.
#
#   run_wayland_accessibility.sh DEMO HELPER_DIR
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/lib.sh"
source "$here/wayland_lib.sh"

e2e_begin 60 pickchar-demo "run_wayland_accessibility.sh DEMO HELPER_DIR" "$@"
demo=$E2E_PROGRAM
python=/usr/bin/python3
"$python" -c 'import pyatspi' 2>/dev/null || e2e_fail "$python cannot import pyatspi (Debian package python3-pyatspi)"

e2e_start_a11y_buses
e2e_a11y_enable
e2e_wl_start_sway 1 no-input
e2e_spawn demo env -u DISPLAY LANG=C "$demo" --echo-report
demo_pid=$E2E_PID
e2e_wl_wait_window '^MainForm$' 20 >/dev/null || e2e_fail "no window titled MainForm appeared"
timeout 40 "$python" "$here/a11y_client.py" wayland "$E2E_TMP/demo.out" || e2e_fail "accessibility on Wayland (above)"
e2e_wl_close_window '^MainForm$'
e2e_wait_exit "$demo_pid" 10 || e2e_fail "the program did not end on the close request"
[ "$E2E_STATUS" -eq 0 ] || e2e_fail "the close request ended the program with status $E2E_STATUS"
echo "PASS"
