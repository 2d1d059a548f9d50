#!/bin/bash
# Runs a Windows test executable under wine64 (CTest's cross-compiling
# emulator). One Wine prefix per build tree, made on first use; it is kept
# between runs so that only the first test pays for wineboot.
set -e
exe="$1"; shift
prefix_root="${TAVIX_WINE_ROOT:-/tmp/tavix-wine-$(id -u)}"
export WINEPREFIX="${TAVIX_WINEPREFIX:-$prefix_root/prefix}"
export HOME="$prefix_root/home"
export WINELOADER=/usr/lib/wine/wine64 WINEDEBUG=-all WINEARCH=win64
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
unset XDG_DATA_HOME XDG_CONFIG_HOME DISPLAY
mkdir -p "$HOME"
if [ ! -f "$WINEPREFIX/.tavix-ready" ]; then
  exec 9>"$prefix_root.lock"
  flock 9
  if [ ! -f "$WINEPREFIX/.tavix-ready" ]; then
    rm -rf "$WINEPREFIX"
    /usr/lib/wine/wine64 wineboot -i >/dev/null 2>&1 || true
    /usr/lib/wine/wine64 reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1 || true
    touch "$WINEPREFIX/.tavix-ready"
  fi
  flock -u 9
fi
exec /usr/lib/wine/wine64 "$exe" "$@"
