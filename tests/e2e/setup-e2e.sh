#!/bin/bash
# End to end: Setup.exe under Xvfb + wine64 in an Italian locale, driven by key
# presses: install, check, open a tavixstart: link, install again, uninstall,
# check that everything is gone. Screenshots land in ARTIFACTS.
# Usage: setup-e2e.sh BUILD_DIR ARTIFACTS_DIR
set -euo pipefail
build=$1
artifacts=$2
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../scripts/wine-gui-env.sh"

work=$build/e2e
mkdir -p "$work" "$artifacts"
rm -f "$artifacts"/*.png
make_base_prefix "$work/base"
italian_locale "$work/locale"

run=$work/run-$$
cleanup() {
  [ -n "${setup_pid:-}" ] && kill "$setup_pid" 2>/dev/null
  wine_gui_cleanup
  rm -rf "$run"
}
trap cleanup EXIT
# Watchdog: tear everything down before CTest's own timeout would.
(
  exec >/dev/null 2>&1
  trap 'kill $nap 2>/dev/null; exit 0' TERM
  sleep "${TAVIX_E2E_WATCHDOG:-300}" &
  nap=$!
  wait $nap
  kill -TERM $$
) &
watchdog=$!
trap 'kill $watchdog 2>/dev/null; cleanup' EXIT

cp -a "$work/base" "$run"
export WINEPREFIX=$run/prefix HOME=$run/home
drive_c=$WINEPREFIX/drive_c
mkdir -p "$drive_c/Dist"
cp "$build/app/Setup.exe" "$build/app/Tavix.zip" "$build/tests/lnkinfo.exe" "$drive_c/Dist/"
user_dir=$(ls -d "$drive_c"/users/* | grep -v '/Public$' | head -1)
inst="$drive_c/Program Files/Corvane Software/Tavix"
start_xvfb

fail() {
  echo "FAILED: $*" >&2
  import -window root "$artifacts/failure.png" 2>/dev/null || true
  exit 1
}
shot() { import -window root "$artifacts/$1.png"; }
keys() {  # keys WINDOW KEY...: focus the window, then type
  local w=$1
  shift
  xdotool windowfocus "$w" >/dev/null 2>&1 || true
  sleep 0.3
  xdotool key --clearmodifiers "$@"
}
regq() {  # regq KEY [VALUE-ARGS]: the reg query output, display-less
  DISPLAY= $WINE reg query "$@" 2>/dev/null | tr -d '\r' || true
}
has_key() { DISPLAY= $WINE reg query "$1" >/dev/null 2>&1; }

start_setup() {
  $WINE 'C:\Dist\Setup.exe' &
  setup_pid=$!
  main=$(wait_window "$setup_pid" '^Installa Tavix 1.33.0 FR$' 120) || fail "main window"
  sleep 1
}
# answer_box REGEX-OF-NONE ARTIFACT KEY: waits for the next box (caption
# Setup), keeps a picture of it, and answers.
answer_box() {
  local box
  box=$(wait_window "$setup_pid" '^Setup$' 60) || fail "message box for $2"
  sleep 0.5
  [ -n "$2" ] && shot "$2"
  keys "$box" "$3"
  wait_gone "$setup_pid" '^Setup$' 20 || fail "box $2 did not close"
}
finish_setup() {
  for _ in $(seq 200); do
    kill -0 "$setup_pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$setup_pid" 2>/dev/null && fail "Setup.exe did not end"
  setup_pid=
}

install_once() {  # install_once TAG
  start_setup
  [ "$1" = first ] && shot main-window
  keys "$main" alt+i
  answer_box "" "$([ "$1" = first ] && echo confirm-install)" "$YES_KEY"
  # The window may come and go between two polls on a fast machine; the
  # picture is taken when it is caught, and the run is judged by its results.
  if wait_window "$setup_pid" '^Installazione file in corso...$' 30 >/dev/null; then
    [ "$1" = first ] && shot extraction-window
    wait_gone "$setup_pid" '^Installazione file in corso...$' 120 || fail "extraction did not end"
  fi
  answer_box "" "$([ "$1" = first ] && echo install-done)" Return
  finish_setup
}

check_installed() {
  (cd "$build/demo/stage" && find . -type f | sort) >"$run/expected"
  (cd "$inst" && find . -type f ! -name Tavix-starts.log | sort) >"$run/actual"
  diff -u "$run/expected" "$run/actual" || fail "installed files differ"
  while read -r f; do cmp -s "$build/demo/stage/$f" "$inst/$f" || fail "content of $f"; done <"$run/expected"
  regq 'HKLM\Software\Corvane Software\Tavix' /v InstallPath |
    grep -q 'InstallPath *REG_SZ *C:\\Program Files\\Corvane Software\\Tavix$' || fail "InstallPath"
  regq 'HKCR\tavixstart' /v 'URL Protocol' | grep -q 'URL Protocol' || fail "URL Protocol value"
  regq 'HKCR\tavixstart\shell\open\command' /ve |
    grep -qF '"C:\Program Files\Corvane Software\Tavix\Tavix.exe" "%1"' || fail "protocol command"
  local links
  links=$(DISPLAY= $WINE 'C:\Dist\lnkinfo.exe' \
    "$(DISPLAY= $WINE winepath -w "$user_dir/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Tavix/Tavix.lnk" 2>/dev/null)" \
    "$(DISPLAY= $WINE winepath -w "$user_dir/Desktop/Tavix.lnk" 2>/dev/null)" | tr -d '\r')
  echo "$links"
  [ "$(echo "$links" | grep -c '^C:\\Program Files\\Corvane Software\\Tavix\\Tavix.exe|C:\\Program Files\\Corvane Software\\Tavix\\$')" = 2 ] ||
    fail "shortcuts: $links"
}

SECONDS=0
echo "== install"
install_once first
check_installed

echo "== tavixstart: link ($SECONDS s)"
DISPLAY= $WINE start 'tavixstart:apri/partita?id=7' >/dev/null 2>&1 || true
for _ in $(seq 100); do [ -s "$inst/Tavix-starts.log" ] && break; sleep 0.1; done
tr -d '\r' <"$inst/Tavix-starts.log" | grep -qx '1 \[tavixstart:apri/partita?id=7\]' ||
  fail "protocol start: $(cat "$inst/Tavix-starts.log" 2>/dev/null)"

echo "== install again ($SECONDS s)"
install_once again
check_installed
[ -e "$inst/Tavix-starts.log" ] && fail "previous installation was not removed first"

echo "== uninstall ($SECONDS s)"
start_setup
keys "$main" alt+d
answer_box "" confirm-uninstall "$YES_KEY"
answer_box "" uninstall-done Return
finish_setup
[ -e "$inst" ] && fail "installation folder left"
[ -e "$drive_c/Program Files/Corvane Software" ] && fail "maker folder left"
has_key 'HKLM\Software\Corvane Software' && fail "registry record left"
has_key 'HKCR\tavixstart' && fail "protocol left"
[ -e "$user_dir/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Tavix" ] && fail "start menu left"
[ -e "$user_dir/Desktop/Tavix.lnk" ] && fail "desktop shortcut left"
echo "1 passed, 0 failed"
