# Starts an Xvfb display and a persistent wineserver for the build tree's private prefix, and
# stops both again when the script ends, also on a signal. Every step that fails says why.
# shellcheck shell=bash

source "$TAMRIX_ROOT/scripts/lib/wine-prefix.sh"

WINE_SESSION_XVFB_PID=
WINE_SESSION_HOLDER_PID=
WINE_SESSION_PREFIX="$TAMRIX_BUILD/wineprefix"

# wine_session_start [caller-display]: with "caller-display", a display of the caller's is used
# as it is and Xvfb starts only without one.
wine_session_start() {
  export WINEPREFIX="$WINE_SESSION_PREFIX" WINEDEBUG=-all
  local output="$TAMRIX_BUILD/wine-session.log"
  mkdir -p "$TAMRIX_BUILD"
  : >"$output"
  at_exit wine_session_stop
  wine_prefix_ensure "$WINEPREFIX"
  if [ "${1:-}" != caller-display ] || [ -z "${DISPLAY:-}" ]; then
    # A display number chosen by Xvfb itself, so that two runs on one machine never collide.
    local fifo num
    fifo=$(mktemp -u)
    mkfifo "$fifo" || die "cannot make a FIFO for Xvfb's display number"
    # Its own log: Xvfb reports every display number it finds taken.
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$fifo" >"$TAMRIX_BUILD/xvfb.log" 2>&1 &
    WINE_SESSION_XVFB_PID=$!
    if ! read -r -t 20 num <"$fifo"; then
      rm -f "$fifo"
      die_showing "$TAMRIX_BUILD/xvfb.log" "Xvfb did not start"
    fi
    rm -f "$fifo"
    export DISPLAY=":$num"
    printf '%s\n' "$DISPLAY" >"$TAMRIX_BUILD/display"
  fi
  # The download tests run the real curl.exe from the system folder, where Windows has it.
  local curl="$TAMRIX_DEPS/curl/bin/curl.exe" sys32="$WINEPREFIX/drive_c/windows/system32"
  if [ -f "$curl" ] && ! cmp -s "$curl" "$sys32/curl.exe"; then
    cp "$curl" "$sys32/curl.exe" || die "cannot copy the test curl.exe into $sys32"
  fi
  # A server left from an earlier run would refuse a second, persistent one.
  wineserver -k >/dev/null 2>&1 || true
  wineserver -w >/dev/null 2>&1 || true
  # Without a persistent server every program start pays for a new one. Its output goes to a
  # file: a shell reading a pipe from it would wait for the server's end.
  wineserver -p >>"$output" 2>&1 </dev/null \
    || die_showing "$output" "the wineserver for $WINEPREFIX did not start (exit code $?)"
  # Wine's desktop process (explorer.exe) closes a few seconds after its last program ends, and
  # the next program that needs it starts it again with that program's output still open: a
  # test's, which CTest then counts as running until every Wine process has ended. A program
  # that only waits (ping, one echo a second) keeps one desktop, started here on /dev/null,
  # for the whole session; the server's end ends it.
  wine ping -n 100000000 127.0.0.1 </dev/null >/dev/null 2>&1 &
  WINE_SESSION_HOLDER_PID=$!
  wine cmd /c exit 0 </dev/null >>"$output" 2>&1 \
    || die_showing "$output" "Wine cannot run a program in $WINEPREFIX (exit code $?)"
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
    rm -f "$TAMRIX_BUILD/display"
  fi
}
