# Helpers of the end-to-end tests: a private Xvfb, programs run in the
# background and always stopped, and waiting with a timeout everywhere, so
# a test never hangs and never leaves a process behind. Sourced by the
# run_*.sh scripts, never run.
#
#   e2e_init [SECONDS]             work directory $E2E_TMP, the cleanup trap, and a
#                                  watchdog that ends the script after SECONDS (25);
#                                  no Wayland display of the machine's stays in view
#   e2e_begin SECONDS TARGET USAGE ARG...
#                                  the start of a test of one built program, whose
#                                  ARGs are PROGRAM HELPER_DIR (more only when USAGE
#                                  ends in "...]"): exports PICKCHAR_E2E_BIN, runs
#                                  e2e_init SECONDS, fails unless PROGRAM (built by
#                                  TARGET) is there; sets E2E_PROGRAM, and E2E_ARGS
#                                  to the other ARGs
#   e2e_require TOOL...            fails naming the missing tools and their packages
#   e2e_missing_tools TOOL...      prints those of the TOOLs that are not on PATH
#   e2e_bin NAME                   path of a helper program built with the tests
#   e2e_start_xvfb                 a fresh Xvfb on a free display; exports DISPLAY
#                                  (screen 1024x768x24, or $E2E_XVFB_SCREEN)
#   e2e_stop_xvfb                  stops it (its clients lose their connection)
#   e2e_spawn NAME CMD...          runs CMD in the background, output in
#                                  $E2E_TMP/NAME.out and NAME.err; its pid in E2E_PID
#   e2e_stop_spawned               sends SIGTERM to what was spawned (the groups, the
#                                  programs, Xvfb) without waiting; the cleanup at the
#                                  end does it too, and waits
#   e2e_own_group PID              stops PID's whole process group at the end, for a
#                                  program that starts helpers of its own (and leads
#                                  its group, as one started through setsid does)
#   e2e_stop_group PID             stops that group now and waits until it is gone
#   e2e_pause_group PID            stops that group with SIGSTOP; it is continued
#                                  (SIGCONT) before it is ended, however the test ends
#   e2e_resume_group PID           continues a paused group now
#   e2e_wait_line FILE REGEX [S]   prints the first line of FILE matching REGEX
#   e2e_wait_lines FILE COUNT [S]  waits until FILE has COUNT lines
#   e2e_wait_exit PID [S]          waits for a spawned program; status in E2E_STATUS
#   e2e_xdo ARGS...                xdotool under a timeout
#   e2e_close_window ID            sends WM_DELETE_WINDOW, as a close button does
#   e2e_wait_focus ID [S]          waits until window ID holds the keyboard focus
#   e2e_wait_window NAME [S]       prints the id of a window titled NAME (a regex)
#   e2e_wait_no_window NAME [S]    waits until no window is titled NAME
#   e2e_wait_visible_window NAME [S]  prints the id of a mapped window titled NAME
#   e2e_geometry ID                prints the window's "x y width height" on the screen
#   e2e_start_bell_counter         counts the bells of the display from now on
#   e2e_bell_count                 how many bells rang since
#   e2e_wait_bells COUNT [S]       waits until COUNT bells rang
#   e2e_screenshot ID FILE         a PNG of the window's pixels, without a frame
#   e2e_same_pixels A.png B.png    fails unless the two images are identical
#   e2e_wait_same_pixels ID FILE REFERENCE
#                                  screenshots of window ID into FILE until one equals
#                                  REFERENCE (5 s); the last count of differing
#                                  pixels in E2E_DIFFERING
#   e2e_click_box ID BOXES NAME [COUNT]
#                                  a left click (COUNT clicks, 100 ms apart) at the
#                                  centre of NAME's box; BOXES holds lines "NAME LEFT
#                                  TOP RIGHT BOTTOM" in the window's pixels
#                                  (demo_check.py boxes)
#   e2e_collapse_repeats L1 L2     filter: a run of L1/L2 pairs becomes one pair
#   e2e_probe_events RELEASES      prints the events the probe form (probe_form.h) reports
#                                  in the session both probe tests work it through, the
#                                  held key's repeats collapsed; RELEASES tells how the
#                                  keyboard lets a combination go: modifiers-first
#                                  (xdotool) or key-first (the Wayland input helpers)
#   e2e_check_lines EXPECTED ACTUAL  fails with a diff unless the files are equal
#   e2e_fail MESSAGE               reports, shows the programs' errors, exits 1
#   e2e_start_session_bus          a private session bus; exports DBUS_SESSION_BUS_ADDRESS
#   e2e_start_a11y_buses           a private session bus and the accessibility bus
#                                  launcher on it, accessibility off; exports
#                                  DBUS_SESSION_BUS_ADDRESS, sets E2E_A11Y_ADDRESS
#                                  and E2E_A11Y_BUS_PID (the accessibility bus)
#   e2e_start_a11y_launcher        a new accessibility bus launcher on that session bus
#                                  (after the last one's bus went away), as above
#   e2e_a11y_enable                sets org.a11y.Status IsEnabled, as a screen reader does
#   e2e_start_orca                 Orca, the screen reader, on those buses (after
#                                  e2e_start_a11y_buses and e2e_a11y_enable, with DISPLAY
#                                  set), with a home and settings of its own, speech off;
#                                  sets E2E_ORCA_PID and E2E_ORCA_LOG, its debug log, where
#                                  each utterance is a SPEECH OUTPUT line
#   e2e_stop_orca                  ends it
#   e2e_mark_helpers VAR           exports VAR=<the test's pid> for what starts from now
#                                  on, and has the cleanup stop by pid every process whose
#                                  environment holds it: what the programs the test started
#                                  start in turn (Orca's helpers, the buses' services)
#   e2e_marked_pids VAR            prints the pids of the processes that hold that mark
#   e2e_ibus_setup                 what ibus needs: a private session bus and settings in
#                                  $E2E_TMP that start anthy in hiragana mode
#   e2e_start_ibus NAME            ibus-daemon with its XIM server and the anthy engine,
#                                  leading a process group of its own, which the cleanup
#                                  ends; its pid in E2E_IBUS_PID, its output in NAME.out/.err
#   e2e_ibus_x11_pid               prints the pid of that daemon's XIM server, ibus-x11
#   e2e_await REGEX [WHAT] [S]     waits for the next line of $E2E_AWAIT_FILE matching
#                                  REGEX after the one the last await found (E2E_AWAIT_POS),
#                                  failing when $E2E_AWAIT_PID ends first or after S (8) s
#
# The helper programs are found in $PICKCHAR_E2E_BIN, which ctest sets.

