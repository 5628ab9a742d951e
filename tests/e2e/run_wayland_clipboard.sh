#!/usr/bin/env bash
# The Wayland backend's clipboard end to end, on a private headless sway,
# with wl-copy and wl-paste as the other programs. The clipboard probe
# (x11_clipboard_probe.cpp, which runs on whichever backend
# Application->Initialize() chooses: Wayland here, where its window's X id
# reads 0x0) copies and pastes on keys. What it copies, wl-paste gets byte
# for byte (ASCII, Japanese, a text of over 1 MiB that goes through the
# pipe in pieces), and it stays there when the form that copied it is
# freed; what wl-copy copies the probe reads; with no owner the probe gets
# nothing, and with an owner that never answers it gets nothing after the
# deadline while its window goes on taking keys.
#
#   run_wayland_clipboard.sh PROBE HELPER_DIR
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/lib.sh"
source "$here/wayland_lib.sh"

e2e_begin 90 x11_clipboard_probe "run_wayland_clipboard.sh PROBE HELPER_DIR" "$@"
probe=$E2E_PROGRAM
e2e_require wl-copy wl-paste cmp timeout

e2e_wl_start_sway 1
dir="$E2E_TMP/clipboard"
mkdir -p "$dir"
e2e_spawn probe env -u DISPLAY -u PICKCHAR_BACKEND "$probe" "$dir"
probe_pid=$E2E_PID
out="$E2E_TMP/probe.out"
e2e_wait_line "$out" '^ready ' 10 >/dev/null || e2e_fail "the probe did not report its window ready"

# Each key the probe takes makes it say one line: its number in $said.
said=1
probe_keys() {
  e2e_wl_key "$@"
  said=$((said + $#))
  e2e_wait_lines "$out" "$said" 10 || e2e_fail "the probe did not answer the keys $*"
}
last_line() { sed -n "${said}p" "$out"; }
paste_here() { timeout 5 wl-paste --no-newline >"$1" 2>"$E2E_TMP/wl-paste.err"; }

# --- What the probe copies, wl-paste gets.
head -c 1200000 /dev/urandom | base64 -w 0 >"$E2E_TMP/large.txt"
printf 'Hello, clipboard' >"$E2E_TMP/ascii.txt"
printf '日本語のテキスト\n二行目' >"$E2E_TMP/japanese.txt"
for text in ascii japanese large; do
  cp "$E2E_TMP/$text.txt" "$dir/copy"
  probe_keys c
  [ "$(last_line)" = "copied $(stat -c %s "$dir/copy")" ] || e2e_fail "copying the $text text said: $(last_line)"
  paste_here "$E2E_TMP/got-$text" || e2e_fail "wl-paste got nothing of the $text text: $(cat "$E2E_TMP/wl-paste.err")"
  cmp -s "$dir/copy" "$E2E_TMP/got-$text" ||
    e2e_fail "wl-paste got other bytes than the $text text ($(stat -c %s "$E2E_TMP/got-$text") of $(stat -c %s "$dir/copy"))"
done

# --- Copied by a second form, which is then freed: the text stays.
probe_keys w
[ "$(last_line)" = "second 0x0" ] || e2e_fail "the second form did not come up: $(last_line)"
printf 'from the second form' >"$dir/copy"
probe_keys c
[ "$(last_line)" = "copied 20" ] || e2e_fail "the second form's copy said: $(last_line)"
timeout 5 swaymsg '[title="^clipboard probe$"] focus' >/dev/null || e2e_fail "sway could not focus the probe"
probe_keys q
[ "$(last_line)" = freed ] || e2e_fail "the second form was not freed: $(last_line)"
paste_here "$E2E_TMP/got-second" || e2e_fail "the text went with the form that copied it"
[ "$(cat "$E2E_TMP/got-second")" = "from the second form" ] || e2e_fail "wl-paste got: $(cat "$E2E_TMP/got-second")"

# --- What wl-copy copies, the probe reads.
wait_selection() {
  local i
  for i in $(seq 100); do
    [ "$(timeout 5 wl-paste --no-newline 2>/dev/null || true)" = "$1" ] && return 0
    sleep 0.05
  done
  e2e_fail "wl-copy's selection did not become '$1'"
}
e2e_spawn wl-copy wl-copy --foreground 'from outside ✓'
copier=$E2E_PID
wait_selection 'from outside ✓'
probe_keys v
[ "$(last_line)" = "pasted 16" ] || e2e_fail "pasting wl-copy's text said: $(last_line)"
[ "$(cat "$dir/pasted")" = 'from outside ✓' ] || e2e_fail "the probe pasted: $(cat "$dir/pasted")"

# --- No owner: nothing.
kill "$copier"
e2e_wait_exit "$copier" 5 || e2e_fail "wl-copy did not end"
for i in $(seq 100); do
  timeout 5 wl-paste >/dev/null 2>&1 || break
  sleep 0.05
done
probe_keys v
[ "$(last_line)" = "pasted nothing" ] || e2e_fail "with no owner the probe pasted: $(last_line)"

# --- An owner that never answers: the keys go on, and after the deadline
# the answer is nothing.
e2e_spawn stalled wl-copy --foreground 'never sent'
stalled=$E2E_PID
wait_selection 'never sent'
kill -STOP "$stalled"
e2e_wl_key v x
said=$((said + 1))
e2e_wait_lines "$out" "$said" 5 || e2e_fail "the probe did not answer x while it waited for the clipboard"
[ "$(last_line)" = "key 120" ] || e2e_fail "while the owner stalled the probe said: $(last_line)"
said=$((said + 1))
e2e_wait_lines "$out" "$said" 5 || e2e_fail "no answer after the deadline"
[ "$(last_line)" = "pasted nothing" ] || e2e_fail "from an owner that never answers the probe pasted: $(last_line)"
kill -CONT "$stalled"
kill "$stalled"

e2e_wl_close_window '^clipboard probe$'
e2e_wait_exit "$probe_pid" 10 || e2e_fail "the probe did not exit on the close request"
[ "$E2E_STATUS" -eq 0 ] || e2e_fail "the probe exited with $E2E_STATUS, not 0"
[ ! -s "$E2E_TMP/probe.err" ] || e2e_fail "the probe wrote to standard error: $(cat "$E2E_TMP/probe.err")"
echo "PASS"
