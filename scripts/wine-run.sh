#!/usr/bin/env bash
# Runs a Windows program of the cross build under Wine: wine-run.sh PREFIX
# PROGRAM [ARGS...]. The Wine prefix PREFIX is created on first use, with
# the Chinese UI fonts mapped onto the machine's CJK font; Wine stays silent
# and never offers its Mono or Gecko installers. Windows go to the X server
# LANQILU_WINE_DISPLAY names (the Windows stage's own), else nowhere. The
# program's exit status is passed on.
set -euo pipefail
prefix=$1; shift

export WINEPREFIX=$prefix
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree=;mshtml="
unset WAYLAND_DISPLAY
if [ -n "${LANQILU_WINE_DISPLAY:-}" ]; then
  export DISPLAY=$LANQILU_WINE_DISPLAY
else
  unset DISPLAY
fi

wine=wine
[ -x /usr/lib/wine/wine64 ] && wine=/usr/lib/wine/wine64
# Debian's Wine loader sits at a fixed address just below 2 GB and has no
# preloader to hold Windows' fixed pages ahead of it, while the kernel puts
# its heap anywhere in the gigabyte above. Now and then the heap lands on the
# shared user data page (0x7ffe0000) and the start ends at once with code 1
# ("failed to map the shared user data", which WINEDEBUG=-all hides), before
# any of the program has run. Without address randomisation the heap follows
# the loader and stays clear; where the kernel refuses that, Wine runs as is.
if setarch -R true 2>/dev/null; then
  wine_at=(setarch -R "$wine")
else
  wine_at=("$wine")
fi

ready=$prefix/.lanqilu-ready
if [ ! -f "$ready" ]; then
  mkdir -p "$(dirname "$prefix")"
  # Two tests starting at once must not both build the prefix.
  exec 9>"$prefix.lock"
  flock 9
  if [ ! -f "$ready" ]; then
    "${wine_at[@]}" wineboot --init >/dev/null 2>&1
    # regedit reads a version 5 file as UTF-16 with its byte-order mark.
    fonts=$prefix.fonts.reg
    { printf '\xff\xfe'; iconv -f UTF-8 -t UTF-16LE "$(dirname "$0")/wine-fonts.reg"; } >"$fonts"
    "${wine_at[@]}" regedit /S "$fonts" >/dev/null 2>&1
    rm -f "$fonts"
    touch "$ready"
  fi
  flock -u 9
  exec 9>&-
fi
exec "${wine_at[@]}" "$@"