E2E_TMP=""
E2E_PIDS=()
E2E_GROUPS=()
E2E_PAUSED=()
E2E_XVFB_PID=""
E2E_WATCHDOG_PID=""
E2E_BELLS=""
E2E_MARKS=()

e2e_stop_spawned() {
  local pid
  for pid in "${E2E_GROUPS[@]}"; do
    kill -TERM -- "-$pid" 2>/dev/null || true
  done
  # A stopped process keeps its SIGTERM pending until it runs again.
  for pid in "${E2E_PAUSED[@]}"; do
    kill -CONT -- "-$pid" 2>/dev/null || true
  done
  for pid in "${E2E_PIDS[@]}" $E2E_XVFB_PID; do
    kill -TERM "$pid" 2>/dev/null || true
  done
}

e2e_cleanup() {
  local status=$? pid mark
  trap - EXIT INT TERM
  for mark in "${E2E_MARKS[@]}"; do e2e_stop_marked "$mark"; done
  e2e_stop_spawned
  local i
  for pid in "${E2E_PIDS[@]}" $E2E_XVFB_PID; do
    for i in 1 2 3 4 5 6 7 8 9 10; do
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.05
    done
    kill -KILL "$pid" 2>/dev/null || true
  done
  # A group's process may block SIGTERM (ibus-x11 does while it ends on a
  # display that went), so what is left of it goes by SIGKILL.
  for pid in "${E2E_GROUPS[@]}"; do
    for i in 1 2 3 4 5 6 7 8 9 10; do
      e2e_group_runs "$pid" || break
      sleep 0.05
    done
    kill -KILL -- "-$pid" 2>/dev/null || true
  done
  if [ -n "$E2E_WATCHDOG_PID" ]; then kill -TERM "$E2E_WATCHDOG_PID" 2>/dev/null || true; fi
  if [ -n "$E2E_TMP" ] && [ -z "${E2E_KEEP:-}" ]; then rm -rf "$E2E_TMP"; fi
  exit "$status"
}

