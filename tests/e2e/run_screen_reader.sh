#!/usr/bin/env bash
# Programs with Orca, the screen reader (Debian's orca), as a blind user
# meets them: a private Xvfb, session bus and accessibility bus, Orca with
# speech off in its settings (it still logs each utterance) and its debug
# log kept; each program worked with keys on its window, and
# orca_session.py checks what Orca says at each step. First
# tests/e2e/a11y_settings: its settings dialog opened with Space, text
# typed into its edit box and the caret moved by characters and words, its
# other controls, the edit box with its text selected, the message box OK
# brings, and the main window when that closes. Then the demonstration
# program: the window when it gets the focus, Tab onto each control,
# Space, a typed listed character, the check box, Alt+D (each new value
# said once), and KP_Enter, Orca's own command, which the demo never sees.
#
# Orca and the helpers it and the buses start (the registry daemon, a
# speech server) carry this test's PICKCHAR_E2E_SCREEN_READER in their
# environment, and are stopped by their pids at the end.
#
#   run_screen_reader.sh DEMO HELPER_DIR   (a11y_settings is in HELPER_DIR)
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/lib.sh"

e2e_begin 100 pickchar-demo "run_screen_reader.sh DEMO HELPER_DIR" "$@"
python=/usr/bin/python3
e2e_require Xvfb xdotool

e2e_mark_helpers PICKCHAR_E2E_SCREEN_READER
e2e_start_xvfb
e2e_start_a11y_buses
e2e_a11y_enable
e2e_start_orca

probe=$(e2e_bin a11y_settings) || exit 1
spoken=$("$python" "$here/orca_session.py" spoken "$E2E_ORCA_LOG")
e2e_spawn settings "$probe"
settings_pid=$E2E_PID
id=$(e2e_wait_visible_window '^Settings probe$' 20) || e2e_fail "no window titled Settings probe appeared"
timeout 60 "$python" "$here/orca_session.py" settings "$E2E_ORCA_LOG" "$E2E_TMP/settings.out" "$spoken" ||
  e2e_fail "Orca's session with the settings dialog (above)"
e2e_close_window "$id"
e2e_wait_exit "$settings_pid" 10 || e2e_fail "the settings probe did not end on WM_DELETE_WINDOW"
[ "$E2E_STATUS" -eq 0 ] || e2e_fail "the settings probe's exit status $E2E_STATUS"
[ ! -s "$E2E_TMP/settings.err" ] || e2e_fail "the settings probe wrote to standard error"

# After the settings probe: Orca takes a window activated after a key it
# consumed (the demo's last, KP_Enter) for a side effect of a key grab.
spoken=$("$python" "$here/orca_session.py" spoken "$E2E_ORCA_LOG")
e2e_spawn demo "$E2E_PROGRAM" --echo-report
demo_pid=$E2E_PID
id=$(e2e_wait_visible_window '^MainForm$' 20) || e2e_fail "no window titled MainForm appeared"
timeout 60 "$python" "$here/orca_session.py" x11 "$id" "$E2E_ORCA_LOG" "$E2E_TMP/demo.out" "$spoken" ||
  e2e_fail "Orca's session (above)"

e2e_close_window "$id"
e2e_wait_exit "$demo_pid" 10 || e2e_fail "the program did not end on WM_DELETE_WINDOW"
[ "$E2E_STATUS" -eq 0 ] || e2e_fail "exit status $E2E_STATUS"
[ ! -s "$E2E_TMP/demo.err" ] || e2e_fail "the program wrote to standard error"
e2e_stop_orca
echo "PASS: Orca reads the settings dialog and the demo"
