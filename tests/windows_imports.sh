#!/usr/bin/env bash
# Fails when a Windows executable imports a DLL that does not come with
# Windows itself: the program must run from its folder with nothing beside it.
set -uo pipefail
allowed='^(kernel32|user32|gdi32|comctl32|comdlg32|shell32|shlwapi|ole32|oleaut32|advapi32|winhttp|wininet|ws2_32|crypt32|secur32|bcrypt|uxtheme|dwmapi|imm32|version|winmm|msvcrt|ucrtbase|api-ms-win-[a-z0-9-]+)\.dll$'
status=0
for exe in "$@"; do
  dlls=$(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr 'A-Z' 'a-z')
  if [ -z "$dlls" ]; then
    echo "$exe: no import table found" >&2
    status=1
    continue
  fi
  while read -r dll; do
    if ! [[ $dll =~ $allowed ]]; then
      echo "$exe imports $dll, which Windows does not ship" >&2
      status=1
    fi
  done <<<"$dlls"
  echo "$(basename "$exe"): $(echo $dlls)"
done
exit $status