e2e_init() {
  local budget=${1:-25}
  E2E_TMP=$(mktemp -d "${TMPDIR:-/tmp}/pickchar-e2e.XXXXXX")
  # Only the display a test starts is used: the machine's Wayland compositor
  # (WAYLAND_DISPLAY, or wayland-0 in XDG_RUNTIME_DIR) would be chosen before
  # the X server of DISPLAY, and PICKCHAR_BACKEND before both.
  unset WAYLAND_DISPLAY WAYLAND_SOCKET PICKCHAR_BACKEND
  if [ -n "${XDG_RUNTIME_DIR:-}" ]; then
    export XDG_RUNTIME_DIR="$E2E_TMP/runtime"
    mkdir -p -m 700 "$XDG_RUNTIME_DIR"
  fi
  trap e2e_cleanup EXIT
  trap 'e2e_fail "stopped by SIGTERM (the watchdog or ctest)"' TERM
  trap 'e2e_fail "interrupted"' INT
  local main=$$
  (
    trap 'kill "$sleeper" 2>/dev/null; exit 0' TERM
    sleep "$budget" &
    sleeper=$!
    wait "$sleeper"
    echo "FAIL: the test took longer than ${budget} s" >&2
    kill -TERM "$main" 2>/dev/null
  ) </dev/null &
  E2E_WATCHDOG_PID=$!
}

