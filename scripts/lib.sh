# Shared by the project's commands: installing what the project needs and
# generating the locales the tests run under. Sourced, never run.

PICKCHAR_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# Debian packages the build, the tests and the demo need.
PICKCHAR_PACKAGES=(
  build-essential cmake pkg-config
  libcairo2-dev libpango1.0-dev libfontconfig-dev libx11-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev
  xvfb xdotool xclip x11-utils x11-apps x11-xserver-utils imagemagick
  fonts-dejavu-core fonts-ipafont-gothic
  locales valgrind
  libglib2.0-dev libatk1.0-dev libatk-bridge2.0-dev libatspi2.0-dev libdbus-1-dev
  at-spi2-core dbus-daemon dbus-bin python3-pyatspi procps orca
  ibus ibus-anthy python3-gi dbus-x11
  libwayland-dev libwayland-bin wayland-protocols libxkbcommon-dev
  libdecor-0-dev libdecor-0-plugin-1-cairo libcanberra-dev sound-theme-freedesktop
  sway mutter grim libgtk-3-dev wl-clipboard
)

die() { printf '%s\n' "$*" >&2; exit 1; }

# Installs the packages that are missing: as root directly, else through
# sudo without a password prompt; says what to run when neither works.
pickchar_install_packages() {
  local missing=() p
  for p in "${PICKCHAR_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local run=()
  if [ "$(id -u)" -eq 0 ]; then
    run=()
  elif command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
    run=(sudo -n)
  else
    die "These Debian packages are missing: ${missing[*]}
Install them as root, then run this command again:
  apt-get install -y --no-install-recommends ${missing[*]}"
  fi
  echo "Installing: ${missing[*]}"
  "${run[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq >/dev/null ||
    die "apt-get update failed; check the network or the package sources."
  "${run[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
    -o DPkg::Lock::Timeout=300 "${missing[@]}" >/dev/null ||
    die "apt-get install failed for: ${missing[*]}"
}

# Generates the locale LANG_TERRITORY.UTF-8 (ja_JP, en_US, de_DE) into
# build/locales unless it is there, so no system-wide change is needed;
# programs run with LOCPATH pointing there.
pickchar_make_locale() {
  local dir="$PICKCHAR_ROOT/build/locales" l=$1
  mkdir -p "$dir"
  [ -d "$dir/$l.UTF-8" ] && return 0
  localedef -i "$l" -f UTF-8 "$dir/$l.UTF-8" 2>/dev/null ||
    [ -d "$dir/$l.UTF-8" ] || die "localedef could not build $l.UTF-8"
}

# Sets PICKCHAR_LANG_ENV to the arguments of env that run a program under
# the locale $1 (ja_JP.UTF-8) chosen by LANG alone: an LC_* or LANGUAGE of
# the caller would win over it.
pickchar_lang_env() {
  PICKCHAR_LANG_ENV=(-u LC_ALL -u LC_MESSAGES -u LC_TIME -u LC_CTYPE -u LANGUAGE "LANG=$1")
}

# The locales the tests use, in build/locales.
pickchar_make_locales() {
  local l
  for l in ja_JP en_US de_DE tr_TR; do pickchar_make_locale "$l"; done
  export PICKCHAR_LOCPATH="$PICKCHAR_ROOT/build/locales"
}

# Configures and builds one CMake preset (only the given targets, when
# any). The build's output goes to build/<preset>.log and is shown only when
# the build fails.
pickchar_build() {
  local preset=$1
  shift
  local log="$PICKCHAR_ROOT/build/$preset.log" targets=()
  [ $# -gt 0 ] && targets=(--target "$@")
  mkdir -p "$PICKCHAR_ROOT/build"
  if ! cmake --preset "$preset" -S "$PICKCHAR_ROOT" >"$log" 2>&1; then
    cat "$log" >&2
    die "cmake configure failed for preset $preset (log: $log)"
  fi
  if ! cmake --build --preset "$preset" -j "$(nproc)" "${targets[@]}" >>"$log" 2>&1; then
    tail -n 60 "$log" >&2
    die "build failed for preset $preset (whole log: $log)"
  fi
}
