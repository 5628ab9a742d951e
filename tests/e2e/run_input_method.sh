#!/usr/bin/env bash
# Keys with a real Japanese input method on: ibus with the anthy engine in
# hiragana mode, reached over XIM, on a private Xvfb and session bus,
# driving input_method_probe (pick box, check box, pick box, an edit
# box) in the Japanese locale. Checked: typing into each pick box selects
# directly; Tab then a key at once reaches the pick box; Space toggles the
# check box and the accelerators work; the edit box shows the composition
# of "ka" (か, drawn by the box through the preedit callbacks) and receives
# か on Return, which ends the composition, and again after the focus was
# on a pick box (the input method as the user left it); a key composed for
# it ends its composition when the focus moves by the mouse, so Tab still
# leaves it;
# text committed for a window that was just closed harms nothing; when the
# server goes away keys go on arriving directly, and when it comes back
# they go through it again; the window closes with status 0, the program's
# own locale still C.
#
#   run_input_method.sh PROBE HELPER_DIR
#
# HELPER_DIR holds x11_close. LOCPATH names the folder of generated locales
# (scripts/test makes build/locales). Set E2E_KEEP=1 to keep the work folder.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/lib.sh"

e2e_begin 80 input_method_probe "run_input_method.sh PROBE HELPER_DIR" "$@"
probe=$E2E_PROGRAM
e2e_require Xvfb xdotool xprop timeout ibus-daemon ibus
[ -n "${LOCPATH:-}" ] && [ -d "$LOCPATH/ja_JP.UTF-8" ] ||
  e2e_fail "the locale ja_JP.UTF-8 is not generated in LOCPATH='${LOCPATH:-}' (scripts/test makes it)"

e2e_start_xvfb
e2e_ibus_setup
e2e_start_ibus ibus1
ibus_pid=$E2E_IBUS_PID

e2e_spawn probe env LANG=ja_JP.UTF-8 XMODIFIERS=@im=ibus "$probe"
probe_pid=$E2E_PID
out="$E2E_TMP/probe.out"
ready=$(e2e_wait_line "$out" '^ready 0x[0-9a-f]+$' 10) || e2e_fail "the probe did not report its window ready"
id=${ready#ready }
E2E_AWAIT_FILE=$out
E2E_AWAIT_PID=$probe_pid
# Each step starts where the one before ended.
await() { e2e_await "$@"; }

xdo() { e2e_xdo "$@" || e2e_fail "xdotool $* failed"; }

xdo windowfocus --sync "$id"
e2e_wait_focus "$id" || e2e_fail "the window did not take the focus"
await '^PickChar1 OnEnter$'

# --- The controls that take no text never meet the input method.
xdo key y
await '^PickChar1 OnClick Y$' "typing into the first pick box selects"
xdo key Tab
await '^CheckBox1 OnEnter$'
xdo key space
await '^CheckBox1 OnClick True$' "Space toggles the check box"
# Three times, as the key right after Tab was lost every time before.
for digit in 3 5 7; do
  xdo key --delay 1 Tab "$digit"
  await '^PickChar2 OnEnter$'
  await "^PickChar2 OnClick $digit\$" "a key right after Tab reaches the pick box"
  xdo key shift+Tab
  await '^CheckBox1 OnEnter$'
done
xdo key alt+c
await '^CheckBox1 OnClick False$' "the check box's accelerator"
xdo key alt+p
await '^PickChar1 OnEnter$'
# The step goes by character code: past Y, to the lowest, 0.
await '^PickChar1 OnClick 0$' "the pick box's accelerator"

# --- The edit box shows what is composed, at its caret, and gets what the
# input method commits.
xdo key shift+Tab
await '^Text1 OnEnter$'
xdo key --delay 30 k a
await '^Text1 preedit か$' "the composition of ka shown in the edit box"
xdo key Return
# The commit ends the composition before its text goes in, whether or not
# the server clears it too.
await '^Text1 preedit $' "nothing composed after the commit"
await '^Text1 text か$' "か after ka and Return"
# Through a pick box (the input method off there) and back.
xdo key Tab
await '^PickChar1 OnEnter$'
xdo key n
await '^PickChar1 OnClick N$' "the pick box after the control that takes text"
xdo key shift+Tab
await '^Text1 OnEnter$'
xdo key --delay 30 k i Return
await '^Text1 text かき$' "き: the input method as the user left it"

# A composition in progress ends when the focus moves, here by the mouse:
# the key composed is not left to eat the keys of a later visit.
xdo key k
await '^Text1 preedit k$' "the composition of k"
xdo mousemove --window "$id" 30 16 click 1
await '^Text1 preedit $' "the composition ended by the focus change"
await '^PickChar1 OnEnter$'
xdo key 1
await '^PickChar1 OnClick 1$'
xdo key shift+Tab
await '^Text1 OnEnter$'
xdo key Tab
await '^PickChar1 OnEnter$' "Tab leaves the control that takes text after its composition ended"

# --- Text committed for a window closed at once.
xdo key F2
note=$(e2e_wait_line "$out" '^note 0x[0-9a-f]+$' 8) || e2e_fail "the note window did not open"
note=${note#note }
xdo key --window "$note" --delay 1 k a Return
e2e_close_window "$note" || e2e_fail "could not close the note window"
await '^note closed$'
xdo windowfocus --sync "$id"
xdo key Y
await '^PickChar1 OnClick Y$' "keys after the note window was closed"

# --- The input method's server goes away: keys arrive directly.
e2e_stop_group "$ibus_pid"
sleep 0.3
xdo key --delay 1 Tab space
await '^CheckBox1 OnClick True$' "Space on the check box without the server"
xdo key --delay 1 Tab 2
await '^PickChar2 OnClick 2$' "the pick box without the server"
xdo key Tab
await '^Text1 OnEnter$'
xdo key --delay 30 k a
await '^Text1 text かきka$' "letters typed directly into the control that takes text"

# --- It comes back: keys go through it again. The program reconnects when
# it hears of the new server, which may be a moment after the engine is up.
e2e_start_ibus ibus2
got=""
for attempt in 1 2 3 4 5; do
  xdo key --delay 30 k a Return
  if e2e_wait_line "$out" "^Text1 text かきka(ka)*か\$" 2 >/dev/null; then
    got=yes
    break
  fi
done
[ -n "$got" ] || e2e_fail "no か after the input method's server came back"

# --- The window closes normally.
e2e_close_window "$id" || e2e_fail "could not send WM_DELETE_WINDOW to $id"
e2e_wait_exit "$probe_pid" 5 || e2e_fail "the probe did not exit after WM_DELETE_WINDOW"
[ "$E2E_STATUS" -eq 0 ] || e2e_fail "the probe exited with $E2E_STATUS, not 0"
await '^locale C$' "the program's own locale left as it was (C)"
if grep -q '^X error' "$E2E_TMP/probe.err"; then e2e_fail "the probe caused X protocol errors"; fi
echo "PASS"