e2e_begin() {
  local seconds=$1 target=$2 usage=$3
  shift 3
  if [ $# -lt 2 ] || { [ $# -gt 2 ] && [ "${usage%...]}" = "$usage" ]; }; then
    echo "usage: $usage" >&2
    exit 2
  fi
  E2E_PROGRAM=$1
  export PICKCHAR_E2E_BIN=$2
  E2E_ARGS=("${@:3}")
  e2e_init "$seconds"
  [ -x "$E2E_PROGRAM" ] || e2e_fail "$E2E_PROGRAM is missing; build the target $target"
}

e2e_fail() {
  local f
  echo "FAIL: $*" >&2
  for f in "$E2E_TMP"/*.err; do
    [ -s "$f" ] || continue
    echo "--- $(basename "$f"):" >&2
    tail -n 20 "$f" >&2
  done
  exit 1
}

# The TOOLs that are not on PATH, one a line.
e2e_missing_tools() {
  local tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null 2>&1 || printf '%s\n' "$tool"
  done
}

e2e_require() {
  local missing
  missing=$(e2e_missing_tools "$@")
  [ -z "$missing" ] && return 0
  echo "FAIL: missing tools: $(echo $missing) (Debian packages xvfb, xdotool, xclip, imagemagick; scripts/test installs them)" >&2
  exit 1
}

e2e_bin() {
  local path="${PICKCHAR_E2E_BIN:-}/$1"
  [ -n "${PICKCHAR_E2E_BIN:-}" ] || e2e_fail "PICKCHAR_E2E_BIN is not set (run the test through ctest)"
  [ -x "$path" ] || e2e_fail "$path is missing; build the target $1"
  printf '%s\n' "$path"
}

e2e_start_xvfb() {
  local fdfile="$E2E_TMP/xvfb.display" display="" i
  : >"$fdfile"
  # -displayfd picks a free display and writes its number once the server
  # accepts clients; other tests may run their own Xvfb at the same time.
  Xvfb -displayfd 3 -screen 0 "${E2E_XVFB_SCREEN:-1024x768x24}" -nolisten tcp -noreset 3>"$fdfile" \
    >"$E2E_TMP/xvfb.err" 2>&1 &
  E2E_XVFB_PID=$!
  for i in $(seq 100); do
    if grep -q '^[0-9][0-9]*$' "$fdfile" 2>/dev/null; then
      display=$(head -n 1 "$fdfile")
      break
    fi
    kill -0 "$E2E_XVFB_PID" 2>/dev/null || e2e_fail "Xvfb did not start"
    sleep 0.05
  done
  [ -n "$display" ] || e2e_fail "Xvfb did not report a display within 5 s"
  export DISPLAY=":$display"
}

e2e_stop_xvfb() {
  [ -n "$E2E_XVFB_PID" ] || return 0
  kill -TERM "$E2E_XVFB_PID" 2>/dev/null || true
  wait "$E2E_XVFB_PID" 2>/dev/null || true
  E2E_XVFB_PID=""
}

e2e_spawn() {
  local name=$1
  shift
  "$@" >"$E2E_TMP/$name.out" 2>"$E2E_TMP/$name.err" </dev/null &
  E2E_PID=$!
  E2E_PIDS+=("$E2E_PID")
}

e2e_own_group() {
  local stat state ppid pgrp rest i
  # Only a group the program leads, never the test's own; one started
  # through setsid leads it a moment after it was spawned.
  for i in $(seq 40); do
    stat=$(cat "/proc/$1/stat" 2>/dev/null) || e2e_fail "process $1 is not running"
    read -r state ppid pgrp rest <<<"${stat##*) }"
    if [ "$pgrp" = "$1" ]; then
      E2E_GROUPS+=("$1")
      return 0
    fi
    sleep 0.05
  done
  e2e_fail "process $1 does not lead a process group of its own"
}

# Whether a process of group $1 still runs; zombies do not count, as an init
# that never reaps them keeps them for good.
e2e_group_runs() {
  local f stat state ppid pgrp rest
  for f in /proc/[0-9]*/stat; do
    stat=$(cat "$f" 2>/dev/null) || continue
    read -r state ppid pgrp rest <<<"${stat##*) }"
    [ "$pgrp" = "$1" ] && [ "$state" != Z ] && return 0
  done
  return 1
}

e2e_stop_group() {
  local i
  kill -TERM -- "-$1" 2>/dev/null || true
  kill -CONT -- "-$1" 2>/dev/null || true
  for i in $(seq 100); do
    e2e_group_runs "$1" || return 0
    sleep 0.05
  done
  kill -KILL -- "-$1" 2>/dev/null || true
}

e2e_pause_group() {
  E2E_PAUSED+=("$1")
  kill -STOP -- "-$1" 2>/dev/null || e2e_fail "could not stop process group $1"
}

e2e_resume_group() {
  local pid kept=()
  kill -CONT -- "-$1" 2>/dev/null || true
  for pid in "${E2E_PAUSED[@]}"; do
    [ "$pid" = "$1" ] || kept+=("$pid")
  done
  E2E_PAUSED=("${kept[@]}")
}

e2e_wait_line() {
  local file=$1 regex=$2 seconds=${3:-5} i line
  for i in $(seq $((seconds * 20))); do
    line=$(grep -m 1 -E -- "$regex" "$file" 2>/dev/null) && { printf '%s\n' "$line"; return 0; }
    sleep 0.05
  done
  return 1
}

e2e_wait_lines() {
  local file=$1 count=$2 seconds=${3:-5} i
  for i in $(seq $((seconds * 20))); do
    [ "$(wc -l <"$file" 2>/dev/null || echo 0)" -ge "$count" ] && return 0
    sleep 0.05
  done
  return 1
}

e2e_wait_exit() {
  local pid=$1 seconds=${2:-5} i
  for i in $(seq $((seconds * 20))); do
    if ! kill -0 "$pid" 2>/dev/null; then
      E2E_STATUS=0
      wait "$pid" || E2E_STATUS=$?
      return 0
    fi
    sleep 0.05
  done
  return 1
}

e2e_xdo() {
  timeout 5 xdotool "$@"
}

e2e_close_window() {
  timeout 5 "$(e2e_bin x11_close)" "$1"
}

e2e_wait_focus() {
  local want=$(($1)) seconds=${2:-5} i
  for i in $(seq $((seconds * 20))); do
    [ "$(e2e_xdo getwindowfocus 2>/dev/null)" = "$want" ] && return 0
    sleep 0.05
  done
  return 1
}

e2e_wait_window() {
  local name=$1 seconds=${2:-5} i found
  for i in $(seq $((seconds * 20))); do
    found=$(e2e_xdo search --name "$name" 2>/dev/null | head -n 1) || true
    [ -n "$found" ] && { printf '%s\n' "$found"; return 0; }
    sleep 0.05
  done
  return 1
}

e2e_wait_no_window() {
  local name=$1 seconds=${2:-5} i
  for i in $(seq $((seconds * 20))); do
    e2e_xdo search --name "$name" >/dev/null 2>&1 || return 0
    sleep 0.05
  done
  return 1
}

e2e_wait_visible_window() {
  local found
  found=$(timeout "${2:-5}" xdotool search --sync --onlyvisible --name "$1" 2>/dev/null | head -n 1) || true
  [ -n "$found" ] && printf '%s\n' "$found"
}

e2e_geometry() {
  timeout 5 xwininfo -id "$1" |
    awk '/Absolute upper-left X/ {x = $NF} /Absolute upper-left Y/ {y = $NF}
         /Width:/ {w = $NF} /Height:/ {h = $NF} END {print x, y, w, h}'
}

e2e_start_bell_counter() {
  e2e_spawn bells "$(e2e_bin x11_bell_counter)"
  E2E_BELLS="$E2E_TMP/bells.out"
  e2e_wait_line "$E2E_BELLS" '^listening$' 5 >/dev/null || e2e_fail "the bell counter did not start"
}

e2e_bell_count() {
  grep -c -x bell "$E2E_BELLS" 2>/dev/null || true
}

e2e_wait_bells() {
  local count=$1 seconds=${2:-5} i
  for i in $(seq $((seconds * 20))); do
    [ "$(e2e_bell_count)" -ge "$count" ] && return 0
    sleep 0.05
  done
  return 1
}

e2e_screenshot() {
  # import rings the bell around each capture unless told not to, which
  # would count as the program's own bells.
  timeout 10 import -silent -window "$1" "$2" || e2e_fail "could not take a screenshot of window $1"
}

# compare writes the number of differing pixels on standard error, or why
# it could not count them.
e2e_differing_pixels() {
  timeout 10 compare -metric AE "$1" "$2" null: 2>&1 || true
}

e2e_same_pixels() {
  local differing
  differing=$(e2e_differing_pixels "$1" "$2")
  [ "$differing" = "0" ] || e2e_fail "$(basename "$1") and $(basename "$2") differ: $differing"
}

e2e_wait_same_pixels() {
  local i
  # A window paints after the message that changed it, so the first
  # pictures may lag.
  for i in $(seq 50); do
    e2e_screenshot "$1" "$2"
    E2E_DIFFERING=$(e2e_differing_pixels "$2" "$3")
    [ "$E2E_DIFFERING" = "0" ] && return 0
    sleep 0.1
  done
  return 1
}

e2e_click_box() {
  local id=$1 boxes=$2 want=$3 count=${4:-1} name l t r b
  while read -r name l t r b; do
    [ "$name" = "$want" ] || continue
    e2e_xdo mousemove --window "$id" $(((l + r) / 2)) $(((t + b) / 2)) click --repeat "$count" --delay 100 1 ||
      e2e_fail "xdotool could not click $want in window $id"
    return 0
  done <<<"$boxes"
  e2e_fail "no box named $want among: $boxes"
}

e2e_collapse_repeats() {
  # A held key repeats its press and character without releases in
  # between; the number of repeats depends on timing.
  awk -v first="$1" -v second="$2" '
    $0 == first && run { pending = 1; next }
    $0 == first { run = 1; print; next }
    pending && $0 == second { pending = 0; next }
    run && $0 == second { print; next }
    { run = 0; pending = 0; print }'
}

e2e_probe_events() {
  local ctrl_a shift_a shift_tab
  case $1 in
    modifiers-first)
      ctrl_a=$'First OnKeyUp 17 []\nFirst OnKeyUp 65 []'
      shift_a=$'First OnKeyUp 16 []\nFirst OnKeyUp 65 []'
      shift_tab=$'First OnKeyUp 16 []\nFirst OnKeyUp 9 []'
      ;;
    key-first)
      ctrl_a=$'First OnKeyUp 65 [Ctrl]\nFirst OnKeyUp 17 []'
      shift_a=$'First OnKeyUp 65 [Shift]\nFirst OnKeyUp 16 []'
      shift_tab=$'First OnKeyUp 9 [Shift]\nFirst OnKeyUp 16 []'
      ;;
    *) e2e_fail "e2e_probe_events: modifiers-first or key-first, not '$1'" ;;
  esac
  # The keys a ctrl+a shift+a space b Tab b, clicks left and right on
  # Second, a double click on First, c held, three middle clicks that each
  # open and close an error window, Shift+Tab (its press on Second) and z.
  cat <<LINES
