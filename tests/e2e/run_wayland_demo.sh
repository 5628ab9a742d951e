#!/usr/bin/env bash
# The demonstration program on Wayland, end to end, on private headless
# compositors driven as a user would, checked against the reports that
# --echo-report writes (the short form of demo_check.py, as run_demo.sh).
#   sway, scale 1: the reports at start; the window titled MainForm with
#     the app id pickchar-demo, 200 x 375, showing what --screenshot
#     renders, and what --screenshot --scale 2 renders when it is moved to
#     an output of scale 2 (and again the first when it is moved back); Space and Shift+Space, typed characters, unlisted ones (the
#     bell, which libcanberra cannot ring here, is said to be missing once),
#     the caption's accelerator, Tab, Enter moving on, clicks on both pick
#     boxes and on the check box, a double click (one step), Alt+C, the
#     hint shown below the pointer as a popup and gone when it leaves; the
#     compositor's close request ends the program with status 0, also
#     without options (and then nothing is written).
#     PICKCHAR_SCALE and --scale (before it) give a window as much larger,
#     as on X11, showing what --screenshot --scale renders.
#   sway, scale 2: the window is 200 x 375 in the layout and 400 x 750
#     pixels, equal to --screenshot --scale 2, clicks reach the same
#     controls and the hint lies where it does at 1; --scale 1 halves the
#     window; the compositor killed ends the program with status 3 and
#     a message.
#   mutter, which draws no title bars: libdecor's frame draws one; keys and
#     a click there, the close request ends the program with 0. Without
#     libdecor's plugin the window opens all the same, and the program says
#     once why it has no title bar.
#
#   run_wayland_demo.sh DEMO HELPER_DIR
#
# HELPER_DIR holds the input helpers (wlr_virtual_input,
# mutter_remote_input). Set E2E_KEEP=1 to keep the work folder.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/lib.sh"
source "$here/wayland_lib.sh"

e2e_begin 150 pickchar-demo "run_wayland_demo.sh DEMO HELPER_DIR" "$@"
demo=$E2E_PROGRAM
e2e_require identify compare python3
check="$here/demo_check.py"
step_seconds=8

# The demo on the compositor started last, in the C locale, with a sound
# driver that libcanberra does not have: the bell's failure is then the
# same everywhere.
spawn_demo() {
  local name=$1
  shift
  e2e_spawn "$name" env -u DISPLAY -u PICKCHAR_BACKEND -u LC_ALL -u LC_MESSAGES -u LC_TIME -u LC_CTYPE -u LANGUAGE \
    LANG=C CANBERRA_DRIVER=pickchar-e2e-none NO_AT_BRIDGE=1 "$@"
  demo_pid=$E2E_PID
  out="$E2E_TMP/$name.out"
  demo_err="$E2E_TMP/$name.err"
  seen=0
}

expect() {
  local step="$phase: $1" want
  want=$(cat)
  if ! python3 "$check" reports "$out" "$seen" "$step" "$step_seconds" "$demo_pid" <<<"$want"; then
    if [ -s "$demo_err" ]; then
      echo "--- the demo's standard error:" >&2
      head -n 40 "$demo_err" >&2
    fi
    e2e_fail "$step (expected and seen reports above)"
  fi
  seen=$((seen + $(grep -c '[^[:space:]]' <<<"$want")))
}

# Waits for the window titled MainForm and checks its size in the layout.
window_sized() {
  local rect x y width height
  rect=$(e2e_wl_wait_window '^MainForm$' 20) || e2e_fail "$phase: no window titled MainForm appeared"
  read -r x y width height <<<"$rect"
  [ "$width $height" = "$1" ] || e2e_fail "$phase: the window is $width x $height in the layout, not $1"
}

# The reports at start, filled by the two OnClick of Loaded.
expect_start() {
  expect "the report is filled at start" <<'R'
OnClick PickChar1  False 0  False 1  False
OnClick PickChar2  False 0  False 1  False
R
}

# Pictures of the window, the pointer off it, until one equals $2.
window_equal_to() {
  local i
  e2e_wl_park_pointer
  for i in $(seq 50); do
    e2e_wl_capture_window '^MainForm$' "$1"
    E2E_DIFFERING=$(e2e_differing_pixels "$1" "$2")
    [ "$E2E_DIFFERING" = 0 ] && return 0
    sleep 0.1
  done
  e2e_fail "$phase: the window's pixels differ from $(basename "$2") ($E2E_DIFFERING pixels)"
}

