#!/usr/bin/env bash
# The demonstration program on a display of 192 dots per inch: an Xvfb
# whose RESOURCE_MANAGER says Xft.dpi: 192, as a desktop on a 4K monitor
# sets it. The window comes up at device scale 2 (400 x 750 at 400, 214),
# its pixels equal --screenshot --scale 2, and clicks at device positions
# reach the same controls as clicks at the logical ones on a display of
# 96 dpi. A running window follows a change of Xft.dpi (to 144 and back);
# PICKCHAR_SCALE and --scale come before Xft.dpi and stay when it changes.
#
#   run_demo_scaled.sh DEMO HELPER_DIR
#
# HELPER_DIR holds x11_close. Set E2E_KEEP=1 to keep the work folder.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/lib.sh"
source "$here/demo_lib.sh"

e2e_begin 50 pickchar-demo "run_demo_scaled.sh DEMO HELPER_DIR" "$@"
demo=$E2E_PROGRAM
e2e_require Xvfb xrdb xdotool xwininfo import compare identify timeout python3
check="$here/demo_check.py"
E2E_PHASE="Xft.dpi: 192"

xdo() { e2e_xdo "$@" || e2e_fail "xdotool $* failed"; }

close_and_wait() {
  e2e_close_window "$1" || e2e_fail "$E2E_PHASE: could not send WM_DELETE_WINDOW to $1"
  e2e_wait_exit "$2" 20 || e2e_fail "$E2E_PHASE: the demo did not exit after WM_DELETE_WINDOW"
  [ "$E2E_STATUS" -eq 0 ] || e2e_fail "$E2E_PHASE: the demo exited with $E2E_STATUS"
}

# The picture at scale 2 without a display.
reference="$E2E_TMP/scale2.png"
env -u DISPLAY LANG=C timeout 20 "$demo" --screenshot "$reference" --scale 2 >/dev/null ||
  e2e_fail "--screenshot --scale 2 failed"
[ "$(timeout 10 identify -format '%wx%h' "$reference")" = "400x750" ] ||
  e2e_fail "--screenshot --scale 2 did not write a 400x750 PNG"
boxes=$(python3 "$check" boxes "$reference" 2) || e2e_fail "the --scale 2 picture lacks the pick boxes"

# Room for the window at twice its size, and the density a desktop sets.
E2E_XVFB_SCREEN=1280x1024x24 e2e_start_xvfb
echo 'Xft.dpi: 192' | timeout 5 xrdb -merge || e2e_fail "xrdb could not set Xft.dpi"

e2e_spawn demo env -u PICKCHAR_SCALE LANG=C "$demo" --echo-report
e2e_demo_watch demo
e2e_demo_expect_start
id=$(e2e_wait_visible_window '^MainForm$' 20) || e2e_fail "$E2E_PHASE: no window titled MainForm appeared"
geometry=$(e2e_geometry "$id")
[ "$geometry" = "400 214 400 750" ] ||
  e2e_fail "$E2E_PHASE: the window is at x y w h = $geometry, not 400 214 400 750 (the form's 200 107 200 375 at scale 2)"
xdo windowfocus --sync "$id"
e2e_wait_focus "$id" || e2e_fail "$E2E_PHASE: the window did not take the focus"

# The window shows what --screenshot --scale 2 renders.
e2e_wait_same_pixels "$id" "$E2E_TMP/window.png" "$reference" ||
  e2e_fail "$E2E_PHASE: the window's pixels differ from --screenshot --scale 2 ($E2E_DIFFERING pixels)"

