#!/usr/bin/env bash
# The demonstration program as a screen reader meets it, on a private Xvfb
# and a private session bus with the accessibility bus launcher:
#   0. accessibility forced on without a session bus: the program says once
#      that there is no accessibility bus, and starts no session bus and no
#      accessibility bus of its own that would outlive it;
#   1. accessibility off (the launcher runs, IsEnabled is false): the
#      program neither loads the bridge nor joins the accessibility bus;
#   2. accessibility on: a client (Debian's python3-pyatspi) checks the
#      tree, hears the events of Space and Tab pressed with xdotool on the
#      real window, uses the actions and the selection and sees their
#      OnClick in --echo-report, and calls with bad indexes; a second
#      client that dies in the middle of its calls changes nothing; controls
#      freed while a client holds them (tests/e2e/a11y_defunct) answer as
#      defunct;
#   3. the accessibility bus is lost mid-run: the program goes on as
#      before; when a new one comes it registers there again; it stays idle
#      and ends with status 0 on WM_DELETE_WINDOW; a client's bad text
#      ranges never reached ATK's own checks, which write to standard error.
#
#   run_accessibility.sh DEMO HELPER_DIR
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/lib.sh"

e2e_begin 90 pickchar-demo "run_accessibility.sh DEMO HELPER_DIR" "$@"
demo=$E2E_PROGRAM
python=/usr/bin/python3
client="$here/a11y_client.py"
e2e_require Xvfb xdotool timeout
"$python" -c 'import pyatspi' 2>/dev/null || e2e_fail "$python cannot import pyatspi (Debian package python3-pyatspi)"

e2e_start_xvfb
# What the programs start carries this mark, so what they leave is found.
e2e_mark_helpers PICKCHAR_E2E_ACCESSIBILITY

# --- 0. Forced on without a session bus ------------------------------------------
mkdir -m 700 "$E2E_TMP/no-bus"
e2e_spawn forced env -u DBUS_SESSION_BUS_ADDRESS -u AT_SPI_BUS_ADDRESS XDG_RUNTIME_DIR="$E2E_TMP/no-bus" \
  PICKCHAR_ACCESSIBILITY=1 "$demo"
forced_pid=$E2E_PID
id=$(e2e_wait_visible_window '^MainForm$' 20) || e2e_fail "forced on: no window titled MainForm appeared"
e2e_wait_line "$E2E_TMP/forced.err" 'accessibility' 10 >/dev/null ||
  e2e_fail "forced on without a bus: the program did not say that accessibility failed"
