#!/usr/bin/env bash
# Builds the small project beside this script against the pick box package
# in a build tree: a sound resource that names classes of the program's own
# builds when the program lists them, and fails the build when it leaves one
# out; a broken one fails the build. Each failure names FILE:LINE: with the
# reader's own message.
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
! grep -q "warning" "$work.sound.log" || { cat "$work.sound.log" >&2; fail "the sound resource built with a warning"; }

# The build must fail, saying where and why.
fails_with() {
  local target=$1 says=$2 status=0
  cmake --build "$work" --target "$target" >"$work.$target.log" 2>&1 || status=$?
  [ "$status" -ne 0 ] || fail "the $target resource built"
  grep -qxF "$says" "$work.$target.log" ||
    { cat "$work.$target.log" >&2; fail "the build of $target did not say: $says"; }
}
fails_with unlisted "$here/Sound.dfm:3: Class TLightsPanel is neither a class of the component layer nor one of \
the program's own that the build lists (CLASSES of pickchar_add_form_resources)"
fails_with broken "$here/Broken.dfm:5: Invalid property value for Lights.BoxType: unknown value pctOnOf (did you mean pctOnOff?)"
echo "PASS: a sound resource builds; an unlisted class and a broken value fail the build with FILE:LINE: message"