First OnEnter
ready
First OnKeyDown 65 []
First OnKeyPress 97
First OnKeyUp 65 []
First OnKeyDown 17 [Ctrl]
First OnKeyDown 65 [Ctrl]
First OnKeyPress 1
$ctrl_a
First OnKeyDown 16 [Shift]
First OnKeyDown 65 [Shift]
First OnKeyPress 65
$shift_a
First OnKeyDown 32 []
First OnKeyPress 32
First OnKeyUp 32 []
First OnKeyDown 66 []
First OnKeyPress 98
First OnKeyUp 66 []
First OnExit
Second OnEnter
Second OnKeyUp 9 []
Second OnKeyDown 66 []
Second OnKeyPress 98
Second OnKeyUp 66 []
Second OnMouseDown mbLeft 40 30 [Left]
Second OnClick
Second OnMouseUp mbLeft 40 30 []
Second OnMouseDown mbRight 40 30 [Right]
Second OnMouseUp mbRight 40 30 []
First OnMouseDown mbLeft 40 30 [Left]
First OnClick
First OnMouseUp mbLeft 40 30 []
First OnDblClick
First OnMouseDown mbLeft 40 30 [Left,Double]
First OnMouseUp mbLeft 40 30 []
Second OnKeyDown 67 []
Second OnKeyPress 99
Second OnKeyUp 67 []
Second OnMouseDown mbMiddle 40 30 [Middle]
Second OnMouseUp mbMiddle 40 30 []
Second OnMouseDown mbMiddle 40 30 [Middle]
Second OnMouseUp mbMiddle 40 30 []
Second OnMouseDown mbMiddle 40 30 [Middle]
Second OnMouseUp mbMiddle 40 30 []
Second OnKeyDown 16 [Shift]
Second OnExit
First OnEnter
$shift_tab
First OnKeyDown 90 []
First OnKeyPress 122
First OnKeyUp 90 []
LINES
}

