#!/usr/bin/env bash
# The standard controls' program (tests/e2e/a11y_settings) as a screen
# reader's client uses it, on a private Xvfb, session bus and accessibility
# bus: the client runs the Settings... button's action, whose OnClick shows
# a dialog modally, and the program goes on answering and taking keys while
# the dialog is open; a text's ranges as long as a client may ask are
# answered at once; a client that holds every key it hears (a stalled
# screen reader) is asked once, and the keys typed meanwhile all arrive.
# The program ends with status 0 and nothing on standard error.
#
#   run_accessibility_dialog.sh PROBE HELPER_DIR
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/lib.sh"

e2e_begin 90 a11y_settings "run_accessibility_dialog.sh PROBE HELPER_DIR" "$@"
python=/usr/bin/python3
e2e_require Xvfb xdotool timeout
"$python" -c 'import pyatspi' 2>/dev/null || e2e_fail "$python cannot import pyatspi (Debian package python3-pyatspi)"

e2e_mark_helpers PICKCHAR_E2E_ACCESSIBILITY_DIALOG
e2e_start_xvfb
e2e_start_a11y_buses
e2e_a11y_enable
e2e_spawn probe "$E2E_PROGRAM"
probe_pid=$E2E_PID
id=$(e2e_wait_visible_window '^Settings probe$' 20) || e2e_fail "no window titled Settings probe appeared"
e2e_xdo windowfocus --sync "$id" || e2e_fail "the window did not take the focus"
e2e_wait_focus "$id" || e2e_fail "the window did not take the focus"
timeout 60 "$python" "$here/a11y_client.py" dialog "$E2E_TMP/stall.log" || e2e_fail "the client's session (above)"
dialog_id=$(e2e_wait_window '^Settings$') || e2e_fail "the dialog has gone"
e2e_close_window "$dialog_id"
e2e_wait_line "$E2E_TMP/probe.out" '^dialog 2$' 10 >/dev/null || e2e_fail "the dialog did not end as cancelled"
e2e_close_window "$id"
e2e_wait_exit "$probe_pid" 10 || e2e_fail "the probe did not end on WM_DELETE_WINDOW"
[ "$E2E_STATUS" -eq 0 ] || e2e_fail "exit status $E2E_STATUS"
[ ! -s "$E2E_TMP/probe.err" ] || e2e_fail "the probe wrote to standard error"
echo "PASS: a client's action opens a modal dialog that answers and takes keys; long ranges; a stalled client"
