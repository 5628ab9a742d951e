#!/usr/bin/env bash
# Builds the small project beside this script against the pick box package
# in a build tree: a sound resource that names a class of the program's own
# builds, with a warning naming it; a broken one fails the build with
# FILE:LINE: and the reader's own message.
#
#   run_build_check.sh PACKAGE_DIR WORK_DIR [CMAKE_ARGUMENT...]
#
# PACKAGE_DIR holds PickCharConfig.cmake; the arguments go to the configure
# step (the compiler and flags of the build under test).
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
[ $# -ge 2 ] || { echo "usage: run_build_check.sh PACKAGE_DIR WORK_DIR [CMAKE_ARGUMENT...]" >&2; exit 2; }
package=$1 work=$2
shift 2
fail() { echo "FAIL: $*" >&2; exit 1; }

rm -rf "$work"
cmake -S "$here" -B "$work" -DPickChar_DIR="$package" "$@" >"$work.configure.log" 2>&1 ||
  { cat "$work.configure.log" >&2; fail "the project does not configure against $package"; }

status=0
cmake --build "$work" --target sound >"$work.sound.log" 2>&1 || status=$?
[ "$status" -eq 0 ] || { tail -n 30 "$work.sound.log" >&2; fail "the sound resource did not build"; }
grep -qF "$here/Sound.dfm:3: warning: Class TLightsPanel is not known to the checker" "$work.sound.log" ||
  { cat "$work.sound.log" >&2; fail "no warning names the program's own class"; }

status=0
cmake --build "$work" --target broken >"$work.broken.log" 2>&1 || status=$?
[ "$status" -ne 0 ] || fail "the broken resource built"
grep -qxF "$here/Broken.dfm:5: Invalid property value for Lights.BoxType: unknown value pctOnOf" "$work.broken.log" ||
  { cat "$work.broken.log" >&2; fail "the build did not say FILE:LINE: and what is wrong"; }
echo "PASS: a sound resource builds with a warning, a broken one fails the build with FILE:LINE: message"