e2e_check_lines() {
  local expected=$1 actual=$2
  diff -u --label expected --label actual "$expected" "$actual" >&2 ||
    e2e_fail "the events differ from the expected ones (diff above)"
}

e2e_start_session_bus() {
  e2e_require dbus-daemon setsid
  # The bus writes its address on descriptor 3 once it listens. It leads a
  # process group, so the services it starts on demand stop with it.
  : >"$E2E_TMP/session.address"
  setsid dbus-daemon --session --nofork --nosyslog --print-address=3 3>"$E2E_TMP/session.address" \
    >"$E2E_TMP/session-bus.out" 2>"$E2E_TMP/session-bus.err" </dev/null &
  e2e_own_group $!
  e2e_wait_lines "$E2E_TMP/session.address" 1 5 || e2e_fail "the session bus did not start"
  DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$E2E_TMP/session.address")
  export DBUS_SESSION_BUS_ADDRESS
}

e2e_a11y_call() {
  timeout 5 dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus "$@"
}

e2e_start_a11y_buses() {
  local launcher=/usr/libexec/at-spi-bus-launcher i
  e2e_require dbus-daemon dbus-send pgrep
  [ -x "$launcher" ] || e2e_fail "$launcher is missing (Debian package at-spi2-core)"
  # Only what the test sets decides; the caller's desktop must not.
  unset PICKCHAR_ACCESSIBILITY GNOME_ACCESSIBILITY NO_AT_BRIDGE AT_SPI_BUS_ADDRESS DBUS_SESSION_BUS_ADDRESS
  export GSETTINGS_BACKEND=memory XDG_RUNTIME_DIR="$E2E_TMP/runtime"
  mkdir -p -m 700 "$XDG_RUNTIME_DIR"
  e2e_start_session_bus
  e2e_start_a11y_launcher
}

