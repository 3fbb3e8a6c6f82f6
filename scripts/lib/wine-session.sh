# Starts an Xvfb display and a persistent wineserver for the build tree's private prefix,
# and stops both again (wine_session_stop, also from a trap).
# shellcheck shell=bash

WINE_SESSION_XVFB_PID=
WINE_SESSION_HOLDER_PID=
WINE_SESSION_PREFIX="$TAMRIX_BUILD/wineprefix"

wine_session_start() {
  export WINEPREFIX="$WINE_SESSION_PREFIX" WINEDEBUG=-all
  # A display number chosen by Xvfb itself, so that two runs on one machine never collide.
  local fifo
  fifo=$(mktemp -u)
  mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
  WINE_SESSION_XVFB_PID=$!
  local num
  read -r -t 20 num <"$fifo" || die "Xvfb did not start"
  rm -f "$fifo"
  export DISPLAY=":$num"
  printf '%s\n' "$DISPLAY" >"$TAMRIX_BUILD/display"
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    log "creating the Wine prefix $WINEPREFIX"
    wineboot -i >/dev/null 2>&1 || true
  fi
  # The download tests run the real curl.exe from the system folder, where Windows has it.
  local curl="$TAMRIX_DEPS/curl/bin/curl.exe" sys32="$WINEPREFIX/drive_c/windows/system32"
  if [ -f "$curl" ] && [ -d "$sys32" ] && ! cmp -s "$curl" "$sys32/curl.exe"; then
    cp "$curl" "$sys32/curl.exe"
  fi
  # A server left from wineboot or from an earlier run would refuse a second, persistent one.
  wineserver -k >/dev/null 2>&1 || true
  wineserver -w >/dev/null 2>&1 || true
  # Without a persistent server every program start pays for a new one.
  wineserver -p >/dev/null 2>&1 </dev/null
  # Wine's desktop process (explorer.exe) closes a few seconds after its last program ends, and
  # the next program that needs it starts it again with that program's output still open: a
  # test's, which CTest then counts as running until every Wine process has ended. A program
  # that only waits (ping, one echo a second) keeps one desktop, started here on /dev/null,
  # for the whole session; the server's end ends it.
  wine ping -n 100000000 127.0.0.1 </dev/null >/dev/null 2>&1 &
  WINE_SESSION_HOLDER_PID=$!
  wine cmd /c exit 0 </dev/null >/dev/null 2>&1 || true
}

wine_session_stop() {
  if [ -n "${WINEPREFIX:-}" ]; then
    wineserver -k >/dev/null 2>&1 || true
  fi
  if [ -n "$WINE_SESSION_HOLDER_PID" ]; then
    kill "$WINE_SESSION_HOLDER_PID" 2>/dev/null || true
    wait "$WINE_SESSION_HOLDER_PID" 2>/dev/null || true
    WINE_SESSION_HOLDER_PID=
  fi
  if [ -n "$WINE_SESSION_XVFB_PID" ]; then
    kill "$WINE_SESSION_XVFB_PID" 2>/dev/null || true
    wait "$WINE_SESSION_XVFB_PID" 2>/dev/null || true
    WINE_SESSION_XVFB_PID=
  fi
  rm -f "$TAMRIX_BUILD/display"
}
