#!/usr/bin/env bash
# The X11 backend's clipboard end to end, on a private Xvfb, with xclip as
# the other program: what the probe copies, xclip pastes byte for byte
# (ASCII, Japanese, a text of over 1 MiB that goes in pieces), in every
# text target, and it stays there when the form that copied it is freed;
# what xclip copies the probe reads (UTF-8, and Latin-1 offered only as
# STRING); with no owner the probe gets nothing, and with an owner that
# never answers it gets nothing after the deadline while its window goes
# on taking keys; a copy made with no input since another program copied
# takes the clipboard all the same. Requests xclip cannot make (MULTIPLE, TIMESTAMP, bad and
# dead requestors, one that abandons a transfer in pieces) are answered or
# refused without an X error.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

e2e_init 90
e2e_require Xvfb xdotool xclip timeout cmp awk
probe=$(e2e_bin x11_clipboard_probe)
requestor=$(e2e_bin x11_selection_requestor)
stalled=$(e2e_bin x11_stalled_owner)

e2e_start_xvfb
dir="$E2E_TMP/clipboard"
mkdir -p "$dir"
e2e_spawn probe "$probe" "$dir"
probe_pid=$E2E_PID
out="$E2E_TMP/probe.out"
ready=$(e2e_wait_line "$out" '^ready 0x[0-9a-f]+$' 10) || e2e_fail "the probe did not report its window ready"
id=${ready#ready }
e2e_xdo windowfocus --sync "$id" || e2e_fail "xdotool could not focus window $id"

# Each key the probe takes makes it say one line: its number in $said.
said=1
# Types KEYS in WINDOW (the probe's by default) and waits for one line each.
probe_keys() {
  local window=$1
  shift
  e2e_xdo key --window "$window" "$@" || e2e_fail "xdotool key $* failed"
  said=$((said + $#))
  e2e_wait_lines "$out" "$said" 10 || e2e_fail "the probe did not answer the keys $*"
}
last_line() { sed -n "${said}p" "$out"; }
expect_last() {
  [ "$(last_line)" = "$1" ] || e2e_fail "after $2 the probe said '$(last_line)', not '$1'"
}
paste_with_xclip() {  # TARGET FILE
  timeout 10 xclip -selection clipboard -o -t "$1" >"$2" || e2e_fail "xclip could not paste $1"
}

# Texts: ASCII, Japanese, and over 1 MiB of both, more than one request
# holds, so each side sends it in pieces.
printf 'Hello, clipboard!' >"$E2E_TMP/ascii"
printf '日本語のテキスト\n二行目' >"$E2E_TMP/japanese"
awk 'BEGIN { for (i = 0; i < 50000; i++) printf "%06d 日本語 text\n", i }' >"$E2E_TMP/large"
[ "$(stat -c %s "$E2E_TMP/large")" -gt $((1024 * 1024)) ] || e2e_fail "the large text is not over 1 MiB"

# --- The probe copies; xclip pastes the same bytes.
for text in ascii japanese large; do
  cp "$E2E_TMP/$text" "$dir/copy"
  probe_keys "$id" c
  expect_last "copied $(stat -c %s "$E2E_TMP/$text")" "copying the $text text"
  paste_with_xclip UTF8_STRING "$E2E_TMP/pasted.$text"
  cmp -s "$E2E_TMP/$text" "$E2E_TMP/pasted.$text" || e2e_fail "xclip pasted other bytes than the $text text"
done

# A requestor that quits while the owner sends it pieces; the probe gives
# it up after a while, which the check for X errors at the end covers.
[ "$("$requestor" abandon)" = abandoned ] || e2e_fail "the large text did not go in pieces (INCR)"
abandoned_at=$SECONDS

# --- Every text target, and the list of them.
cp "$E2E_TMP/japanese" "$dir/copy"
probe_keys "$id" c
paste_with_xclip TARGETS "$E2E_TMP/targets"
printf '%s\n' TARGETS MULTIPLE TIMESTAMP UTF8_STRING TEXT STRING >"$E2E_TMP/targets.expected"
e2e_check_lines "$E2E_TMP/targets.expected" "$E2E_TMP/targets"
paste_with_xclip STRING "$E2E_TMP/string"
[ "$(cat "$E2E_TMP/string")" = "$(printf '????????\n???')" ] ||
  e2e_fail "STRING of the Japanese text is '$(cat "$E2E_TMP/string")', not one '?' a character"
paste_with_xclip TEXT "$E2E_TMP/text"
cmp -s "$E2E_TMP/japanese" "$E2E_TMP/text" || e2e_fail "TEXT of the Japanese text is not its UTF-8"
printf 'caf\xc3\xa9' >"$dir/copy"
probe_keys "$id" c
paste_with_xclip STRING "$E2E_TMP/string"
[ "$(od -An -tx1 "$E2E_TMP/string" | tr -d ' \n')" = 636166e9 ] || e2e_fail "STRING of café is not Latin-1"

# --- MULTIPLE, TIMESTAMP, and bad requests.
printf 'Hello' >"$dir/copy"
probe_keys "$id" c
"$requestor" multiple >"$E2E_TMP/multiple" || e2e_fail "MULTIPLE failed"
cat >"$E2E_TMP/multiple.expected" <<'LINES'
pair UTF8_STRING PICKCHAR_TEST_A
pair PICKCHAR_TEST_UNKNOWN None
pair TARGETS PICKCHAR_TEST_C
A Hello
LINES
e2e_check_lines "$E2E_TMP/multiple.expected" "$E2E_TMP/multiple"
"$requestor" bad-multiple >"$E2E_TMP/bad-multiple" || e2e_fail "a malformed MULTIPLE got no answer"
printf 'refused\nrefused\nrefused\n' >"$E2E_TMP/bad-multiple.expected"
e2e_check_lines "$E2E_TMP/bad-multiple.expected" "$E2E_TMP/bad-multiple"
timestamp=$("$requestor" timestamp) || e2e_fail "TIMESTAMP failed"
[ "${timestamp#timestamp }" -gt 0 ] || e2e_fail "the probe answered TIMESTAMP with $timestamp"
[ "$("$requestor" gone)" = sent ] || e2e_fail "could not send the requests of a window that is gone"
paste_with_xclip UTF8_STRING "$E2E_TMP/after-gone"
[ "$(cat "$E2E_TMP/after-gone")" = Hello ] || e2e_fail "the probe stopped answering after a requestor was gone"

# --- The text stays when the form that copied it is freed.
probe_keys "$id" w
second=$(last_line)
[ "${second% *}" = second ] || e2e_fail "the probe opened no second form: $second"
second=${second#second }
printf 'from the second form' >"$dir/copy"
probe_keys "$second" c
e2e_xdo windowfocus --sync "$id" || e2e_fail "xdotool could not focus window $id"
probe_keys "$id" q
expect_last freed "freeing the second form"
paste_with_xclip UTF8_STRING "$E2E_TMP/after-free"
[ "$(cat "$E2E_TMP/after-free")" = "from the second form" ] ||
  e2e_fail "the clipboard lost the text of the form that was freed"

# --- xclip copies; the probe reads the same text.
xclip_pid=""
xclip_copies() {  # FILE [TARGET]
  e2e_spawn xclip xclip -quiet -selection clipboard -i -t "${2:-UTF8_STRING}" "$1"
  xclip_pid=$E2E_PID
  local i
  for i in $(seq 100); do
    timeout 5 xclip -selection clipboard -o -t "${2:-UTF8_STRING}" 2>/dev/null | cmp -s - "$1" && return 0
    sleep 0.05
  done
  e2e_fail "xclip did not take the clipboard"
}
xclip_stops() {
  kill -TERM "$xclip_pid" 2>/dev/null || true
  e2e_wait_exit "$xclip_pid" 5 || e2e_fail "xclip did not stop"
}
for text in ascii japanese large; do
  xclip_copies "$E2E_TMP/$text"
  probe_keys "$id" v
  expect_last "pasted $(stat -c %s "$E2E_TMP/$text")" "pasting the $text text"
  cmp -s "$E2E_TMP/$text" "$dir/pasted" || e2e_fail "the probe pasted other bytes than xclip's $text text"
  xclip_stops
done
printf 'caf\xe9 cr\xe8me' >"$E2E_TMP/latin1"
xclip_copies "$E2E_TMP/latin1" STRING
probe_keys "$id" v
[ "$(cat "$dir/pasted")" = "café crème" ] || e2e_fail "Latin-1 offered as STRING was pasted as '$(cat "$dir/pasted")'"

# --- No one owns the clipboard once xclip is gone.
xclip_stops
probe_keys "$id" v
expect_last "pasted nothing" "pasting from an empty clipboard"

# --- An owner that never answers: nothing after the deadline, and the
# window takes the key typed meanwhile first.
e2e_spawn stalled "$stalled"
stalled_pid=$E2E_PID
e2e_wait_line "$E2E_TMP/stalled.out" '^owner$' 5 >/dev/null || e2e_fail "the stalled owner did not take the clipboard"
probe_keys "$id" v a
[ "$(sed -n "$((said - 1))p" "$out")" = "key 97" ] ||
  e2e_fail "the key typed while the owner was silent was not taken first: $(sed -n "$((said - 1)),${said}p" "$out")"
expect_last "pasted nothing" "pasting from an owner that never answers"

# --- A copy made with no input since another program copied (here in the
# answer, which the owner sends after taking the clipboard again) still
# takes the clipboard.
kill -TERM "$stalled_pid" 2>/dev/null || true
e2e_spawn retaker "$stalled" --retake
e2e_wait_line "$E2E_TMP/retaker.out" '^owner$' 5 >/dev/null || e2e_fail "the late owner did not take the clipboard"
cp "$E2E_TMP/ascii" "$dir/copy"
probe_keys "$id" r
expect_last "relayed $(stat -c %s "$E2E_TMP/ascii")" "copying in an answer"
paste_with_xclip UTF8_STRING "$E2E_TMP/relayed"
cmp -s "$E2E_TMP/ascii" "$E2E_TMP/relayed" || e2e_fail "the copy made in an answer is not on the clipboard"

# --- The abandoned transfer has been given up by now (5 s); then the
# probe closes normally, without a single X error.
[ $((SECONDS - abandoned_at)) -ge 6 ] || sleep $((6 - (SECONDS - abandoned_at)))
e2e_close_window "$id" || e2e_fail "could not send WM_DELETE_WINDOW to $id"
e2e_wait_exit "$probe_pid" 5 || e2e_fail "the probe did not exit after WM_DELETE_WINDOW"
[ "$E2E_STATUS" -eq 0 ] || e2e_fail "the probe exited with $E2E_STATUS, not 0"
if grep -q '^X error' "$E2E_TMP/probe.err"; then e2e_fail "the probe caused X protocol errors"; fi

echo "PASS"
