# Helpers of the Wayland end-to-end tests: a private headless compositor,
# sway or mutter, with a keyboard and a pointer driven by the test, and the
# compositor's view of windows. Each compositor's own way hides behind one
# name. Sourced after lib.sh (whose e2e_init, cleanup and waits it uses),
# never run. Everything started is stopped by pid when the script ends.
#
#   e2e_wl_start_sway [SCALE [no-input]]
#                                  a headless sway with one output, HEADLESS-1, of
#                                  1024x768 device pixels at SCALE (1), floating
#                                  windows without borders, and the input helper
#                                  (not with no-input); exports XDG_RUNTIME_DIR,
#                                  WAYLAND_DISPLAY, SWAYSOCK
#   e2e_wl_start_mutter            a headless mutter with a 1024x768 monitor, on a
#                                  private session bus, and the input helper;
#                                  exports XDG_RUNTIME_DIR, WAYLAND_DISPLAY,
#                                  DBUS_SESSION_BUS_ADDRESS
#       Both set E2E_WL_COMPOSITOR (sway or mutter), E2E_WL_COMPOSITOR_PID and
#       E2E_WL_LAYOUT ("WIDTH HEIGHT" in logical pixels: 512 384 at scale 2).
#       One compositor at a time: the functions below drive the last one.
#   e2e_wl_input COMMAND...        commands of the input helper's language
#                                  (virtual_input.h), one an argument; waits until
#                                  the compositor has them, fails on an error
#       A program the test runs may send commands too, while the shell waits
#       for it: it writes them to the FIFO $E2E_WL_INPUT and reads each answer
#       as a new line of $E2E_WL_ANSWERS (orca_session.py does).
#   e2e_wl_key COMBO...            presses and releases each COMBO: Return,
#                                  shift+Tab, ctrl+a, alt+c (as xdotool key)
#   e2e_wl_keydown KEY             holds KEY (shift, ctrl, alt, space, a ...)
#   e2e_wl_keyup KEY               releases it: keydown shift, key space, keyup shift
#                                  gives Space released while Shift is held
#   e2e_wl_type TEXT               types TEXT, pressing Shift where a character needs it
#   e2e_wl_window_rect TITLE       prints "X Y WIDTH HEIGHT" of the first window whose
#                                  title matches the regex TITLE (logical pixels)
#   e2e_wl_wait_window TITLE [S]   waits until such a window is shown; prints its rect
#   e2e_wl_wait_no_window TITLE [S]  waits until none is
#   e2e_wl_place_window TITLE      puts the window's top left corner at the layout's
#                                  origin (on mutter: the focused window's)
#   e2e_wl_move TITLE X Y          the pointer to X, Y of the window, logical pixels
#   e2e_wl_click TITLE X Y [BUTTON]         a click there (left, middle, right)
#   e2e_wl_double_click TITLE X Y [BUTTON]  two clicks there, at once
#   e2e_wl_park_pointer            the pointer to the layout's bottom right corner,
#                                  off the windows: sway draws it into captures
#   e2e_wl_capture X Y W H FILE    a PNG of what the compositor shows in that part
#                                  of the layout, in device pixels (W x scale)
#   e2e_wl_capture_window TITLE FILE   the same of a window
#   e2e_wl_close_window TITLE      the compositor's close request, as a close button
#                                  (on mutter: to the focused window)
#   e2e_wl_kill_compositor [SIGNAL]  kills the compositor (KILL) and waits until it
#                                  is gone; its clients lose their connection
#
# sway refuses to run as root: under root it runs as the unprivileged user
# 65534 in a runtime folder that user owns, whose sockets root's clients
# still reach. mutter lists no windows to anyone (only gnome-shell adds
# that) and captures only into PipeWire screen-cast streams, so on mutter
# the window functions fail saying so, and positions relative to a window
# need e2e_wl_place_window first; tests see there what the program reports.

E2E_WL_COMPOSITOR=""
E2E_WL_COMPOSITOR_PID=""
E2E_WL_LAYOUT=""
E2E_WL_INPUT_FD=""
E2E_WL_INPUT=""
E2E_WL_ANSWERS=""
E2E_WL_PLACED=""
E2E_WL_STARTS=0

