#!/usr/bin/env bash
# An input method server that stops answering or ends, with ibus and its
# anthy engine over XIM, driving input_method_probe (pick box, check
# box, pick box, a control that takes text) in the Japanese locale.
#
# Stopped (SIGSTOP): before the first key, and while the method is open
# with the focus moving to the control that takes text. The window goes on
# handling every key, each within a few seconds; the keys go on directly;
# none is lost or doubled, and once ibus runs again keys go through it.
#
# Ended: its XIM server alone (ibus-x11, SIGTERM), again and again with the
# delay between the end and a key into the control that takes text varied,
# once while a call waits for it. The program goes on with direct keys,
# picks the method up again when a new server lists itself, and exits with
# status 0 when closed.
#
#   run_input_method_stalls.sh PROBE HELPER_DIR
#
# HELPER_DIR holds x11_close. LOCPATH names the folder of generated locales
# (scripts/test makes build/locales). Set E2E_KEEP=1 to keep the work folder.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/lib.sh"

e2e_begin 150 input_method_probe "run_input_method_stalls.sh PROBE HELPER_DIR" "$@"
probe=$E2E_PROGRAM
e2e_require Xvfb xdotool xprop timeout ibus-daemon ibus pgrep
[ -n "${LOCPATH:-}" ] && [ -d "$LOCPATH/ja_JP.UTF-8" ] ||
  e2e_fail "the locale ja_JP.UTF-8 is not generated in LOCPATH='${LOCPATH:-}' (scripts/test makes it)"

e2e_start_xvfb
e2e_ibus_setup
phase=""
xdo() { e2e_xdo "$@" || e2e_fail "$phase: xdotool $* failed"; }
# A key's report within 5 s, while the server may not answer: the window
# never waits on it for longer than about a second.
await() { e2e_await "$1" "$phase: ${2:-$1}" "${3:-5}"; }

