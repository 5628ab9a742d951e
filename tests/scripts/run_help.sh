#!/usr/bin/env bash
# Every command in scripts/ answers --help with its usage and does nothing
# else: no install, no build, no locale, no server. The tools such work
# would start are replaced by stubs on PATH that record being called; after
# --help the record must be empty, the status 0 and standard error silent.
#
#   run_help.sh SOURCE_DIR
set -euo pipefail
[ $# -eq 1 ] || { echo "usage: run_help.sh SOURCE_DIR" >&2; exit 2; }
root=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/pickchar-help.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/stubs"
for tool in apt-get dpkg-query sudo cmake ctest make gmake g++ clang++ localedef Xvfb xdotool python3 timeout; do
  printf '#!/bin/sh\necho "%s $*" >>"%s/called"\nexit 1\n' "$tool" "$work" >"$work/stubs/$tool"
  chmod +x "$work/stubs/$tool"
done

failed=0
for script in "$root"/scripts/*; do
  name=scripts/$(basename "$script")
  [ "$name" = scripts/lib.sh ] && continue
  rm -f "$work/called"
  status=0
  PATH="$work/stubs:$PATH" bash "$script" --help >"$work/out" 2>"$work/err" </dev/null || status=$?
  problem=""
  [ "$status" -eq 0 ] || problem="exit status $status"
  [ -z "$problem" ] && ! head -n 1 "$work/out" | grep -q "^Usage: $name" && problem="the first line is not 'Usage: $name ...'"
  [ -z "$problem" ] && [ -s "$work/err" ] && problem="it wrote to standard error: $(head -n 3 "$work/err")"
  [ -z "$problem" ] && [ -s "$work/called" ] && problem="it ran: $(tr '\n' ';' <"$work/called")"
  if [ -n "$problem" ]; then
    echo "FAIL: $name --help: $problem" >&2
    failed=1
  fi
done
[ "$failed" -eq 0 ] || exit 1
echo "PASS: every command in scripts/ answers --help with its usage and does nothing else"