e2e_start_a11y_launcher() {
  local launcher=/usr/libexec/at-spi-bus-launcher i
  e2e_spawn launcher "$launcher" --launch-immediately
  local launcher_pid=$E2E_PID owned=""
  # Asked for before the launcher owns its name, the session bus would
  # start a second launcher on demand and ours would give up; wait for
  # the name without asking for it.
  for i in $(seq 100); do
    owned=$(timeout 5 dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
      org.freedesktop.DBus.NameHasOwner string:org.a11y.Bus 2>/dev/null | awk '/boolean/ {print $2}') || true
    [ "$owned" = true ] && break
    sleep 0.05
  done
  [ "$owned" = true ] || e2e_fail "the accessibility bus launcher did not take its name"
  E2E_A11Y_ADDRESS=""
  for i in $(seq 100); do
    E2E_A11Y_ADDRESS=$(e2e_a11y_call org.a11y.Bus.GetAddress 2>/dev/null | awk -F'"' '/string/ {print $2}') || true
    [ -n "$E2E_A11Y_ADDRESS" ] && break
    sleep 0.05
  done
  [ -n "$E2E_A11Y_ADDRESS" ] || e2e_fail "the accessibility bus launcher did not answer"
  # The accessibility bus is the launcher's child, stopped by its pid.
  E2E_A11Y_BUS_PID=""
  for i in $(seq 40); do
    E2E_A11Y_BUS_PID=$(pgrep -P "$launcher_pid" dbus-daemon | head -n 1) || true
    [ -n "$E2E_A11Y_BUS_PID" ] && break
    sleep 0.05
  done
  [ -n "$E2E_A11Y_BUS_PID" ] || e2e_fail "the accessibility bus did not start"
  E2E_PIDS+=("$E2E_A11Y_BUS_PID")
}

e2e_a11y_enable() {
  e2e_a11y_call org.freedesktop.DBus.Properties.Set string:org.a11y.Status string:IsEnabled variant:boolean:true \
    >/dev/null || e2e_fail "could not turn accessibility on"
}

e2e_start_orca() {
  local python=/usr/bin/python3 home="$E2E_TMP/orca-home"
  [ -x /usr/bin/orca ] || e2e_fail "/usr/bin/orca is missing (Debian package orca)"
  "$python" -c 'import pyatspi, orca.debug' 2>/dev/null ||
    e2e_fail "$python cannot import Orca's modules (Debian packages orca, python3-pyatspi)"
  e2e_a11y_call org.freedesktop.DBus.Properties.Set string:org.a11y.Status string:ScreenReaderEnabled \
    variant:boolean:true >/dev/null || e2e_fail "could not say a screen reader runs"
  mkdir -p "$home/data/orca" "$home/config" "$home/cache"
  # Speech off: with a speech server running Orca can hang inside speak.
  cat >"$home/data/orca/user-settings.conf" <<'EOF'
{"general": {"enableSpeech": false, "firstStart": false},
 "profiles": {"default": {"profile": ["Default", "default"], "enableSpeech": false,
                          "pronunciations": {}, "keybindings": {}}},
 "pronunciations": {}, "keybindings": {}}
EOF
  E2E_ORCA_LOG="$E2E_TMP/orca.debug"
  # Orca's own home, settings and caches, never the user's.
  e2e_spawn orca env HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" \
    XDG_CACHE_HOME="$home/cache" "$python" "$(dirname "${BASH_SOURCE[0]}")/orca_private.py" \
    --debug-file="$E2E_ORCA_LOG"
  E2E_ORCA_PID=$E2E_PID
  e2e_wait_line "$E2E_ORCA_LOG" 'ORCA: Starting registry' 30 >/dev/null || e2e_fail "Orca did not start"
}

e2e_stop_orca() {
  kill -TERM "$E2E_ORCA_PID" 2>/dev/null || true
  e2e_wait_exit "$E2E_ORCA_PID" 10 || kill -KILL "$E2E_ORCA_PID" 2>/dev/null || true
}

e2e_mark_helpers() {
  export "$1=$$"
  E2E_MARKS+=("$1=$$")
}

