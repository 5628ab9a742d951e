#!/usr/bin/env bash
# The demonstration program end to end: its command line, then, for each
# locale given (default: C and ja_JP.UTF-8), one session on a private Xvfb
# driven with xdotool as a user would, checked against the reports that
# --echo-report writes. The session: the report filled at start, then
# demo_lib.sh's session of keys and clicks (two characters not listed,
# which ring the bell, and a double click among them); the window's pixels equal to
# --screenshot's at start and the pick boxes' bevels where the layout puts
# them; WM_DELETE_WINDOW ends the program with status 0, also when it runs
# without options (and then writes nothing).
#
#   run_demo.sh DEMO HELPER_DIR [LOCALE...]
#
# HELPER_DIR holds x11_close and x11_bell_counter. LOCPATH names the folder
# of generated locales (scripts/test makes build/locales). Set E2E_KEEP=1
# to keep the work folder.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/lib.sh"
source "$here/demo_lib.sh"

e2e_begin 50 pickchar-demo "run_demo.sh DEMO HELPER_DIR [LOCALE...]" "$@"
demo=$E2E_PROGRAM
locales=("${E2E_ARGS[@]}")
[ ${#locales[@]} -gt 0 ] || locales=(C ja_JP.UTF-8)
e2e_require Xvfb xdotool xwininfo import convert compare identify timeout python3
check="$here/demo_check.py"

xdo() { e2e_xdo "$@" || e2e_fail "xdotool $* failed"; }

# Runs the demo with only LANG choosing the locale: an LC_* of the caller
# would otherwise win over it.
locale_env=()
for v in $(compgen -e | grep -E '^(LC_[A-Z_]+|LANGUAGE)$' || true); do locale_env+=(-u "$v"); done
run_demo() { env "${locale_env[@]}" LANG="$lang" timeout 20 "$demo" "$@"; }

# The input of e2e_demo_session, on the window $id whose boxes are $boxes.
demo_key() { xdo key "$@"; }
demo_keydown() { xdo keydown "$1"; }
demo_keyup() { xdo keyup "$1"; }
demo_click() { e2e_click_box "$id" "$boxes" "$1"; }
demo_double_click() { e2e_click_box "$id" "$boxes" "$1" 2; }

# A picture of the window that has become equal to REFERENCE.
screenshot_equal_to() {
  local id=$1 file=$2 reference=$3
  e2e_wait_same_pixels "$id" "$file" "$reference" && return 0
  python3 "$check" boxes "$file" >/dev/null || true
  e2e_fail "$E2E_PHASE: the window's pixels differ from the --screenshot picture ($E2E_DIFFERING pixels)"
}

# --- The command line --------------------------------------------------------
lang=C
status=0
run_demo --help >"$E2E_TMP/help.txt" 2>&1 || status=$?
[ "$status" -eq 0 ] || e2e_fail "--help exited with $status, not 0"
grep -q -- '--screenshot FILE' "$E2E_TMP/help.txt" || e2e_fail "--help does not describe --screenshot"

status=0
env -u DISPLAY "${locale_env[@]}" LANG=C timeout 10 "$demo" --echo-report \
  >/dev/null 2>"$E2E_TMP/nodisplay.msg" || status=$?
[ "$status" -eq 2 ] || e2e_fail "without DISPLAY the demo exited with $status, not 2"
grep -q -- '--screenshot' "$E2E_TMP/nodisplay.msg" ||
  e2e_fail "without DISPLAY the message does not say how to get a picture (--screenshot): $(cat "$E2E_TMP/nodisplay.msg")"

status=0
run_demo --bogus >/dev/null 2>"$E2E_TMP/bogus.msg" || status=$?
[ "$status" -eq 2 ] || e2e_fail "an unknown option gave status $status, not 2"
grep -q -- "--bogus" "$E2E_TMP/bogus.msg" || e2e_fail "an unknown option is not named in the message"

status=0
run_demo --screenshot "$E2E_TMP/no-such-folder/x.png" 2>"$E2E_TMP/badpath.msg" || status=$?
[ "$status" -eq 1 ] || e2e_fail "--screenshot into a missing folder gave status $status, not 1"
grep -q "no-such-folder" "$E2E_TMP/badpath.msg" || e2e_fail "--screenshot into a missing folder says nothing clear"

# Without a single font the picture is still made, without text, and the
# program says why once, however many texts it measured.
cat >"$E2E_TMP/nofonts.conf" <<CONF
<?xml version="1.0"?>
<fontconfig><cachedir>$E2E_TMP/fontcache</cachedir></fontconfig>
CONF
status=0
FONTCONFIG_FILE="$E2E_TMP/nofonts.conf" run_demo --screenshot "$E2E_TMP/nofonts.png" 2>"$E2E_TMP/nofonts.msg" ||
  status=$?
[ "$status" -eq 0 ] || e2e_fail "--screenshot without fonts gave status $status, not 0"
[ -s "$E2E_TMP/nofonts.png" ] || e2e_fail "--screenshot without fonts wrote no picture"
[ "$(grep -c 'No fonts were found' "$E2E_TMP/nofonts.msg")" -eq 1 ] ||
  e2e_fail "without fonts the demo did not say so exactly once: $(cat "$E2E_TMP/nofonts.msg")"

# --- One session per locale --------------------------------------------------
session() {
  lang=$1
  E2E_PHASE="LANG=$lang"
  local tag=${lang%%.*}
  if [ "$lang" != C ]; then
    [ -n "${LOCPATH:-}" ] && [ -d "$LOCPATH/$lang" ] ||
      e2e_fail "$E2E_PHASE: the locale is not generated in LOCPATH='${LOCPATH:-}' (scripts/test makes it; or: localedef -i ${lang%%.*} -f UTF-8 \$LOCPATH/$lang)"
  fi

  # The picture at start, without a display.
  local reference="$E2E_TMP/$tag-headless.png" status=0
  env -u DISPLAY "${locale_env[@]}" LANG="$lang" timeout 20 "$demo" --screenshot "$reference" \
    >/dev/null 2>"$E2E_TMP/$tag-headless.err" || status=$?
  [ "$status" -eq 0 ] || e2e_fail "$E2E_PHASE: --screenshot exited with $status"
  [ "$(timeout 10 identify -format '%m %wx%h' "$reference" 2>/dev/null)" = "PNG 200x375" ] ||
    e2e_fail "$E2E_PHASE: --screenshot did not write a 200x375 PNG"
  python3 "$check" boxes "$reference" >/dev/null || e2e_fail "$E2E_PHASE: the --screenshot picture lacks the pick boxes"

  e2e_start_xvfb
  e2e_start_bell_counter
  local bells_pid=${E2E_PIDS[-1]}
  e2e_spawn "$tag-demo" env "${locale_env[@]}" LANG="$lang" "$demo" --echo-report
  e2e_demo_watch "$tag-demo"
  e2e_demo_expect_start

  local id
  id=$(e2e_wait_visible_window '^MainForm$' 20) || e2e_fail "$E2E_PHASE: no window titled MainForm appeared"
  local geometry
  geometry=$(e2e_geometry "$id")
  [ "$geometry" = "200 107 200 375" ] || e2e_fail "$E2E_PHASE: the window is at x y w h = $geometry, not 200 107 200 375"
  xdo windowfocus --sync "$id"
  e2e_wait_focus "$id" || e2e_fail "$E2E_PHASE: the window did not take the focus"

  # The window shows what --screenshot renders; the boxes found in it are
  # where the clicks below go.
  screenshot_equal_to "$id" "$E2E_TMP/$tag-start.png" "$reference"
  local boxes
  boxes=$(python3 "$check" boxes "$E2E_TMP/$tag-start.png") || e2e_fail "$E2E_PHASE: the pick boxes are not drawn at start"

  e2e_demo_session

  # The pick boxes are drawn in the real window as it stands now.
  local i=0
  while :; do
    e2e_screenshot "$id" "$E2E_TMP/$tag-end.png"
    python3 "$check" boxes "$E2E_TMP/$tag-end.png" >/dev/null 2>"$E2E_TMP/$tag-boxes.txt" && break
    i=$((i + 1))
    if [ "$i" -ge 30 ]; then
      cat "$E2E_TMP/$tag-boxes.txt" >&2
      e2e_fail "$E2E_PHASE: the pick boxes are not drawn in the window at the end"
    fi
    sleep 0.1
  done

  e2e_close_window "$id" || e2e_fail "$E2E_PHASE: could not send WM_DELETE_WINDOW to $id"
  e2e_wait_exit "$E2E_DEMO_PID" 20 || e2e_fail "$E2E_PHASE: the demo did not exit after WM_DELETE_WINDOW"
  if [ "$E2E_STATUS" -ne 0 ] || [ -s "$E2E_DEMO_ERR" ]; then
    echo "--- the demo's standard error:" >&2
    head -n 200 "$E2E_DEMO_ERR" >&2
    e2e_fail "$E2E_PHASE: the demo exited with $E2E_STATUS after WM_DELETE_WINDOW (0 and no message expected)"
  fi
  e2e_demo_no_more_reports

  # Without options: the same window, and nothing on standard output.
  e2e_spawn "$tag-plain" env "${locale_env[@]}" LANG="$lang" "$demo"
  local plain_pid=$E2E_PID
  id=$(e2e_wait_visible_window '^MainForm$' 20) || e2e_fail "$E2E_PHASE: without options no window titled MainForm appeared"
  e2e_close_window "$id" || e2e_fail "$E2E_PHASE: could not send WM_DELETE_WINDOW to $id"
  e2e_wait_exit "$plain_pid" 20 || e2e_fail "$E2E_PHASE: the demo without options did not exit after WM_DELETE_WINDOW"
  [ "$E2E_STATUS" -eq 0 ] || e2e_fail "$E2E_PHASE: the demo without options exited with $E2E_STATUS, not 0"
  [ ! -s "$E2E_TMP/$tag-plain.out" ] || e2e_fail "$E2E_PHASE: without --echo-report the demo wrote to standard output"

  # Once the server is gone the counter has printed every bell it was sent.
  e2e_stop_xvfb
  e2e_wait_exit "$bells_pid" 5 || e2e_fail "the bell counter did not end with the X server"
  [ "$(e2e_bell_count)" -eq 2 ] || e2e_fail "$E2E_PHASE: expected 2 bells (for z and q), heard $(e2e_bell_count)"
}

for l in "${locales[@]}"; do session "$l"; done
echo "PASS"