start_probe() {
  e2e_spawn "$1" env LANG=ja_JP.UTF-8 XMODIFIERS=@im=ibus "$probe"
  probe_pid=$E2E_PID
  E2E_AWAIT_FILE="$E2E_TMP/$1.out"
  E2E_AWAIT_PID=$probe_pid
  E2E_AWAIT_POS=0
  local ready
  ready=$(e2e_wait_line "$E2E_AWAIT_FILE" '^ready 0x[0-9a-f]+$' 10) || e2e_fail "$phase: the probe did not report ready"
  id=${ready#ready }
  xdo windowfocus --sync "$id"
  e2e_wait_focus "$id" || e2e_fail "$phase: the window did not take the focus"
  await '^PickChar1 OnEnter$'
}

# Types k a Return into Text1 until the method commits か for them: it has
# picked up the server. A try before it does types its letters directly.
composes() {
  local attempt base
  for attempt in 1 2 3 4 5 6; do
    base=$(awk '/^Text1 text / {t = $3} END {print t}' "$E2E_AWAIT_FILE")
    xdo key --delay 30 k a Return
    if e2e_wait_line "$E2E_AWAIT_FILE" "^Text1 text ${base}か\$" 2 >/dev/null; then
      E2E_AWAIT_POS=$(wc -l <"$E2E_AWAIT_FILE")
      return 0
    fi
  done
  e2e_fail "$phase: no か from the input method"
}

close_probe() {
  e2e_close_window "$id" || e2e_fail "$phase: could not send WM_DELETE_WINDOW to $id"
  e2e_wait_exit "$probe_pid" 10 || e2e_fail "$phase: the probe did not exit after WM_DELETE_WINDOW"
  [ "$E2E_STATUS" -eq 0 ] || e2e_fail "$phase: the probe exited with $E2E_STATUS, not 0"
}

# --- Stopped before the program's first key.
phase="stopped before the first key"
e2e_start_ibus ibus1
ibus_pid=$E2E_IBUS_PID
e2e_pause_group "$ibus_pid"
start_probe probe1
xdo key y
await '^PickChar1 OnClick Y$' "the first key, with the server stopped"
xdo key --delay 1 Tab space
await '^CheckBox1 OnClick True$'
xdo key --delay 1 Tab 3
await '^PickChar2 OnClick 3$'
xdo key Tab
await '^Text1 OnEnter$'
xdo key --delay 30 k a
await '^Text1 text ka$' "letters typed directly while the server does not answer"
xdo key --delay 1 Tab 1
await '^PickChar1 OnClick 1$' "a key right after Tab"
e2e_resume_group "$ibus_pid"
xdo key shift+Tab
await '^Text1 OnEnter$'
composes

# --- Stopped with the method open, the focus moving to the control that
# takes text: k goes to the server, which keeps it in a composition; Tab
# and 0 go on directly. Once the server runs again, the composition the
# user left is ended, as leaving the control ends one (ibus keeps no text
# of it), and eats no key of a later visit.
phase="stopped with the method open"
xdo key Tab
await '^PickChar1 OnEnter$'
e2e_pause_group "$ibus_pid"
xdo key shift+Tab
await '^Text1 OnEnter$' "the focus moving to the control that takes text"
xdo key --delay 1 k Tab 0
await '^PickChar1 OnEnter$' "Tab after a key the server keeps"
await '^PickChar1 OnClick 0$' "the key after Tab"
e2e_resume_group "$ibus_pid"
xdo key shift+Tab
await '^Text1 OnEnter$'
composes
[ "$(grep -c '^PickChar1 OnClick 0$' "$E2E_AWAIT_FILE")" -eq 1 ] || e2e_fail "$phase: the key after Tab came twice"
close_probe
e2e_stop_group "$ibus_pid"

# --- Its XIM server ends, around a key into the control that takes text.
# Each round starts ibus anew, waits until the program has picked it up,
# then ends ibus-x11 DELAY seconds before the key (or after it, when
# negative) and checks the program goes on.
phase="the server ends"
e2e_start_ibus ibus2
ibus_pid=$E2E_IBUS_PID
start_probe probe2
xdo key shift+Tab
await '^Text1 OnEnter$'
composes
round=0
for delay in 0 0.002 0.005 0.01 0.02 0.04 -0.002 -0.005 -0.01 -0.02 0 0.003; do
  round=$((round + 1))
  phase="the server ends, round $round ($delay s before the key)"
  x11=$(e2e_ibus_x11_pid)
  if [ "${delay#-}" = "$delay" ]; then
    kill -TERM "$x11"
    sleep "$delay"
    xdo key k
  else
    xdo key k
    sleep "${delay#-}"
    kill -TERM "$x11"
  fi
  # Direct keys go on: Tab leaves the control, 0 reaches the pick box.
  xdo key --delay 1 Tab 0
  await '^PickChar1 OnClick 0$' "a key after the server ended"
  xdo key 1
  await '^PickChar1 OnClick 1$'
  e2e_stop_group "$ibus_pid"
  e2e_start_ibus "ibus-round$round"
  ibus_pid=$E2E_IBUS_PID
  xdo key shift+Tab
  await '^Text1 OnEnter$'
  composes
done

# The exact road to the end: a call that waits on the server when the
# server ends. Stopped, it lets a key wait; ended, it never answers.
phase="the server ends while a call waits for it"
e2e_pause_group "$ibus_pid"
xdo key k
sleep 0.3
kill -KILL "$(e2e_ibus_x11_pid)"
e2e_resume_group "$ibus_pid"
xdo key --delay 1 Tab 0
await '^PickChar1 OnClick 0$' "a key after the server ended during a call"
e2e_stop_group "$ibus_pid"
e2e_start_ibus ibus-last
ibus_pid=$E2E_IBUS_PID
xdo key shift+Tab
await '^Text1 OnEnter$'
composes
close_probe
await '^locale C$' "the program's own locale left as it was (C)"
if grep -q '^X error\|connection to the X server' "$E2E_TMP"/probe*.err; then
  e2e_fail "the probe reported X errors or a lost connection"
fi
echo "PASS"