# The processes whose environment holds $1 (VAR=VALUE); the test's own
# shell never does, as it exported the variable after it started, nor does
# the grep that looks, which runs without it. Zombies do not count: an init
# that never reaps them keeps them for good.
e2e_marked() {
  local f pid stat state rest
  while IFS= read -r f; do
    pid=${f#/proc/}
    pid=${pid%/environ}
    [ "$pid" = $$ ] && continue
    stat=$(cat "/proc/$pid/stat" 2>/dev/null) || continue
    read -r state rest <<<"${stat##*) }"
    [ "$state" != Z ] && echo "$pid"
  done < <(env -u "${1%%=*}" grep -lzxF -- "$1" /proc/[0-9]*/environ 2>/dev/null)
  return 0
}

e2e_marked_pids() {
  e2e_marked "$1=$$"
}

e2e_stop_marked() {
  local pids=() i
  mapfile -t pids < <(e2e_marked "$1")
  [ ${#pids[@]} -eq 0 ] && return 0
  kill -TERM "${pids[@]}" 2>/dev/null || true
  for i in $(seq 40); do
    [ -z "$(e2e_marked "$1")" ] && return 0
    sleep 0.05
  done
  kill -KILL "${pids[@]}" 2>/dev/null || true
}

e2e_ibus_setup() {
  e2e_require ibus-daemon ibus xprop setsid
  e2e_start_session_bus
  export GSETTINGS_BACKEND=keyfile XDG_CONFIG_HOME="$E2E_TMP/config" XDG_CACHE_HOME="$E2E_TMP/cache"
  mkdir -p "$XDG_CONFIG_HOME/glib-2.0/settings"
  # Anthy starts in Latin input; 0 is hiragana.
  printf '[org/freedesktop/ibus/engine/anthy/common]\ninput-mode=0\n' >"$XDG_CONFIG_HOME/glib-2.0/settings/keyfile"
}

# The engine is a Python program: a python3 earlier in PATH without the gi
# module would make it fail without a word, so ibus runs with the system's.
E2E_IBUS_PATH=/usr/sbin:/usr/bin:/sbin:/bin

e2e_start_ibus() {
  local name=$1 i
  # The daemon leads a process group of its own, which its helpers (the
  # XIM server, the configuration, the engine) share.
  PATH=$E2E_IBUS_PATH setsid ibus-daemon --xim --panel=disable --config=/usr/libexec/ibus-memconf \
    >"$E2E_TMP/$name.out" 2>"$E2E_TMP/$name.err" </dev/null &
  E2E_IBUS_PID=$!
  e2e_own_group "$E2E_IBUS_PID"
  for i in $(seq 200); do
    [ "$(PATH=$E2E_IBUS_PATH timeout 5 ibus engine 2>/dev/null)" = anthy ] && return 0
    if timeout 5 xprop -root XIM_SERVERS 2>/dev/null | grep -q '@server=ibus'; then
      PATH=$E2E_IBUS_PATH timeout 5 ibus engine anthy >/dev/null 2>&1 || true
    fi
    sleep 0.05
  done
  e2e_fail "ibus with the anthy engine did not come up ($name)"
}

e2e_ibus_x11_pid() {
  local i pid
  for i in $(seq 100); do
    pid=$(pgrep -g "$E2E_IBUS_PID" -x ibus-x11 | head -n 1) || true
    [ -n "$pid" ] && { printf '%s\n' "$pid"; return 0; }
    sleep 0.05
  done
  e2e_fail "the XIM server of ibus (group $E2E_IBUS_PID) is not running"
}

E2E_AWAIT_POS=0
e2e_await() {
  local regex=$1 what=${2:-$1} seconds=${3:-8} i n
  for i in $(seq $((seconds * 20))); do
    n=$(awk -v from="$E2E_AWAIT_POS" -v re="$regex" 'NR > from && $0 ~ re { print NR; exit }' "$E2E_AWAIT_FILE")
    if [ -n "$n" ]; then
      E2E_AWAIT_POS=$n
      return 0
    fi
    kill -0 "$E2E_AWAIT_PID" 2>/dev/null || e2e_fail "the program ended while waiting for: $what"
    sleep 0.05
  done
  echo "--- the program's lines after the last step:" >&2
  tail -n +"$((E2E_AWAIT_POS + 1))" "$E2E_AWAIT_FILE" >&2
  e2e_fail "no '$what' within $seconds s"
}
