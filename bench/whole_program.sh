#!/usr/bin/env bash
# Whole-program cost of a command, start to exit: runs it RUNS times under
# /usr/bin/time -v (after one unmeasured run that warms the file and
# fontconfig caches) and prints the median, lowest and highest wall time
# and peak resident memory. /usr/bin/time gives the peak memory; its wall
# time has a resolution of 10 ms, so the wall time is taken from bash's
# microsecond clock around it instead (which adds the start of time itself,
# about a millisecond). docs/performance.md reports these figures.
#
#   bench/whole_program.sh RUNS COMMAND [ARG...]
#
#   bench/whole_program.sh 21 build/release/demo/pickchar-demo --screenshot /tmp/demo.png
#   bench/whole_program.sh 21 build/release/bench/bare_screenshot /tmp/bare.png
set -euo pipefail

[ $# -ge 2 ] && [ "$1" -ge 1 ] 2>/dev/null || {
  echo "usage: whole_program.sh RUNS COMMAND [ARG...]" >&2
  exit 2
}
runs=$1
shift
[ -x /usr/bin/time ] || { echo "whole_program.sh: /usr/bin/time is missing (Debian package time)" >&2; exit 1; }

log=$(mktemp)
trap 'rm -f "$log"' EXIT
"$@" >/dev/null || { echo "whole_program.sh: the command failed: $*" >&2; exit 1; }

walls=() rss=()
for _ in $(seq "$runs"); do
  start=$EPOCHREALTIME
  /usr/bin/time -v -o "$log" "$@" >/dev/null || { echo "whole_program.sh: the command failed: $*" >&2; exit 1; }
  end=$EPOCHREALTIME
  walls+=("$(awk -v a="${start/,/.}" -v b="${end/,/.}" 'BEGIN {printf "%.1f", (b - a) * 1000}')")
  rss+=("$(awk -F': ' '/Maximum resident set size/ {print $2}' "$log")")
done

stats() { sort -g | awk '{v[NR] = $1} END {m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2;
  printf "%s (lowest %s, highest %s)", m, v[1], v[NR]}'; }
echo "runs: $runs"
echo "wall time, ms: $(printf '%s\n' "${walls[@]}" | stats)"
echo "peak RSS, kB: $(printf '%s\n' "${rss[@]}" | stats)"
