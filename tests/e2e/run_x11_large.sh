#!/usr/bin/env bash
# Windows larger than the screen and than X allows, on a private Xvfb. A
# form of 23171 x 23171 pixels (a back buffer of 2^31 bytes and more, which
# one image request of Xlib cannot carry) is shown in full: the part on the
# screen holds what the form painted, and the program goes on. A form wider
# than 32767 pixels gets a window of 32767, with a message, and goes on too.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

e2e_init 40
e2e_require Xvfb xdotool xwininfo import convert compare timeout
probe=$(e2e_bin x11_probe)
e2e_start_xvfb

# Shows the probe at the given size, checks the window's size, that keys
# still arrive, and that closing it ends the program normally.
run_probe() {
  local name=$1 width=$2 height=$3 shown_width=$4 shown_height=$5
  e2e_spawn "$name" "$probe" --size "$width" "$height"
  local pid=$E2E_PID out="$E2E_TMP/$name.out" ready id w h geometry
  ready=$(e2e_wait_line "$out" '^ready 0x[0-9a-f]+$' 20) ||
    e2e_fail "the $width x $height probe did not get ready"
  id=${ready#ready }
  read -r _ _ w h <<<"$(e2e_geometry "$id")"
  geometry="$w $h"
  [ "$geometry" = "$shown_width $shown_height" ] ||
    e2e_fail "the $width x $height form's window is $geometry, not $shown_width $shown_height"
  e2e_xdo key --window "$id" a || e2e_fail "xdotool key failed"
  e2e_wait_line "$out" '^First OnKeyUp 65' 10 >/dev/null ||
    e2e_fail "the $width x $height probe took no key after showing its window"
  if [ "$name" = huge ]; then
    # The window reaches past the screen's corner from (200, 107); the part
    # on the screen crosses several bands of the picture.
    timeout 10 import -silent -window root -crop 824x661+200+107 +repage "$E2E_TMP/shown.png" ||
      e2e_fail "could not take a screenshot of the screen"
    convert -size 824x661 xc:'#C0C0C0' -fill '#FF0000' -draw 'rectangle 10,10 129,69' \
      -fill '#0000FF' -draw 'rectangle 150,10 269,69' "$E2E_TMP/expected.png"
    e2e_same_pixels "$E2E_TMP/expected.png" "$E2E_TMP/shown.png"
  fi
  e2e_close_window "$id" || e2e_fail "could not send WM_DELETE_WINDOW to $id"
  e2e_wait_exit "$pid" 10 || e2e_fail "the $width x $height probe did not exit after WM_DELETE_WINDOW"
  [ "$E2E_STATUS" -eq 0 ] || e2e_fail "the $width x $height probe exited with $E2E_STATUS, not 0"
  if grep -q 'connection to the X server was lost\|^X error' "$E2E_TMP/$name.err"; then
    e2e_fail "the $width x $height probe lost its connection or caused X errors"
  fi
}

run_probe huge 23171 23171 23171 23171
run_probe wide 40000 300 32767 300
grep -q -x "The form '' is 40000 x 300 pixels, more than a window can be (32767 in each direction); its window shows the top left 32767 x 300." \
  "$E2E_TMP/wide.err" || e2e_fail "no message for the form wider than a window can be"

echo "PASS"
