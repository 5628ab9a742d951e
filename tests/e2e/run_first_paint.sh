#!/usr/bin/env bash
# pickchar-demo --quit-after-first-paint on a private Xvfb, the start-up
# measurement of scripts/bench: the program opens its window, paints it,
# waits until the server has the picture and ends by itself, with status 0
# and nothing on standard error (an X error would be reported there). Run
# twice: once against a fresh server, once against one that already served
# a client.
#
#   run_first_paint.sh DEMO
set -euo pipefail
source "$(dirname "$0")/lib.sh"

[ $# -eq 1 ] || { echo "usage: run_first_paint.sh DEMO" >&2; exit 2; }
demo=$1
e2e_init 30
e2e_require Xvfb
e2e_start_xvfb

for run in 1 2; do
  e2e_spawn "first-paint-$run" "$demo" --quit-after-first-paint
  e2e_wait_exit "$E2E_PID" 10 || e2e_fail "run $run: the program did not end by itself"
  [ "$E2E_STATUS" -eq 0 ] || e2e_fail "run $run: exit status $E2E_STATUS"
  [ ! -s "$E2E_TMP/first-paint-$run.err" ] || e2e_fail "run $run: the program wrote to standard error"
  [ ! -s "$E2E_TMP/first-paint-$run.out" ] || e2e_fail "run $run: the program wrote to standard output"
done
echo "PASS: --quit-after-first-paint ends with status 0 and writes nothing"
