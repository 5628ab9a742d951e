#!/usr/bin/env bash
# Writes demo/startup-order.ld, the linker script that puts the functions
# pickchar-demo runs while it starts at the front of its code, so that
# starting maps as few pages of the program as it can. The functions are
# those callgrind sees run in `pickchar-demo --screenshot FILE` (in the
# caller's locale and in ja_JP.UTF-8) and, when Xvfb is there,
# `pickchar-demo --quit-after-first-paint`: reading the form resource, the
# controls' construction and sizing, the text engine, the first paint, the
# PNG and the X11 start-up. docs/performance.md says what it saves.
#
# Run it again after changes that rename or add much start-up code. A
# function that the script does not name is only placed after the others;
# the program is the same either way.
#
#   bench/startup_order.sh [--help]
#
# PICKCHAR_ORDER_BUILD names the build directory (default
# build/startup-order), a release build that links without the script.
set -euo pipefail

usage="Usage: bench/startup_order.sh [--help]

Builds pickchar-demo in release mode without the start-up order, runs it
under callgrind (--screenshot in the caller's locale and in ja_JP.UTF-8, and
--quit-after-first-paint on a private Xvfb when Xvfb is installed), and
writes demo/startup-order.ld with the sections of every function of the
program that ran."
case "${1:-}" in
  "") ;;
  -h | --help) printf '%s\n' "$usage"; exit 0 ;;
  *) printf 'startup_order.sh: unknown argument %s\n\n%s\n' "$1" "$usage" >&2; exit 2 ;;
esac

source "$(dirname "$0")/../scripts/lib.sh"
cd "$PICKCHAR_ROOT"
command -v valgrind >/dev/null || die "startup_order.sh: valgrind is missing (Debian package valgrind)"
command -v nm >/dev/null || die "startup_order.sh: nm is missing (Debian package binutils)"

build=${PICKCHAR_ORDER_BUILD:-build/startup-order}
echo "== build (release, without the start-up order) in $build"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DPICKCHAR_TESTS=OFF -DPICKCHAR_BENCH=OFF \
  -DPICKCHAR_STARTUP_ORDER=OFF >/dev/null || die "cmake configure failed in $build"
cmake --build "$build" -j "$(nproc)" --target pickchar-demo >/dev/null ||
  die "the build failed in $build; run: cmake --build $build --target pickchar-demo"
demo=$build/demo/pickchar-demo

out=$(mktemp -d "${TMPDIR:-/tmp}/pickchar-order.XXXXXX")
source tests/e2e/lib.sh
e2e_init 600
trap 'rm -rf "$out"; e2e_cleanup' EXIT

# profile NAME [VAR=VALUE...] -- ARG...: the demo under callgrind, with
# those variables set.
profile() {
  local name=$1 vars=()
  shift
  while [ "$1" != "--" ]; do vars+=("$1"); shift; done
  shift
  env "${vars[@]}" valgrind --tool=callgrind --demangle=no --callgrind-out-file="$out/$name.cg" "$demo" "$@" \
    >/dev/null 2>"$out/$name.log" || { cat "$out/$name.log" >&2; die "the profiled run failed: $*"; }
}
echo "== callgrind: --screenshot"
profile headless -- --screenshot "$out/shot.png"
# The Japanese mode's day names and messages, as scripts/demo --lang ja runs it.
pickchar_make_locale ja_JP
echo "== callgrind: --screenshot under ja_JP.UTF-8"
pickchar_lang_env ja_JP.UTF-8
profile headless_ja "${PICKCHAR_LANG_ENV[@]}" LOCPATH="$PICKCHAR_ROOT/build/locales" -- --screenshot "$out/shot_ja.png"
if command -v Xvfb >/dev/null; then
  echo "== callgrind: --quit-after-first-paint on Xvfb"
  e2e_start_xvfb
  profile x11 -- --quit-after-first-paint
  e2e_stop_xvfb
else
  echo "== Xvfb is missing: the X11 start-up is left out"
fi

nm --defined-only "$demo" >"$out/symbols"
python3 - "$out" "$(basename "$demo")" demo/startup-order.ld <<'EOF'
import collections, os, re, sys

out, program, target = sys.argv[1:4]

# The functions of the program that ran in each profile: callgrind's "fn="
# entries while "ob=" names the program. Names and objects may be given
# once with an id and then by the id alone; a recursion depth is written
# as a suffix 'N.
def ran_in(path):
    ran, names, objects, current = set(), {}, {}, ""
    for line in open(path, encoding="utf-8", errors="replace"):
        key, sep, value = line.rstrip("\n").partition("=")
        if not sep or key not in ("ob", "cob", "fn", "cfn"):
            continue
        table = objects if key in ("ob", "cob") else names
        m = re.fullmatch(r"\((\d+)\)(?: (.*))?", value)
        if m:
            if m.group(2) is not None:
                table[m.group(1)] = m.group(2)
            value = table.get(m.group(1), "")
        if key == "ob":
            current = value
        elif key == "fn" and current.endswith("/" + program):
            ran.add(re.sub(r"'\d+$", "", value))
    return ran

# Every name of each address (a constructor's complete and base object
# names are one function).
by_address = collections.defaultdict(set)
address_of = {}
for line in open(f"{out}/symbols"):
    parts = line.split()
    if len(parts) == 3 and parts[1] in "tTwW":
        address_of[parts[2]] = parts[0]
        by_address[parts[0]].add(parts[2])

def sections(functions):
    return {name for f in functions if f in address_of for name in by_address[address_of[f]]}

# With -ffunction-sections a function F lies in section .text.F, named
# after one of its names; naming them all is harmless. What every start
# runs comes first, then what only the X11 start adds, each group sorted
# so that the script changes only where the start-up did.
headless = sections(ran_in(f"{out}/headless.cg") | ran_in(f"{out}/headless_ja.cg"))
x11 = sections(ran_in(f"{out}/x11.cg")) - headless if os.path.exists(f"{out}/x11.cg") else set()
with open(target, "w") as script:
    script.write(
        "/* Written by bench/startup_order.sh: the functions pickchar-demo runs while it\n"
        "   starts, put before all other code, so starting touches as few of the\n"
        "   program's pages as it can: the start-up files' code, the static\n"
        "   initialisers, the functions every start runs, then those only the X11\n"
        "   start runs. A function not named here is placed after them. Run the\n"
        "   script again after large changes to the start-up. */\n"
        "SECTIONS\n{\n  .text.startup_order :\n  {\n"
        "    *crt*.o(.text)\n"
        "    *(.text.startup .text.startup.*)\n")
    for name in sorted(headless) + sorted(x11):
        script.write(f"    *(.text.{name})\n")
    script.write("  }\n}\nINSERT BEFORE .text;\n")
print(f"{target}: {len(headless)} sections that every start runs, {len(x11)} that the X11 start adds")
EOF
