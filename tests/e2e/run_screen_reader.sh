#!/usr/bin/env bash
# The demonstration program with Orca, the screen reader (Debian's orca),
# as a blind user meets it: a private Xvfb, session bus and accessibility
# bus, Orca with speech off in its settings (it still logs each utterance)
# and its debug log kept; then the demo, worked with keys on its window.
# orca_session.py checks what Orca says at each step: the window when it
# gets the focus, Tab onto each control, Space, a typed listed character,
# the check box, Alt+D (each new value said once), and KP_Enter, Orca's own
# command, which the demo never sees.
#
# Orca and the helpers it and the buses start (the registry daemon, a
# speech server) carry this test's PICKCHAR_E2E_SCREEN_READER in their
# environment, and are stopped by their pids at the end.
#
#   run_screen_reader.sh DEMO HELPER_DIR
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/lib.sh"

e2e_begin 100 pickchar-demo "run_screen_reader.sh DEMO HELPER_DIR" "$@"
python=/usr/bin/python3
e2e_require Xvfb xdotool
[ -x /usr/bin/orca ] || e2e_fail "/usr/bin/orca is missing (Debian package orca)"
"$python" -c 'import pyatspi, orca.debug' 2>/dev/null ||
  e2e_fail "$python cannot import Orca's modules (Debian packages orca, python3-pyatspi)"

e2e_mark_helpers PICKCHAR_E2E_SCREEN_READER
e2e_start_xvfb
e2e_start_a11y_buses
e2e_a11y_enable
e2e_a11y_call org.freedesktop.DBus.Properties.Set string:org.a11y.Status string:ScreenReaderEnabled \
  variant:boolean:true >/dev/null || e2e_fail "could not say a screen reader runs"

# Orca's own home, settings and caches, never the user's.
export HOME="$E2E_TMP/home" XDG_DATA_HOME="$E2E_TMP/home/data" XDG_CONFIG_HOME="$E2E_TMP/home/config" \
  XDG_CACHE_HOME="$E2E_TMP/home/cache"
mkdir -p "$XDG_DATA_HOME/orca" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME"
# Speech off: with a speech server running Orca can hang inside speak.
cat >"$XDG_DATA_HOME/orca/user-settings.conf" <<'EOF'
{"general": {"enableSpeech": false, "firstStart": false},
 "profiles": {"default": {"profile": ["Default", "default"], "enableSpeech": false,
                          "pronunciations": {}, "keybindings": {}}},
 "pronunciations": {}, "keybindings": {}}
EOF
log="$E2E_TMP/orca.debug"
e2e_spawn orca "$python" "$here/orca_private.py" --debug-file="$log"
orca_pid=$E2E_PID
e2e_wait_line "$log" 'ORCA: Starting registry' 30 >/dev/null || e2e_fail "Orca did not start"

e2e_spawn demo "$E2E_PROGRAM" --echo-report
demo_pid=$E2E_PID
id=$(e2e_wait_visible_window '^MainForm$' 20) || e2e_fail "no window titled MainForm appeared"
timeout 60 "$python" "$here/orca_session.py" "$id" "$log" "$E2E_TMP/demo.out" || e2e_fail "Orca's session (above)"

e2e_close_window "$id"
e2e_wait_exit "$demo_pid" 10 || e2e_fail "the program did not end on WM_DELETE_WINDOW"
[ "$E2E_STATUS" -eq 0 ] || e2e_fail "exit status $E2E_STATUS"
[ ! -s "$E2E_TMP/demo.err" ] || e2e_fail "the program wrote to standard error"
kill -TERM "$orca_pid" 2>/dev/null || true
e2e_wait_exit "$orca_pid" 10 || kill -KILL "$orca_pid" 2>/dev/null || true
echo "PASS: Orca reads the demo"
