#!/usr/bin/env bash
# Whole-program cost of commands on a display, start to exit, side by side:
# each CASE runs its command on a private headless sway or a private Xvfb,
# RUNS times, the cases taking turns run by run (so a change in the
# machine's load hits all alike), after one unmeasured run of each that
# warms the file and fontconfig caches. A command that exits after its
# first frame (pickchar-demo --quit-after-first-paint, gtk-peer
# --exit-after-first-paint) measures start to first paint to exit. Prints
# each case's median, lowest and highest wall time and peak resident
# memory, and their ratios to the first case's medians. Wall time is bash's
# microsecond clock around /usr/bin/time -v, which gives the peak memory
# (as bench/whole_program.sh does).
#
#   bench/whole_program_displays.sh [--out DIR] RUNS CASE [-- CASE]...
#   CASE:  sway|xvfb COMMAND [ARG...]
#
# On sway the command sees WAYLAND_DISPLAY and no DISPLAY, on Xvfb the
# reverse. Every command runs with accessibility off, as the other
# whole-program rows of scripts/bench: no session bus, and NO_AT_BRIDGE=1,
# without which GTK would start buses of its own. --out DIR writes the
# runs of case N to DIR/N, one "wall-ms peak-kB" line a run.
#
#   bench/whole_program_displays.sh 31 \
#     sway build/release/demo/pickchar-demo --quit-after-first-paint -- \
#     xvfb build/release/demo/pickchar-demo --quit-after-first-paint -- \
#     sway env GDK_BACKEND=wayland ./gtk-peer --exit-after-first-paint
set -euo pipefail

usage="usage: whole_program_displays.sh [--out DIR] RUNS sway|xvfb COMMAND [ARG...] [-- sway|xvfb COMMAND [ARG...]]..."
raw=""
if [ "${1:-}" = --out ]; then
  [ $# -ge 2 ] || { echo "$usage" >&2; exit 2; }
  raw=$2
  shift 2
fi
[ $# -ge 3 ] && [ "$1" -ge 1 ] 2>/dev/null || { echo "$usage" >&2; exit 2; }
runs=$1
shift

# The cases, each a display and a command whose words are kept in one
# array per case (case_N), so that arguments keep their spaces.
count=0 want_sway="" want_xvfb=""
while [ $# -gt 0 ]; do
  display=$1
  shift
  case "$display" in
    sway) want_sway=1 ;;
    xvfb) want_xvfb=1 ;;
    *) echo "whole_program_displays.sh: '$display' is no display (sway or xvfb)" >&2; echo "$usage" >&2; exit 2 ;;
  esac
  words=()
  while [ $# -gt 0 ] && [ "$1" != -- ]; do words+=("$1"); shift; done
  [ $# -eq 0 ] || shift
  [ ${#words[@]} -gt 0 ] || { echo "whole_program_displays.sh: the $display case has no command" >&2; exit 2; }
  count=$((count + 1))
  displays[count]=$display
  declare -a "case_$count=()"
  eval "case_$count=(\"\${words[@]}\")"
done
[ -x /usr/bin/time ] || { echo "whole_program_displays.sh: /usr/bin/time is missing (Debian package time)" >&2; exit 1; }

here=$(cd "$(dirname "$0")" && pwd)
source "$here/../tests/e2e/lib.sh"
source "$here/../tests/e2e/wayland_lib.sh"
e2e_init 3600
[ -z "$raw" ] || mkdir -p "$raw"

# Both servers for the whole run; each command gets the environment of its
# own and none of the other's.
sway_env=() xvfb_env=()
if [ -n "$want_sway" ]; then
  e2e_wl_start_sway 1 no-input
  sway_env=(-u DISPLAY "XDG_RUNTIME_DIR=$XDG_RUNTIME_DIR" "WAYLAND_DISPLAY=$WAYLAND_DISPLAY")
fi
if [ -n "$want_xvfb" ]; then
  e2e_start_xvfb
  xvfb_env=(-u WAYLAND_DISPLAY "DISPLAY=$DISPLAY")
fi
unset DISPLAY WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS
export NO_AT_BRIDGE=1

# Runs case $1 once; with a second argument, measured, appending
# "wall-ms peak-kB" to $E2E_TMP/$1.
run_case() {
  local n=$1 start end
  local -n words="case_$n"
  local environment=("${sway_env[@]}")
  [ "${displays[n]}" = xvfb ] && environment=("${xvfb_env[@]}")
  if [ $# -eq 1 ]; then
    env "${environment[@]}" "${words[@]}" >/dev/null 2>"$E2E_TMP/case.err" ||
      e2e_fail "the command failed on ${displays[n]}: ${words[*]}: $(tail -n 3 "$E2E_TMP/case.err")"
    return 0
  fi
  start=$EPOCHREALTIME
  env "${environment[@]}" /usr/bin/time -v -o "$E2E_TMP/time.log" "${words[@]}" >/dev/null 2>"$E2E_TMP/case.err" ||
    e2e_fail "the command failed on ${displays[n]}: ${words[*]}: $(tail -n 3 "$E2E_TMP/case.err")"
  end=$EPOCHREALTIME
  awk -v a="${start/,/.}" -v b="${end/,/.}" '/Maximum resident set size/ {r = $NF}
    END {printf "%.2f %d\n", (b - a) * 1000, r}' "$E2E_TMP/time.log" >>"$E2E_TMP/$n"
}

for n in $(seq "$count"); do run_case "$n"; done
for _ in $(seq "$runs"); do
  for n in $(seq "$count"); do run_case "$n" measured; done
done

median() { sort -g | awk '{v[NR] = $1} END {print NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }
stats() { sort -g | awk '{v[NR] = $1} END {m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2;
  printf "%s (lowest %s, highest %s)", m, v[1], v[NR]}'; }
echo "runs: $runs of each, in turns"
for n in $(seq "$count"); do
  command="case_$n[*]"
  wall=$(cut -d ' ' -f 1 "$E2E_TMP/$n" | median)
  rss=$(cut -d ' ' -f 2 "$E2E_TMP/$n" | median)
  [ "$n" -gt 1 ] || { first_wall=$wall first_rss=$rss; }
  echo "$n. on ${displays[n]}: ${!command}"
  echo "   wall time, ms: $(cut -d ' ' -f 1 "$E2E_TMP/$n" | stats)"
  echo "   peak RSS, kB: $(cut -d ' ' -f 2 "$E2E_TMP/$n" | stats)"
  [ "$n" -eq 1 ] ||
    awk -v w="$wall" -v r="$rss" -v fw="$first_wall" -v fr="$first_rss" \
      'BEGIN {printf "   to 1.: wall time ×%.2f, peak RSS ×%.2f\n", w / fw, r / fr}'
  [ -z "$raw" ] || cp "$E2E_TMP/$n" "$raw/$n"
done
