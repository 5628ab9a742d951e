#!/usr/bin/env bash
# --screenshot on a disk that runs full: the file it would replace stays as
# it was, no partial file is left beside it, the program says why and exits
# with status 1; with room again the picture is written. The disk is a
# small tmpfs of the test's own when it runs as root (so CI), else
# /dev/full, which takes no byte; without either the test is skipped.
#
#   run_screenshot_full_disk.sh DEMO
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

[ $# -eq 1 ] || { echo "usage: run_screenshot_full_disk.sh DEMO" >&2; exit 2; }
demo=$1
e2e_init 30
[ -x "$demo" ] || e2e_fail "$demo is missing; build the target pickchar-demo"

# Runs the demo for a picture of FILE; its status in $status, its standard
# error in $E2E_TMP/demo.err.
shoot() {
  status=0
  env -u DISPLAY timeout 20 "$demo" --screenshot "$1" 2>"$E2E_TMP/demo.err" || status=$?
}

expect_refused() {
  local file=$1 reason=$2
  [ "$status" -eq 1 ] || e2e_fail "--screenshot $file on a full disk gave status $status, not 1"
  grep -q -x -F "pickchar-demo: Cannot save the image to '$file': $reason" "$E2E_TMP/demo.err" ||
    e2e_fail "--screenshot $file on a full disk said: $(cat "$E2E_TMP/demo.err")"
}

mounted=""
# The file system goes before the work folder; the script's status stays.
finish() {
  local rc=$?
  [ -z "$mounted" ] || umount "$mounted" 2>/dev/null || true
  set +e
  (exit "$rc")
  e2e_cleanup
}

disk="$E2E_TMP/disk"
mkdir -p "$disk"
if [ "$(id -u)" -eq 0 ] && mount -t tmpfs -o size=256k tmpfs "$disk" 2>"$E2E_TMP/mount.err"; then
  mounted=$disk
  trap finish EXIT

  # A picture written while there was room, then the disk filled up.
  shoot "$disk/shot.png"
  [ "$status" -eq 0 ] || e2e_fail "--screenshot on an empty disk gave status $status"
  cp "$disk/shot.png" "$E2E_TMP/before.png"
  dd if=/dev/zero of="$disk/filler" bs=1k 2>/dev/null || true
  [ "$(df --output=avail -B1 "$disk" | tail -n 1 | tr -d ' ')" -eq 0 ] || e2e_fail "the disk did not fill up"

  shoot "$disk/shot.png"
  expect_refused "$disk/shot.png" "No space left on device"
  cmp -s "$disk/shot.png" "$E2E_TMP/before.png" || e2e_fail "the picture on the full disk was changed"
  shoot "$disk/new.png"
  expect_refused "$disk/new.png" "No space left on device"
  left=$(cd "$disk" && ls -A | sort | tr '\n' ' ')
  [ "$left" = "filler shot.png " ] || e2e_fail "the failed saves left files behind: $left"

  # With room again, the old picture is replaced by a whole new one.
  rm "$disk/filler"
  shoot "$disk/shot.png"
  [ "$status" -eq 0 ] || e2e_fail "--screenshot with room again gave status $status"
  cmp -s "$disk/shot.png" "$E2E_TMP/before.png" || e2e_fail "the picture written again differs from the first"
  left=$(cd "$disk" && ls -A | tr '\n' ' ')
  [ "$left" = "shot.png " ] || e2e_fail "the save left files behind: $left"
  echo "PASS (a full tmpfs)"
elif [ -w /dev/full ]; then
  shoot /dev/full
  expect_refused /dev/full "No space left on device"
  [ -c /dev/full ] || e2e_fail "/dev/full is no longer a device"
  echo "PASS (/dev/full)"
else
  echo "SKIP: neither a tmpfs could be mounted nor /dev/full written"
fi