# A click at the centre of NAME's box, the boxes given in logical pixels.
click_box() {
  local want=$1 name l t r b
  while read -r name l t r b; do
    [ "$name" = "$want" ] || continue
    "${click[@]}" '^MainForm$' $(((l + r) / 2)) $(((t + b) / 2 + dy))
    return 0
  done <<<"$boxes"
  e2e_fail "no box named $want among: $boxes"
}

close_and_wait() {
  e2e_wl_close_window '^MainForm$'
  e2e_wait_exit "$demo_pid" 20 || e2e_fail "$phase: the demo did not end on the close request"
  [ "$E2E_STATUS" -eq 0 ] || e2e_fail "$phase: the close request ended the demo with status $E2E_STATUS, not 0"
}

# The pictures without a display, and where the boxes are in them.
reference="$E2E_TMP/scale1.png"
reference2="$E2E_TMP/scale2.png"
reference15="$E2E_TMP/scale15.png"
env -u DISPLAY -u WAYLAND_DISPLAY LANG=C timeout 20 "$demo" --screenshot "$reference" >/dev/null ||
  e2e_fail "--screenshot failed"
env -u DISPLAY -u WAYLAND_DISPLAY LANG=C timeout 20 "$demo" --screenshot "$reference2" --scale 2 >/dev/null ||
  e2e_fail "--screenshot --scale 2 failed"
[ "$(identify -format '%wx%h' "$reference2")" = 400x750 ] || e2e_fail "--screenshot --scale 2 is not 400x750"
env -u DISPLAY -u WAYLAND_DISPLAY LANG=C timeout 20 "$demo" --screenshot "$reference15" --scale 1.5 >/dev/null ||
  e2e_fail "--screenshot --scale 1.5 failed"
boxes=$(python3 "$check" boxes "$reference") || e2e_fail "the --screenshot picture lacks the pick boxes"
click=(e2e_wl_click)
dy=0

