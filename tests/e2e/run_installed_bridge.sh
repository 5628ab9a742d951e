#!/usr/bin/env bash
# Programs built against an installed package find its accessibility
# module wherever the package was installed: each runs on a private Xvfb
# with accessibility forced on and no bus to find, so a bridge that loaded
# says it cannot reach the accessibility bus, where a missing module would
# be reported as not found. scripts/test runs it on the programs it builds
# against its installs.
#
#   run_installed_bridge.sh PROGRAM...
set -euo pipefail
source "$(dirname "$0")/lib.sh"

[ $# -ge 1 ] || { echo "usage: run_installed_bridge.sh PROGRAM..." >&2; exit 2; }
e2e_init 60
e2e_require Xvfb
e2e_start_xvfb
mkdir -m 700 "$E2E_TMP/no-bus"
for program in "$@"; do
  [ -x "$program" ] || e2e_fail "$program is missing"
  name=$(basename "$program")
  e2e_spawn "$name" env -u DBUS_SESSION_BUS_ADDRESS -u AT_SPI_BUS_ADDRESS -u PICKCHAR_A11Y_MODULE \
    XDG_RUNTIME_DIR="$E2E_TMP/no-bus" PICKCHAR_ACCESSIBILITY=1 "$program"
  pid=$E2E_PID
  said=$(e2e_wait_line "$E2E_TMP/$name.err" 'accessibility' 15) || e2e_fail "$program: no word of accessibility"
  kill -TERM "$pid" 2>/dev/null || true
  e2e_wait_exit "$pid" 10 || e2e_fail "$program did not end on SIGTERM"
  case "$said" in
    *"cannot be reached"*) ;;
    *) e2e_fail "$program did not load the accessibility module: $said" ;;
  esac
done
echo "PASS: the programs found the accessibility module of the package they were built against"
