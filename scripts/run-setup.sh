#!/bin/bash
# Builds the win64 installer when needed and starts Setup.exe on the demo
# Tavix.zip under wine64: on your display when DISPLAY is set, otherwise on a
# hidden Xvfb display, where a screenshot of the main window is saved and its
# path printed.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=${TAVIX_BUILD_DIR:-$root/build/win64}
if [ ! -f "$build/app/Setup.exe" ] || [ ! -f "$build/app/Tavix.zip" ]; then
  cmake --preset win64 -B "$build" >/dev/null
  cmake --build "$build" -j "$(nproc)" --target Setup demo_archive
fi
source scripts/wine-gui-env.sh

work=${TAVIX_RUN_DIR:-/tmp/tavix-run-setup-$(id -u)}
make_base_prefix "$work/base"
italian_locale "$work/locale"
export WINEPREFIX=$work/base/prefix HOME=$work/base/home
dist=$WINEPREFIX/drive_c/Tavix-Dist
mkdir -p "$dist"
cp "$build/app/Setup.exe" "$build/app/Tavix.zip" "$dist/"

if [ -n "${DISPLAY:-}" ]; then
  exec $WINE 'C:\Tavix-Dist\Setup.exe'
fi

trap wine_gui_cleanup EXIT
start_xvfb
$WINE 'C:\Tavix-Dist\Setup.exe' &
pid=$!
shot=$work/setup-main-window.png
if wait_window "$pid" '^Installa Tavix 1.33.0 FR$' 60 >/dev/null; then
  sleep 1
  import -window root "$shot"
  echo "Screenshot of the installer: $shot"
else
  echo "The installer window did not appear" >&2
  exit 1
fi
kill "$pid" 2>/dev/null || true
