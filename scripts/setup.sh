# Shared set-up of ./run and ./test: install the missing system packages,
# then configure and build. Sourced, not run.

# What building and starting the Linux program needs (./run)...
LANQILU_RUN_PACKAGES=(
  g++ cmake ninja-build pkg-config
  qt6-base-dev libcurl4-openssl-dev libxcb1-dev libxcb-xtest0-dev
  ca-certificates qt6-translations-l10n fonts-noto-cjk
)
# ...and what the tests, the other builds and the packages' checks add (./test).
LANQILU_TEST_PACKAGES=(
  libgtest-dev libbenchmark-dev
  openssl
  xvfb xauth xclip xdotool x11-utils imagemagick
  dbus-daemon at-spi2-core gir1.2-atspi-2.0 python3-gi
  fonts-wqy-microhei
  g++-mingw-w64-x86-64-posix googletest wine wine64
  dpkg-dev file desktop-file-utils appstream lintian
  clang-16 libfuzzer-16-dev libclang-rt-16-dev
)

# ensure_packages [PACKAGE...]: installs those of the packages (by default
# both lists) that are missing.
ensure_packages() {
  local missing=() p wanted=("$@")
  [ ${#wanted[@]} -eq 0 ] && wanted=("${LANQILU_RUN_PACKAGES[@]}" "${LANQILU_TEST_PACKAGES[@]}")
  for p in "${wanted[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$p")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0

  echo "Installing missing system packages: ${missing[*]}"
  local sudo=()
  if [ "$(id -u)" -ne 0 ]; then
    if command -v sudo >/dev/null 2>&1; then
      sudo=(sudo)
    else
      echo "error: these packages are missing and this user is not root and has no sudo:" >&2
      echo "       ${missing[*]}" >&2
      echo "       Install them with apt-get as root, then run this again." >&2
      exit 1
    fi
  fi
  export DEBIAN_FRONTEND=noninteractive
  if ! "${sudo[@]}" apt-get update -qq || \
     ! "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"; then
    echo "error: could not install: ${missing[*]}" >&2
    exit 1
  fi
}

# with_wineserver WINEPREFIX COMMAND...: runs the command while a persistent
# wineserver keeps the prefix's Wine processes cheap to start (tens of
# milliseconds instead of most of a second), then ends that server.
with_wineserver() {
  local prefix=$1; shift
  mkdir -p "$prefix"
  # A fresh prefix is made by the first Wine program; the server needs it.
  "$PWD/scripts/wine-run.sh" "$prefix" cmd /c exit 0 >/dev/null 2>&1 || true
  # The server that made it must be gone before a persistent one can start;
  # without one the tests still run, only slower.
  WINEPREFIX=$prefix wineserver -w || true
  WINEPREFIX=$prefix wineserver -p || echo "note: no persistent wineserver; Wine programs start slower" >&2
  # Wine's own background processes start with the first program and live as
  # long as the server: started here, they hold no test's output open.
  "$PWD/scripts/wine-run.sh" "$prefix" cmd /c exit 0 </dev/null >/dev/null 2>&1 || true
  local status=0
  "$@" || status=$?
  WINEPREFIX=$prefix wineserver -k 2>/dev/null || true
  return $status
}

# with_wine_desktop PREFIX DRIVER_EXE COMMAND...: runs COMMAND while the
# driver's hidden window keeps Wine's desktop process alive. That process
# leaves once the last program's windows are gone, and a program started in
# that moment never gets its windows shown; Windows has no such gap.
with_wine_desktop() {
  local prefix=$1 driver=$2; shift 2
  "$PWD/scripts/wine-run.sh" "$prefix" "$driver" hold - </dev/null >/dev/null 2>&1 &
  local holder=$! status=0
  "$@" || status=$?
  kill "$holder" 2>/dev/null || true
  wait "$holder" 2>/dev/null || true
  return $status
}

# build_tree DIR [cmake options...]: configure once (again when one of our
# own LANQILU_ options given differs from the tree's: ./run makes a tree
# without tests, ./test wants them), then build incrementally.
# LANQILU_TARGET, when set, names the one target to build.
build_tree() {
  local dir=$1; shift
  local option configure=0
  [ -f "$dir/build.ninja" ] || configure=1
  for option in "$@"; do
    case $option in
      -DLANQILU_*=*)
        local name=${option#-D} value=${option#*=}
        name=${name%%=*}; name=${name%%:*}
        grep -q "^$name:[A-Z]*=$value\$" "$dir/CMakeCache.txt" 2>/dev/null || configure=1
        ;;
    esac
  done
  if [ $configure -eq 1 ]; then
    cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
  fi
  cmake --build "$dir" -j "$(nproc)" ${LANQILU_TARGET:+--target "$LANQILU_TARGET"}
}

# The fuzz targets' own tree: clang with libFuzzer and the sanitizers.
build_fuzz_tree() {
  if [ ! -f build-fuzz/build.ninja ]; then
    CC=clang-16 CXX=clang++-16 cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DLANQILU_FUZZ=ON >/dev/null
  fi
  cmake --build build-fuzz -j "$(nproc)"
}