# The input helper: started with a FIFO as its standard input, which this
# shell holds open for writing until it ends; it answers each command with
# one line of $E2E_TMP/input.out, after its first line, "ready".
e2e_wl_start_input() {
  local fifo="$E2E_TMP/input.fifo" fd
  # The helper of a compositor started before reads its end of input.
  [ -z "$E2E_WL_INPUT_FD" ] || exec {E2E_WL_INPUT_FD}>&-
  rm -f "$fifo"
  mkfifo "$fifo"
  "$@" <"$fifo" >"$E2E_TMP/input.out" 2>"$E2E_TMP/input.err" &
  E2E_PIDS+=("$!")
  exec {fd}>"$fifo"
  E2E_WL_INPUT_FD=$fd
  E2E_WL_INPUT=$fifo
  E2E_WL_ANSWERS=$E2E_TMP/input.out
  e2e_wait_line "$E2E_TMP/input.out" '^ready$' 5 >/dev/null ||
    e2e_fail "the input helper did not start: $(cat "$E2E_TMP/input.err")"
}

e2e_wl_input() {
  [ -n "$E2E_WL_INPUT_FD" ] || e2e_fail "no compositor was started (e2e_wl_start_sway or e2e_wl_start_mutter)"
  local before answers
  before=$(wc -l <"$E2E_WL_ANSWERS")
  # In a subshell, so that a helper gone with its compositor fails the
  # write there instead of killing this shell with SIGPIPE.
  (printf '%s\n' "$@" >&"$E2E_WL_INPUT_FD") 2>/dev/null || e2e_fail "the input helper is gone (did the compositor end?)"
  e2e_wait_lines "$E2E_WL_ANSWERS" $((before + $#)) 5 ||
    e2e_fail "the input helper did not answer: $*"
  answers=$(sed -n "$((before + 1)),\$p" "$E2E_WL_ANSWERS")
  if [ "$(printf '%s\n' "$answers" | grep -c -v -x ok)" -ne 0 ]; then
    e2e_fail "the input helper refused '$*': $(printf '%s\n' "$answers" | grep -v -x ok | head -n 1)"
  fi
}

# Fails naming the missing tools and the Debian packages that have them.
e2e_wl_require() {
  local missing
  missing=$(e2e_missing_tools "$@")
  [ -z "$missing" ] ||
    e2e_fail "missing tools: $(echo $missing) (Debian packages sway, grim, mutter, dbus-bin, python3, util-linux; scripts/test installs them)"
}

e2e_wl_key() {
  local combo commands=()
  for combo in "$@"; do commands+=("key $combo"); done
  e2e_wl_input "${commands[@]}"
}

e2e_wl_keydown() { e2e_wl_input "keydown $1"; }
e2e_wl_keyup() { e2e_wl_input "keyup $1"; }
e2e_wl_type() { e2e_wl_input "type $1"; }

# Records process $2 as the compositor $1, stopped at the end; out of the
# job table, so that killing it is not reported as a job's end.
e2e_wl_own_compositor() {
  E2E_WL_COMPOSITOR=$1
  E2E_WL_COMPOSITOR_PID=$2
  disown "$2"
  E2E_PIDS+=("$2")
}

e2e_wl_start_sway() {
  local scale=${1:-1} input=${2:-input} dir runtime i outputs="" as=() helper
  e2e_wl_require sway swaymsg python3
  # A folder and logs of its own for each compositor a test starts.
  E2E_WL_STARTS=$((E2E_WL_STARTS + 1))
  dir=$E2E_TMP/sway-$E2E_WL_STARTS
  mkdir -m 700 "$dir"
  runtime=$dir/runtime
  mkdir -m 700 "$runtime"
  cat >"$dir/config" <<EOF
xwayland disable
output HEADLESS-1 resolution 1024x768 position 0 0 scale $scale
default_border none
default_floating_border none
for_window [title=".*"] floating enable
EOF
  if [ "$(id -u)" -eq 0 ]; then
    # The unprivileged user must reach its folder: the work directory is
    # opened for passing through, not for listing.
    e2e_wl_require setpriv
    chmod 711 "$E2E_TMP"
    chown -R 65534:65534 "$dir"
    as=(setpriv --reuid=65534 --regid=65534 --clear-groups)
    "${as[@]}" test -r "$dir/config" ||
      e2e_fail "the user 65534 cannot reach $dir (does TMPDIR lie inside a private folder?)"
  fi
  # Nothing of the caller's desktop (its WAYLAND_DISPLAY, DISPLAY or
  # runtime folder) reaches sway.
  env -i PATH=/usr/bin:/bin HOME="$runtime" XDG_RUNTIME_DIR="$runtime" \
    WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
    "${as[@]}" sway -c "$dir/config" >"$dir.out" 2>"$dir.err" </dev/null &
  e2e_wl_own_compositor sway $!
  # Ready once its IPC answers with the output configured.
  for i in $(seq 200); do
    kill -0 "$E2E_WL_COMPOSITOR_PID" 2>/dev/null || e2e_fail "sway did not start"
    SWAYSOCK=$(find "$runtime" -maxdepth 1 -name 'sway-ipc.*.sock' -print -quit)
    if [ -n "$SWAYSOCK" ]; then
      outputs=$(timeout 5 swaymsg -s "$SWAYSOCK" -r -t get_outputs 2>/dev/null |
        python3 -c 'import json, sys
for o in json.load(sys.stdin):
    if o["name"] == "HEADLESS-1" and o["active"]:
        print(o["rect"]["width"], o["rect"]["height"])' 2>/dev/null) || true
      [ -n "$outputs" ] && break
    fi
    sleep 0.025
  done
  [ -n "$outputs" ] || e2e_fail "sway did not report its output within 5 s"
  WAYLAND_DISPLAY=$(find "$runtime" -maxdepth 1 -name 'wayland-*' ! -name '*.lock' -printf '%f\n' -quit)
  [ -n "$WAYLAND_DISPLAY" ] || e2e_fail "sway made no Wayland socket in $runtime"
  export XDG_RUNTIME_DIR="$runtime" WAYLAND_DISPLAY SWAYSOCK
  E2E_WL_LAYOUT=$outputs
  [ "$input" = no-input ] && return 0
  helper=$(e2e_bin wlr_virtual_input) || exit 1
  e2e_wl_start_input "$helper" $E2E_WL_LAYOUT
}

e2e_wl_start_mutter() {
  local dir i owned="" helper
  e2e_wl_require mutter dbus-send
  E2E_WL_STARTS=$((E2E_WL_STARTS + 1))
  dir=$E2E_TMP/mutter-$E2E_WL_STARTS
  mkdir -p -m 700 "$dir/runtime" "$dir/config/glib-2.0/settings"
  # The bindings the helpers press: the close request, and the corner that
  # gives windows a known place.
  cat >"$dir/config/glib-2.0/settings/keyfile" <<'EOF'
[org/gnome/desktop/wm/keybindings]
close=['<Alt>F4']
move-to-corner-nw=['<Super>F9']
EOF
  # The bus takes the runtime folder for services it starts.
  export XDG_RUNTIME_DIR="$dir/runtime"
  e2e_start_session_bus
  env -u DISPLAY -u WAYLAND_DISPLAY HOME="$dir" XDG_RUNTIME_DIR="$dir/runtime" XDG_CONFIG_HOME="$dir/config" \
    XDG_DATA_HOME="$dir/data" XDG_CACHE_HOME="$dir/cache" GSETTINGS_BACKEND=keyfile \
    mutter --headless --wayland --no-x11 --virtual-monitor 1024x768 --wayland-display=wayland-e2e \
    >"$dir.out" 2>"$dir.err" </dev/null &
  e2e_wl_own_compositor mutter $!
  for i in $(seq 200); do
    kill -0 "$E2E_WL_COMPOSITOR_PID" 2>/dev/null || e2e_fail "mutter did not start"
    owned=$(timeout 5 dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
      org.freedesktop.DBus.NameHasOwner string:org.gnome.Mutter.RemoteDesktop 2>/dev/null | awk '/boolean/ {print $2}') || true
    [ "$owned" = true ] && [ -S "$dir/runtime/wayland-e2e" ] && break
    sleep 0.025
  done
  [ "$owned" = true ] || e2e_fail "mutter did not offer org.gnome.Mutter.RemoteDesktop within 5 s"
  export XDG_RUNTIME_DIR="$dir/runtime" WAYLAND_DISPLAY=wayland-e2e
  E2E_WL_LAYOUT="1024 768"
  helper=$(e2e_bin mutter_remote_input) || exit 1
  e2e_wl_start_input "$helper"
}

e2e_wl_cannot_on_mutter() {
  [ "$E2E_WL_COMPOSITOR" = mutter ] || return 0
  e2e_fail "mutter cannot $1"
}

# The views of sway's tree whose title matches $1, as "X Y WIDTH HEIGHT",
# shown ones only.
e2e_wl_sway_windows() {
  timeout 5 swaymsg -r -t get_tree 2>/dev/null | python3 -c 'import json, re, sys
pattern = re.compile(sys.argv[1])
def walk(node):
    if node.get("type") in ("con", "floating_con") and node.get("pid") and node.get("visible"):
        if pattern.search(node.get("name") or ""):
            r = node["rect"]
            print(r["x"], r["y"], r["width"], r["height"])
    for child in node.get("nodes", []) + node.get("floating_nodes", []):
        walk(child)
walk(json.load(sys.stdin))' "$1"
}

e2e_wl_window_rect() {
  e2e_wl_cannot_on_mutter "tell a window's rectangle: it lists no windows"
  local rect
  rect=$(e2e_wl_sway_windows "$1" | head -n 1)
  [ -n "$rect" ] || e2e_fail "no window titled '$1' is shown"
  printf '%s\n' "$rect"
}

e2e_wl_wait_window() {
  e2e_wl_cannot_on_mutter "wait for a window: it lists no windows (wait for the program's own report)"
  local seconds=${2:-5} i rect
  for i in $(seq $((seconds * 20))); do
    rect=$(e2e_wl_sway_windows "$1" | head -n 1)
    [ -n "$rect" ] && { printf '%s\n' "$rect"; return 0; }
    sleep 0.05
  done
  return 1
}

e2e_wl_wait_no_window() {
  e2e_wl_cannot_on_mutter "wait for a window to go: it lists no windows (wait for the program's end)"
  local seconds=${2:-5} i
  for i in $(seq $((seconds * 20))); do
    [ -z "$(e2e_wl_sway_windows "$1")" ] && return 0
    sleep 0.05
  done
  return 1
}

e2e_wl_place_window() {
  local i
  if [ "$E2E_WL_COMPOSITOR" = mutter ]; then
    # The binding moves the focused window, a new window has the focus,
    # and nothing tells when the move is done: mutter shows it at its next
    # frames.
    e2e_wl_key super+F9
    sleep 0.25
  else
    timeout 5 swaymsg "[title=\"$1\"] move position 0 0" >/dev/null || e2e_fail "sway could not move the window '$1'"
    for i in $(seq 101); do
      [ "$(e2e_wl_sway_windows "$1" | head -n 1 | cut -d ' ' -f 1-2)" = "0 0" ] && break
      [ "$i" -le 100 ] || e2e_fail "the window '$1' did not move to 0, 0"
      sleep 0.05
    done
  fi
  E2E_WL_PLACED=$1
}

# The layout's position of X, Y in the window titled $1, as "move X Y".
e2e_wl_move_command() {
  local rect="0 0" wx wy rest
  if [ "$E2E_WL_COMPOSITOR" = mutter ]; then
    [ "$E2E_WL_PLACED" = "$1" ] || e2e_fail "mutter cannot tell where '$1' is: run e2e_wl_place_window first"
  else
    rect=$(e2e_wl_window_rect "$1") || exit 1
  fi
  read -r wx wy rest <<<"$rect"
  printf 'move %d %d\n' $((wx + $2)) $((wy + $3))
}

e2e_wl_move() {
  local move
  move=$(e2e_wl_move_command "$1" "$2" "$3") || exit 1
  e2e_wl_input "$move"
}

e2e_wl_click() {
  local move
  move=$(e2e_wl_move_command "$1" "$2" "$3") || exit 1
  e2e_wl_input "$move" "click ${4:-left}"
}

# Both clicks go in one write, so the time between them is the helper's.
e2e_wl_double_click() {
  local move
  move=$(e2e_wl_move_command "$1" "$2" "$3") || exit 1
  e2e_wl_input "$move" "click ${4:-left}" "click ${4:-left}"
}

e2e_wl_park_pointer() {
  local width height
  read -r width height <<<"$E2E_WL_LAYOUT"
  e2e_wl_input "move $((width - 1)) $((height - 1))"
}

e2e_wl_capture() {
  e2e_wl_cannot_on_mutter "capture the screen here: it captures only into PipeWire screen-cast streams"
  e2e_wl_require grim
  timeout 10 grim -g "$1,$2 ${3}x$4" "$5" 2>"$E2E_TMP/grim.err" ||
    e2e_fail "grim could not capture $3x$4 at $1,$2: $(cat "$E2E_TMP/grim.err")"
}

e2e_wl_capture_window() {
  local rect x y width height
  rect=$(e2e_wl_window_rect "$1") || exit 1
  read -r x y width height <<<"$rect"
  e2e_wl_capture "$x" "$y" "$width" "$height" "$2"
}

e2e_wl_close_window() {
  if [ "$E2E_WL_COMPOSITOR" = mutter ]; then
    e2e_wl_key alt+F4
  else
    timeout 5 swaymsg "[title=\"$1\"] kill" >/dev/null || e2e_fail "sway found no window titled '$1' to close"
  fi
}

e2e_wl_kill_compositor() {
  [ -n "$E2E_WL_COMPOSITOR_PID" ] || e2e_fail "no compositor was started"
  local i
  kill "-${1:-KILL}" "$E2E_WL_COMPOSITOR_PID" 2>/dev/null || true
  for i in $(seq 100); do
    kill -0 "$E2E_WL_COMPOSITOR_PID" 2>/dev/null || break
    sleep 0.05
  done
  ! kill -0 "$E2E_WL_COMPOSITOR_PID" 2>/dev/null || e2e_fail "$E2E_WL_COMPOSITOR did not end"
}