e2e_close_window "$id"
e2e_wait_exit "$forced_pid" 10 || e2e_fail "forced on: the program did not end"
[ "$E2E_STATUS" -eq 0 ] || e2e_fail "forced on: exit status $E2E_STATUS"
[ "$(wc -l <"$E2E_TMP/forced.err")" -eq 1 ] || e2e_fail "forced on: more than one line on standard error"
left=$(e2e_marked_pids PICKCHAR_E2E_ACCESSIBILITY)
[ -z "$left" ] || e2e_fail "forced on: the program left these running: $(ps -o pid=,args= -p "${left//$'\n'/,}")"

e2e_start_a11y_buses
address=$E2E_A11Y_ADDRESS
bus_pid=$E2E_A11Y_BUS_PID

# --- 1. Accessibility off -------------------------------------------------------
e2e_spawn demo-off "$demo"
off_pid=$E2E_PID
id=$(e2e_wait_visible_window '^MainForm$' 20) || e2e_fail "accessibility off: no window titled MainForm appeared"
# Time for an answer that would start the bridge.
sleep 0.5
timeout 20 "$python" "$client" offcheck "$address" "$off_pid" || e2e_fail "accessibility off (above)"
e2e_close_window "$id"
e2e_wait_exit "$off_pid" 10 || e2e_fail "accessibility off: the program did not end"
[ "$E2E_STATUS" -eq 0 ] || e2e_fail "accessibility off: exit status $E2E_STATUS"
[ ! -s "$E2E_TMP/demo-off.err" ] || e2e_fail "accessibility off: the program wrote to standard error"

# --- 2. Accessibility on ----------------------------------------------------------
e2e_a11y_enable
e2e_spawn demo-on "$demo" --echo-report
demo_pid=$E2E_PID
id=$(e2e_wait_visible_window '^MainForm$' 20) || e2e_fail "accessibility on: no window titled MainForm appeared"
e2e_xdo windowfocus --sync "$id" || e2e_fail "the window did not take the focus"
e2e_wait_focus "$id" || e2e_fail "the window did not take the focus"

# A client that goes away in the middle of its calls.
e2e_spawn dying "$python" -c '
import pyatspi, time
desktop = pyatspi.Registry.getDesktop(0)
while True:
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is not None and app.childCount:
            app.getChildAtIndex(0).name
'
dying_pid=$E2E_PID
sleep 0.5
kill -KILL "$dying_pid" 2>/dev/null || true
wait "$dying_pid" 2>/dev/null || true

# Keys go to the registry only while a client listens for keys, which the
# session's client does not: it listens for events alone.
offers() { grep -c 'member=NotifyListenersSync' "$E2E_TMP/offers.out" || true; }
e2e_spawn offers dbus-monitor --address "$address" \
  "type='method_call',interface='org.a11y.atspi.DeviceEventController',member='NotifyListenersSync'"
offers_pid=$E2E_PID
e2e_wait_line "$E2E_TMP/offers.out" 'member=NameLost' 5 >/dev/null || e2e_fail "dbus-monitor did not start"

timeout 60 "$python" "$client" session "$id" "$E2E_TMP/demo-on.out" ||
  e2e_fail "accessibility on (above)"
[ "$(offers)" -eq 0 ] || e2e_fail "keys were offered to the registry with no client listening for keys: $(offers) calls"
# A client that registers for keys, as a screen reader does, gets the next
# key (Shift, which changes nothing on the form), press and release.
e2e_spawn keys "$python" "$client" stall "$E2E_TMP/keys.log" 0
keys_pid=$E2E_PID
e2e_wait_line "$E2E_TMP/keys.log" '^listening$' 10 >/dev/null || e2e_fail "the key-listening client did not start"
e2e_xdo key --window "$id" shift || e2e_fail "xdotool failed"
for i in $(seq 100); do [ "$(offers)" -ge 2 ] && break; sleep 0.05; done
[ "$(offers)" -eq 2 ] || e2e_fail "with a client listening for keys, Shift's press and release made $(offers) offers, not 2"
kill -TERM "$keys_pid" "$offers_pid" 2>/dev/null || true

# --- Controls freed while a client holds them ----------------------------------
probe=$(e2e_bin a11y_defunct) || exit 1
mkfifo "$E2E_TMP/control"
"$probe" <"$E2E_TMP/control" >"$E2E_TMP/defunct.out" 2>"$E2E_TMP/defunct.err" &
defunct_pid=$!
E2E_PIDS+=("$defunct_pid")
exec 7>"$E2E_TMP/control"  # held open, so the probe reads no end of file
timeout 40 "$python" "$client" defunct "$E2E_TMP/control" || e2e_fail "freed controls (above)"
e2e_wait_line "$E2E_TMP/defunct.out" '^freed$' 5 >/dev/null || e2e_fail "the probe did not free its controls"
probe_id=$(e2e_wait_window '^Defunct probe$') || e2e_fail "the probe's window is gone"
e2e_close_window "$probe_id"
e2e_wait_exit "$defunct_pid" 10 || e2e_fail "the probe did not end"
[ "$E2E_STATUS" -eq 0 ] || e2e_fail "the probe ended with status $E2E_STATUS"
exec 7>&-

# --- 3. The accessibility bus lost mid-run ------------------------------------------
kill -TERM "$bus_pid"
for i in $(seq 40); do kill -0 "$bus_pid" 2>/dev/null || break; sleep 0.05; done
sleep 0.3
kill -0 "$demo_pid" 2>/dev/null || e2e_fail "the program ended when the accessibility bus went away"
# A new bus, as when the desktop starts its launcher again: the program is
# found there.
e2e_start_a11y_launcher
e2e_a11y_enable
timeout 30 "$python" "$client" reappears || e2e_fail "the program did not register on the new accessibility bus (above)"
e2e_xdo windowfocus --sync "$id" || e2e_fail "the demo's window did not take the focus back"
e2e_wait_focus "$id" || e2e_fail "the demo's window did not take the focus back"
# The client's action left the focus on PickChar1.
before=$(grep -c '^OnClick PickChar1$' "$E2E_TMP/demo-on.out" || true)
e2e_xdo key --window "$id" space || e2e_fail "xdotool failed"
for i in $(seq 100); do
  [ "$(grep -c '^OnClick PickChar1$' "$E2E_TMP/demo-on.out" || true)" -gt "$before" ] && break
  sleep 0.05
done
[ "$(grep -c '^OnClick PickChar1$' "$E2E_TMP/demo-on.out" || true)" -gt "$before" ] ||
  e2e_fail "after the accessibility bus went away, Space on PickChar1 was not reported"
# Idle means asleep: a descriptor left polled after the bus hung up would spin.
cpu() { awk '{print $14 + $15}' "/proc/$demo_pid/stat"; }
t0=$(cpu)
sleep 1
t1=$(cpu)
[ $((t1 - t0)) -le 20 ] || e2e_fail "the idle program used $((t1 - t0)) clock ticks in one second"
e2e_close_window "$id"
e2e_wait_exit "$demo_pid" 10 || e2e_fail "the program did not end on WM_DELETE_WINDOW"
[ "$E2E_STATUS" -eq 0 ] || e2e_fail "exit status $E2E_STATUS after the accessibility bus was lost"
! grep -q 'CRITICAL' "$E2E_TMP/demo-on.err" ||
  e2e_fail "a client's calls reached ATK's checks: $(grep -m 3 CRITICAL "$E2E_TMP/demo-on.err")"
echo "PASS: forced on without a bus, off and on, events, actions, bad input, a dying client, a lost bus and a new one"