# Clicks at the device centres of the boxes found in the picture.
e2e_click_box "$id" "$boxes" PickChar1
e2e_demo_expect "a click on PickChar1 steps it from 0 to 1" <<'R'
OnMouseDown PickChar1  F... 0  False 1  False
OnClick     PickChar1  True 1  False 1  False
OnMouseUp   PickChar1  True 1  False 1  False
R
e2e_click_box "$id" "$boxes" PickChar2
e2e_demo_expect "a click on PickChar2 fires OnClick once" <<'R'
OnMouseDown PickChar2  True 1  F... 1  False
OnClick     PickChar2  True 1  False 1  False
OnMouseUp   PickChar2  True 1  False 1  False
R
e2e_click_box "$id" "$boxes" CheckBox1
e2e_demo_expect "a click on CheckBox1 checks it" <<'R'
OnMouseDown CheckBox1  True 1  False 1  F...
OnClick     CheckBox1  True 1  False 1  True
OnMouseUp   CheckBox1  True 1  False 1  True
R
close_and_wait "$id" "$E2E_DEMO_PID"
[ ! -s "$E2E_TMP/demo.err" ] || e2e_fail "$E2E_PHASE: the demo wrote to standard error"

# The window follows the display: Xft.dpi rewritten while the program runs
# (144: the form's edges at round(1.5 * edge), 200 -> 300, 107 -> 161,
# 375 -> 563), then back to 192, where it shows --screenshot --scale 2 again.
wait_geometry() {
  local id=$1 want=$2 i geometry=""
  for i in $(seq 50); do
    geometry=$(e2e_geometry "$id")
    [ "$geometry" = "$want" ] && return 0
    sleep 0.1
  done
  e2e_fail "$E2E_PHASE: the window is at x y w h = $geometry, not $want"
}
e2e_spawn follow env -u PICKCHAR_SCALE LANG=C "$demo"
pid=$E2E_PID
id=$(e2e_wait_visible_window '^MainForm$' 20) || e2e_fail "$E2E_PHASE: no window titled MainForm appeared"
wait_geometry "$id" "400 214 400 750"
E2E_PHASE="Xft.dpi: 192 -> 144"
echo 'Xft.dpi: 144' | timeout 5 xrdb -merge || e2e_fail "xrdb could not set Xft.dpi"
wait_geometry "$id" "300 161 300 563"
E2E_PHASE="Xft.dpi: 144 -> 192"
echo 'Xft.dpi: 192' | timeout 5 xrdb -merge || e2e_fail "xrdb could not set Xft.dpi"
wait_geometry "$id" "400 214 400 750"
e2e_wait_same_pixels "$id" "$E2E_TMP/followed.png" "$reference" ||
  e2e_fail "$E2E_PHASE: the window's pixels differ from --screenshot --scale 2 ($E2E_DIFFERING pixels)"
close_and_wait "$id" "$pid"
E2E_PHASE="Xft.dpi: 192"

# PICKCHAR_SCALE, then --scale, come before Xft.dpi, and stay when it
# changes.
for run in "PICKCHAR_SCALE=1.5:300 161 300 563" "--scale 1:200 107 200 375"; do
  how=${run%%:*}
  want=${run#*:}
  if [ "${how%%=*}" = PICKCHAR_SCALE ]; then
    e2e_spawn override env LANG=C "$how" "$demo"
  else
    # shellcheck disable=SC2086
    e2e_spawn override env PICKCHAR_SCALE=3 LANG=C "$demo" $how
  fi
  pid=$E2E_PID
  id=$(e2e_wait_visible_window '^MainForm$' 20) || e2e_fail "$E2E_PHASE, $how: no window titled MainForm appeared"
  geometry=$(e2e_geometry "$id")
  [ "$geometry" = "$want" ] || e2e_fail "$E2E_PHASE, $how: the window is at x y w h = $geometry, not $want"
  echo 'Xft.dpi: 96' | timeout 5 xrdb -merge || e2e_fail "xrdb could not set Xft.dpi"
  sleep 0.3
  geometry=$(e2e_geometry "$id")
  [ "$geometry" = "$want" ] || e2e_fail "$E2E_PHASE, $how: after Xft.dpi changed the window is at $geometry, not $want"
  echo 'Xft.dpi: 192' | timeout 5 xrdb -merge || e2e_fail "xrdb could not set Xft.dpi"
  close_and_wait "$id" "$pid"
done
echo "PASS"