# --- sway, scale 1 -------------------------------------------------------------
phase="sway"
e2e_wl_start_sway 1
spawn_demo demo "$demo" --echo-report
expect_start
window_sized "200 375"
app_id=$(timeout 5 swaymsg -r -t get_tree | python3 -c 'import json, sys
def walk(n):
    if n.get("name") == "MainForm": print(n.get("app_id"))
    for c in n.get("nodes", []) + n.get("floating_nodes", []): walk(c)
walk(json.load(sys.stdin))')
[ "$app_id" = pickchar-demo ] || e2e_fail "$phase: the window's app id is '$app_id', not pickchar-demo"
window_equal_to "$E2E_TMP/sway-start.png" "$reference"

e2e_wl_key space
expect "a Space tap on PickChar1 steps 0 to 1, one OnClick after the key-up" <<'R'
OnKeyDown PickChar1  F... 0  False 1  False
OnKeyUp   PickChar1  False 0  False 1  False
OnClick   PickChar1  True 1  False 1  False
R

# Space is released while Shift is still held.
e2e_wl_keydown shift
e2e_wl_key space
e2e_wl_keyup shift
expect "Shift+Space steps PickChar1 back to 0" <<'R'
OnKeyDown PickChar1  T... 1  False 1  False
OnKeyDown PickChar1  T... 1  False 1  False
OnKeyUp   PickChar1  True 1  False 1  False
OnClick   PickChar1  False 0  False 1  False
OnKeyUp   PickChar1  False 0  False 1  False
R

e2e_wl_key y
expect "typing y selects Y (folded), Checked True" <<'R'
OnKeyDown PickChar1  F... 0  False 1  False
OnClick   PickChar1  True Y  False 1  False
OnKeyUp   PickChar1  True Y  False 1  False
R

e2e_wl_key n
expect "typing n selects N, Checked False" <<'R'
OnKeyDown PickChar1  T... Y  False 1  False
OnClick   PickChar1  False N  False 1  False
OnKeyUp   PickChar1  False N  False 1  False
R

e2e_wl_key z q
expect "typing z and q (not listed) changes nothing and fires no OnClick" <<'R'
OnKeyDown PickChar1  F... N  False 1  False
OnKeyUp   PickChar1  False N  False 1  False
OnKeyDown PickChar1  F... N  False 1  False
OnKeyUp   PickChar1  False N  False 1  False
R

e2e_wl_key p
expect "typing p, PickChar1's accelerator, steps it forward from N to Y" <<'R'
OnKeyDown PickChar1  F... N  False 1  False
OnClick   PickChar1  True Y  False 1  False
OnKeyUp   PickChar1  True Y  False 1  False
R

e2e_wl_key Tab
expect "Tab moves the focus to PickChar2, which reports the release" <<'R'
OnKeyUp   PickChar2  True Y  False 1  False
R

e2e_wl_key space
expect "a Space tap on PickChar2 steps the day from 1 to 2" <<'R'
OnKeyDown PickChar2  True Y  F... 1  False
OnKeyUp   PickChar2  True Y  False 1  False
OnClick   PickChar2  True Y  True 2  False
R

e2e_wl_key Return
expect "Enter on PickChar2 (pcmEnterNext) moves the focus on, no OnClick; CheckBox1 reports the release" <<'R'
OnKeyDown PickChar2  True Y  T... 2  False
OnKeyUp   CheckBox1  True Y  True 2  False
R

click_box PickChar1
expect "a left click on PickChar1 (pcmClickChecked) steps it from Y round to 0" <<'R'
OnMouseDown PickChar1  T... Y  True 2  False
OnClick     PickChar1  False 0  True 2  False
OnMouseUp   PickChar1  False 0  True 2  False
R

# The second press of a double click marks no click, so the pick box steps
# once. The first press must not pair with the click before.
e2e_wl_park_pointer
sleep 0.6
boxes_line=$(grep '^PickChar1 ' <<<"$boxes")
read -r _ l t r b <<<"$boxes_line"
e2e_wl_double_click '^MainForm$' $(((l + r) / 2)) $(((t + b) / 2))
expect "a double click on PickChar1 steps it once, from 0 to 1" <<'R'
OnMouseDown PickChar1  F... 0  True 2  False
OnClick     PickChar1  True 1  True 2  False
OnMouseUp   PickChar1  True 1  True 2  False
OnMouseDown PickChar1  T... 1  True 2  False
OnMouseUp   PickChar1  True 1  True 2  False
R

click_box PickChar2
expect "a left click on PickChar2 fires OnClick once and does not step" <<'R'
OnMouseDown PickChar2  True 1  T... 2  False
OnClick     PickChar2  True 1  True 2  False
OnMouseUp   PickChar2  True 1  True 2  False
R

click_box CheckBox1
expect "a left click on CheckBox1 checks it" <<'R'
OnMouseDown CheckBox1  True 1  True 2  F...
OnClick     CheckBox1  True 1  True 2  True
OnMouseUp   CheckBox1  True 1  True 2  True
R

e2e_wl_keydown alt
e2e_wl_key c
e2e_wl_keyup alt
expect "Alt+C, CheckBox1's accelerator, unchecks it" <<'R'
OnKeyDown CheckBox1  True 1  True 2  T...
OnKeyDown CheckBox1  True 1  True 2  T...
OnClick   CheckBox1  True 1  True 2  False
OnKeyUp   CheckBox1  True 1  True 2  False
OnKeyUp   CheckBox1  True 1  True 2  False
R

# The hint: a popup against the form, 20 pixels below the pointer, until
# the pointer leaves. sway centres a new window, on a half pixel where the
# output's height less the window's is odd: the window is put at the
# layout's origin first, so the pointer lies on whole pixels.
hint_shown_below() {
  local hx=$1 hy=$2 scale=$3 i found=""
  for i in $(seq 40); do
    e2e_wl_capture_window '^MainForm$' "$E2E_TMP/hint.png"
    found=$(python3 "$check" hint "$E2E_TMP/hint.png" "$scale" 2>/dev/null) && break
    sleep 0.1
  done
  [ -n "$found" ] || e2e_fail "$phase: no hint appeared with the pointer at $hx, $hy"
  read -r l t r b <<<"$found"
  [ "$l $t" = "$((hx + 1)) $((hy + 21))" ] ||
    e2e_fail "$phase: the hint's fill begins at $l, $t, not at $((hx + 1)), $((hy + 21)) (the pointer at $hx, $hy)"
  e2e_wl_park_pointer
  for i in $(seq 40); do
    e2e_wl_capture_window '^MainForm$' "$E2E_TMP/hint.png"
    python3 "$check" hint "$E2E_TMP/hint.png" "$scale" >/dev/null 2>&1 || return 0
    sleep 0.1
  done
  e2e_fail "$phase: the hint stayed after the pointer left"
}
e2e_wl_place_window '^MainForm$'
read -r _ l t r b <<<"$(grep '^PickChar2 ' <<<"$boxes")"
e2e_wl_move '^MainForm$' $((l + 3)) $((t + 3))
hint_shown_below $((l + 3)) $((t + 3)) 1

close_and_wait
all=$(python3 "$check" count "$out")
[ "$all" -eq "$seen" ] || e2e_fail "$phase: $((all - seen)) reports more than expected at the end"
bell='^The bell cannot sound: .*libcanberra: '
[ "$(grep -c -E "$bell" "$demo_err")" -eq 1 ] ||
  e2e_fail "$phase: the missing bell was not said exactly once: $(cat "$demo_err")"
[ "$(grep -c -v -E "$bell" "$demo_err")" -eq 0 ] || e2e_fail "$phase: the demo wrote more: $(cat "$demo_err")"

# Without options: the same window, and nothing on standard output.
spawn_demo plain "$demo"
e2e_wl_wait_window '^MainForm$' 20 >/dev/null || e2e_fail "$phase: without options no window titled MainForm appeared"
close_and_wait
[ ! -s "$out" ] || e2e_fail "$phase: without --echo-report the demo wrote to standard output"
[ ! -s "$demo_err" ] || e2e_fail "$phase: without options the demo wrote: $(cat "$demo_err")"

# PICKCHAR_SCALE and --scale hold as on X11: a window at a scale of its own
# on an output of 1 is that much larger, each device pixel a screen pixel.
for run in "PICKCHAR_SCALE=1.5:300 563:$reference15" "--scale 2:400 750:$reference2"; do
  IFS=: read -r how want picture <<<"$run"
  if [ "${how%%=*}" = PICKCHAR_SCALE ]; then
    spawn_demo chosen env "$how" "$demo"
  else
    # shellcheck disable=SC2086
    spawn_demo chosen env PICKCHAR_SCALE=3 "$demo" $how
  fi
  phase="sway, $how" window_sized "$want"
  window_equal_to "$E2E_TMP/chosen.png" "$picture"
  close_and_wait
done

# A window moved to an output of another scale is drawn again at that
# scale, and back; moved, it is the active one again once focused. The
# input helper's positions are fractions of the layout, which the second
# output widens, so nothing after this clicks, and sway's focus must not
# follow the pointer parked off the window.
spawn_demo moved "$demo"
e2e_wl_wait_window '^MainForm$' 20 >/dev/null || e2e_fail "$phase: no window titled MainForm appeared"
sway_window() { timeout 5 swaymsg "[title=\"^MainForm\$\"] $*" >/dev/null || e2e_fail "$phase: swaymsg $* failed"; }
timeout 5 swaymsg focus_follows_mouse no >/dev/null || e2e_fail "$phase: swaymsg focus_follows_mouse failed"
timeout 5 swaymsg create_output >/dev/null || e2e_fail "$phase: sway made no second output"
timeout 5 swaymsg output HEADLESS-2 resolution 1024x768 position 1024 0 scale 2 >/dev/null ||
  e2e_fail "$phase: sway could not set up the second output"
sway_window move container to output HEADLESS-2
sway_window focus
window_equal_to "$E2E_TMP/sway-moved.png" "$reference2"
sway_window move container to output HEADLESS-1
sway_window focus
window_equal_to "$E2E_TMP/sway-back.png" "$reference"
close_and_wait
e2e_wl_kill_compositor TERM

# --- sway, scale 2 -------------------------------------------------------------
phase="sway at scale 2"
e2e_wl_start_sway 2
spawn_demo scaled "$demo" --echo-report
expect_start
window_sized "200 375"
window_equal_to "$E2E_TMP/scaled.png" "$reference2"
click_box PickChar1
expect "a click on PickChar1 steps it from 0 to 1" <<'R'
OnMouseDown PickChar1  F... 0  False 1  False
OnClick     PickChar1  True 1  False 1  False
OnMouseUp   PickChar1  True 1  False 1  False
R
click_box CheckBox1
expect "a click on CheckBox1 checks it" <<'R'
OnMouseDown CheckBox1  True 1  False 1  F...
OnClick     CheckBox1  True 1  False 1  True
OnMouseUp   CheckBox1  True 1  False 1  True
R
e2e_wl_place_window '^MainForm$'
read -r _ l t r b <<<"$(grep '^PickChar1 ' <<<"$boxes")"
e2e_wl_move '^MainForm$' $((l + 3)) $((t + 3))
hint_shown_below $((l + 3)) $((t + 3)) 2

close_and_wait

# --scale 1 on an output of 2: half as large, the compositor told the size
# through a viewport where the buffer's sides are odd.
spawn_demo chosen env PICKCHAR_SCALE=3 "$demo" --scale 1
phase="sway at scale 2, --scale 1" window_sized "100 188"
close_and_wait
spawn_demo scaled2 "$demo"
e2e_wl_wait_window '^MainForm$' 20 >/dev/null || e2e_fail "$phase: no window titled MainForm appeared"
e2e_wl_kill_compositor
e2e_wait_exit "$demo_pid" 10 || e2e_fail "$phase: the demo went on after its compositor was killed"
[ "$E2E_STATUS" -eq 3 ] || e2e_fail "$phase: the killed compositor ended the demo with status $E2E_STATUS, not 3"
grep -q -x 'The connection to the Wayland compositor was lost.' "$demo_err" ||
  e2e_fail "$phase: no message when the compositor went away: $(cat "$demo_err")"

# --- mutter ----------------------------------------------------------------
# mutter lists no windows and captures nothing: the reports tell what
# arrived. A new window has the focus; the title bar libdecor draws lies
# above the window's content, inside its window geometry.
phase="mutter"
e2e_wl_start_mutter
spawn_demo mutter env WAYLAND_DEBUG=client "$demo" --echo-report
expect_start
e2e_wait_line "$demo_err" 'wl_keyboard@[0-9]+\.enter\(' 10 >/dev/null || e2e_fail "$phase: the window did not get the focus"
geometry=$(e2e_wait_line "$demo_err" 'set_window_geometry\(' 5) ||
  e2e_fail "$phase: libdecor set no window geometry: it drew no title bar"
read -r gx gy < <(grep -o -E 'set_window_geometry\([-0-9]+, [-0-9]+' <<<"$geometry" | grep -o -E '[-0-9]+' | xargs)
[ "$gy" -lt 0 ] || e2e_fail "$phase: the window geometry has no title bar above the content: $geometry"
e2e_wl_place_window '^MainForm$'
e2e_wl_key space
expect "a Space tap on PickChar1 steps 0 to 1" <<'R'
OnKeyDown PickChar1  F... 0  False 1  False
OnKeyUp   PickChar1  False 0  False 1  False
OnClick   PickChar1  True 1  False 1  False
R
dy=$((-gy))
click_box CheckBox1
expect "a click on CheckBox1, below the title bar, checks it" <<'R'
OnMouseDown CheckBox1  True 1  False 1  F...
OnClick     CheckBox1  True 1  False 1  True
OnMouseUp   CheckBox1  True 1  False 1  True
R
close_and_wait
! grep -q 'no title bar' "$demo_err" || e2e_fail "$phase: the demo said it has no title bar"

phase="mutter without libdecor's plugin"
spawn_demo undecorated env LIBDECOR_PLUGIN_DIR="$E2E_TMP/no-plugins" "$demo" --echo-report
expect_start
e2e_wait_line "$demo_err" '^Windows have no title bar: ' 10 >/dev/null || e2e_fail "$phase: the demo did not say why it has no title bar"
e2e_wl_place_window '^MainForm$'
dy=0
click_box PickChar1
expect "a click on PickChar1 steps it from 0 to 1" <<'R'
OnMouseDown PickChar1  F... 0  False 1  False
OnClick     PickChar1  True 1  False 1  False
OnMouseUp   PickChar1  True 1  False 1  False
R
close_and_wait
[ "$(grep -c . "$demo_err")" -eq 1 ] || e2e_fail "$phase: the demo said more than once why: $(cat "$demo_err")"
grep -q 'libdecor-0-plugin-1-cairo' "$demo_err" || e2e_fail "$phase: the message names no package: $(cat "$demo_err")"

echo "PASS"
