# Shared by scripts/run-setup.sh and the end-to-end tests (source it).
# Wine prefixes made ready for the installer: fonts installed, Wine drawing
# its own window frames, real Desktop/Documents folders; an Italian locale;
# an Xvfb display. Every function cleans up what it started through
# wine_gui_cleanup.

export WINELOADER=/usr/lib/wine/wine64 WINEDEBUG=-all WINEARCH=win64
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
unset XDG_DATA_HOME XDG_CONFIG_HOME
WINE=/usr/lib/wine/wine64

# make_base_prefix DIR: a fresh prefix in DIR (kept when it is already ready).
make_base_prefix() {
  local dir=$1
  [ -f "$dir/.tavix-gui-ready" ] && return 0
  rm -rf "$dir"
  mkdir -p "$dir/home"
  (
    export WINEPREFIX=$dir/prefix HOME=$dir/home
    unset DISPLAY
    $WINE wineboot -i >/dev/null 2>&1 || true
    $WINE reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1
    /usr/lib/wine/wineserver -k || true
    # Shell folders that wineboot links to $HOME become real folders, so that
    # shortcuts stay inside the prefix.
    for link in "$WINEPREFIX"/drive_c/users/*/*; do
      if [ -L "$link" ]; then rm -f "$link" && mkdir -p "$link"; fi
    done
    cp /usr/share/wine/fonts/* "$WINEPREFIX/drive_c/windows/Fonts/" 2>/dev/null || true
  )
  touch "$dir/.tavix-gui-ready"
}

# italian_locale DIR: compiles it_IT.UTF-8 into DIR once and exports it, with
# YES_KEY, the key that answers "Si" in a message box ("y" when the locale
# could not be made and the boxes stay in English).
YES_KEY=y
italian_locale() {
  local dir=$1
  mkdir -p "$dir"
  [ -d "$dir/it_IT.UTF-8" ] || localedef -i it_IT -f UTF-8 "$dir/it_IT.UTF-8" >/dev/null 2>&1 || true
  if [ -d "$dir/it_IT.UTF-8" ]; then
    export LOCPATH=$dir
    export LC_ALL=it_IT.UTF-8 2>/dev/null
    YES_KEY=alt+s
  fi
}

XVFB_PID=
# start_xvfb: a new display on a free number, exported as DISPLAY.
start_xvfb() {
  local f
  f=$(mktemp)
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset -r 3>"$f" 2>/dev/null &
  XVFB_PID=$!
  for _ in $(seq 100); do
    [ -s "$f" ] && break
    sleep 0.1
  done
  export DISPLAY=":$(cat "$f")"
  rm -f "$f"
}

# wait_window PID REGEX SECONDS: prints the window id once it is visible.
wait_window() {
  local pid=$1 name=$2 secs=$3 id
  for _ in $(seq $((secs * 10))); do
    id=$(xdotool search --all --onlyvisible --pid "$pid" --name "$name" 2>/dev/null | head -1)
    if [ -n "$id" ]; then
      echo "$id"
      return 0
    fi
    sleep 0.1
  done
  return 1
}

# wait_gone PID REGEX SECONDS
wait_gone() {
  local pid=$1 name=$2 secs=$3
  for _ in $(seq $((secs * 10))); do
    xdotool search --all --onlyvisible --pid "$pid" --name "$name" >/dev/null 2>&1 || return 0
    sleep 0.1
  done
  return 1
}

wine_gui_cleanup() {
  [ -n "${WINEPREFIX:-}" ] && /usr/lib/wine/wineserver -k 2>/dev/null
  [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null
  XVFB_PID=
  return 0
}
