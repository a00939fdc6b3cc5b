#!/usr/bin/env bash
# Runs a Windows program of the cross build under Wine: wine-run.sh PREFIX
# PROGRAM [ARGS...]. The Wine prefix PREFIX is created on first use; Wine
# stays silent, needs no display and never offers its Mono or Gecko
# installers. The program's exit status is passed on.
set -euo pipefail
prefix=$1; shift

export WINEPREFIX=$prefix
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree=;mshtml="
unset DISPLAY WAYLAND_DISPLAY

wine=wine
[ -x /usr/lib/wine/wine64 ] && wine=/usr/lib/wine/wine64

ready=$prefix/.lanqilu-ready
if [ ! -f "$ready" ]; then
  mkdir -p "$(dirname "$prefix")"
  # Two tests starting at once must not both build the prefix.
  exec 9>"$prefix.lock"
  flock 9
  if [ ! -f "$ready" ]; then
    "$wine" wineboot --init >/dev/null 2>&1
    touch "$ready"
  fi
  flock -u 9
  exec 9>&-
fi
exec "$wine" "$@"
