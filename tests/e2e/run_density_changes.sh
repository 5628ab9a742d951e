#!/usr/bin/env bash
# The demonstration program while the display's density changes the hard
# way: Xft.dpi rewritten in bursts (20 times 0.5 ms apart, 400 times between
# 96 and 768), under a window manager that carries out resizes late, after
# megabytes of other resources, a large RESOURCE_MANAGER touched thousands
# of times a second by another client, and values above the largest scale.
# Checked: the window ends at the size of the last density, which an answer
# to one of its own resizes never changes; a key is handled while the
# notices still pour in; a value above the largest scale is said once, with
# the program's name, as is a PICKCHAR_SCALE that is no scale (its control
# bytes shown escaped); the window closes with status 0.
#
#   run_density_changes.sh DEMO HELPER_DIR
#
# HELPER_DIR holds x11_close, x11_resources and x11_slow_wm. Set E2E_KEEP=1
# to keep the work folder.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/lib.sh"

e2e_begin 110 pickchar-demo "run_density_changes.sh DEMO HELPER_DIR" "$@"
demo=$E2E_PROGRAM
e2e_require Xvfb xdotool xwininfo timeout
resources=$(e2e_bin x11_resources)
phase=""

xdo() { e2e_xdo "$@" || e2e_fail "$phase: xdotool $* failed"; }
dpi() { timeout 20 "$resources" "$@" || e2e_fail "$phase: x11_resources $* failed"; }

# Waits until the window has the geometry, then checks it stays so.
settles_at() {
  local id=$1 want=$2 i geometry=""
  for i in $(seq 100); do
    geometry=$(e2e_geometry "$id")
    [ "$geometry" = "$want" ] && break
    sleep 0.1
  done
  [ "$geometry" = "$want" ] || e2e_fail "$phase: the window is at x y w h = $geometry, not $want"
  sleep 0.5
  geometry=$(e2e_geometry "$id")
  [ "$geometry" = "$want" ] || e2e_fail "$phase: the window moved on to $geometry from $want"
}

start_demo() {
  e2e_spawn "$1" env -u PICKCHAR_SCALE LANG=C "$demo" --echo-report
  demo_pid=$E2E_PID
  id=$(e2e_wait_visible_window '^MainForm$' 20) || e2e_fail "$phase: no window titled MainForm appeared"
}

close_demo() {
  e2e_close_window "$id" || e2e_fail "$phase: could not send WM_DELETE_WINDOW to $id"
  e2e_wait_exit "$demo_pid" 20 || e2e_fail "$phase: the demo did not exit after WM_DELETE_WINDOW"
  [ "$E2E_STATUS" -eq 0 ] || e2e_fail "$phase: the demo exited with $E2E_STATUS"
}

# The form is 200 107 200 375 at scale 1; screen room for scale 2.
E2E_XVFB_SCREEN=1280x1024x24 e2e_start_xvfb
phase="start at 96 dpi"
dpi set 96
start_demo demo
settles_at "$id" "200 107 200 375"

# Bursts that end on 192 dpi, a few times, as the outcome was a matter of
# timing.
phase="20 changes 0.5 ms apart"
burst=()
for i in $(seq 10); do burst+=(96 192); done
for trial in 1 2 3 4; do
  dpi --every 500 set "${burst[@]}"
  settles_at "$id" "400 214 400 750"
  dpi set 96
  settles_at "$id" "200 107 200 375"
done
phase="400 changes between 96 and 768"
burst=()
for i in $(seq 200); do burst+=(96 768); done
dpi --every 100 set "${burst[@]}"
settles_at "$id" "1600 856 1600 3000"

# The whole property is read: Xft.dpi after 5 MB of other resources.
phase="Xft.dpi past 4 MiB"
dpi --pad 5000000 set 192
settles_at "$id" "400 214 400 750"

# Another client touches the large property again and again; a key is
# handled while it still does.
phase="a key while the notices pour in"
xdo windowfocus --sync "$id"
e2e_wait_focus "$id" || e2e_fail "$phase: the window did not take the focus"
stop="$E2E_TMP/stop-touching"
e2e_spawn touch "$resources" touch "$stop"
toucher=$E2E_PID
sleep 0.5
kill -0 "$toucher" 2>/dev/null || e2e_fail "$phase: the toucher ended early: $(cat "$E2E_TMP/touch.err")"
xdo key y
e2e_wait_line "$E2E_TMP/demo.out" 'OnKeyUp +PickChar1' 10 >/dev/null ||
  e2e_fail "$phase: the key was not handled within 10 s while the property was touched"
kill -0 "$toucher" 2>/dev/null || e2e_fail "$phase: the notices had stopped before the key was handled"
touch "$stop"
e2e_wait_exit "$toucher" 10 || e2e_fail "$phase: the toucher did not stop"
touched=$(awk '/^touched/ {print $2}' "$E2E_TMP/touch.out")
[ "${touched:-0}" -ge 1000 ] || e2e_fail "$phase: only ${touched:-no} notices were sent"

# Above the largest scale: drawn at 8, said once however often it is set.
phase="Xft.dpi 6144"
for i in 1 2 3 4; do
  dpi set 6144
  sleep 0.3
done
settles_at "$id" "1600 856 1600 3000"
close_demo
said="pickchar-demo: the display's Xft.dpi is 6144, more than the largest scale, 8 (768 dpi); windows are drawn at 8"
[ "$(cat "$E2E_TMP/demo.err")" = "$said" ] ||
  e2e_fail "$phase: the demo said, not once '$said':"$'\n'"$(cat "$E2E_TMP/demo.err")"

# A window manager that resizes late: each answer comes after the next
# change of density was taken.
phase="a slow window manager"
e2e_spawn wm "$(e2e_bin x11_slow_wm)" 400
e2e_wait_line "$E2E_TMP/wm.out" '^managing$' 5 >/dev/null || e2e_fail "$phase: the window manager did not start"
dpi set 96
start_demo demo2
settles_at "$id" "200 107 200 375"
dpi --every 250000 set 192 96 192 96 192
settles_at "$id" "400 214 400 750"
close_demo
[ ! -s "$E2E_TMP/demo2.err" ] || e2e_fail "$phase: the demo wrote to standard error: $(cat "$E2E_TMP/demo2.err")"

# A PICKCHAR_SCALE that is no scale is said with the program's name, its
# control bytes escaped, as in --screenshot mode.
phase="PICKCHAR_SCALE in window mode"
e2e_spawn demo3 env LANG=C PICKCHAR_SCALE=$'\e[2Jbig' "$demo"
demo_pid=$E2E_PID
id=$(e2e_wait_visible_window '^MainForm$' 20) || e2e_fail "$phase: no window titled MainForm appeared"
close_demo
said="pickchar-demo: PICKCHAR_SCALE='\\x1b[2Jbig' is not a scale (a number from 1 to 8, such as 1.5 or 2); it is ignored"
[ "$(cat "$E2E_TMP/demo3.err")" = "$said" ] ||
  e2e_fail "$phase: the demo said, not '$said':"$'\n'"$(cat -v "$E2E_TMP/demo3.err")"
echo "PASS"
