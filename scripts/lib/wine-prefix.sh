# The build tree's private Wine prefix, complete or absent. It is made under a temporary name
# and renamed when wineboot has finished and the settings below are in; a prefix without the
# marker written last, or with another version in it (an interrupted creation, or a prefix made
# with other settings), is made again.
# Sourced by the scripts; build/<dir>/wine-run runs it as a program when the marker is missing:
#   wine-prefix.sh PREFIX
# shellcheck shell=bash

WINE_PREFIX_MARKER=tamrix-prefix-complete
# Raised when the settings change, so that a prefix made with the older ones is made again.
WINE_PREFIX_VERSION=1
_wine_prefix_creating=

# wine_prefix_ensure PREFIX: makes PREFIX complete, or ends the script with the reason.
wine_prefix_ensure() {
  local prefix=$1
  [[ $prefix == /* ]] || die "the Wine prefix must be an absolute path, not \"$prefix\""
  _wine_prefix_complete "$prefix" && return 0
  mkdir -p "$(dirname "$prefix")" || die "cannot make the folder of the Wine prefix $prefix"
  # One creation at a time: the tests that wine-run starts together may all find it missing.
  local lock
  exec {lock}>"$prefix.lock" || die "cannot open the lock file $prefix.lock"
  flock "$lock"
  _wine_prefix_complete "$prefix" || _wine_prefix_make "$prefix"
  exec {lock}>&-
}

_wine_prefix_complete() {
  [ "$(cat "$1/$WINE_PREFIX_MARKER" 2>/dev/null)" = "$WINE_PREFIX_VERSION" ]
}

_wine_prefix_make() {
  local prefix=$1 new="$1.new" output="$1.log"
  if [ -e "$prefix" ]; then
    log "the Wine prefix $prefix is not complete or was made with other settings: making it again"
    _wine_prefix_remove "$prefix"
  fi
  _wine_prefix_remove "$new"
  log "creating the Wine prefix $prefix"
  _wine_prefix_creating=$new
  at_exit _wine_prefix_abandon
  : >"$output"
  # Off any display of the caller's: wineboot may show a window while it works.
  run_step --log "$output" env -u DISPLAY WINEPREFIX="$new" wineboot -i \
    || die_showing "$output" "cannot create the Wine prefix: wineboot ended with exit code $?"
  # A crash (an unhandled exception, such as the trap of a failed check) ends the program at
  # once with the exception's code: Wine prints its one line ("wine: Unhandled ... starting
  # debugger...") and finds no debugger to start. The default, winedbg --auto, prints pages of
  # registers, modules and threads, and can take long enough to hit a test's time-out.
  local aedebug='HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' setting
  for setting in "Debugger=" "Auto=1"; do
    run_step --log "$output" env -u DISPLAY WINEPREFIX="$new" \
      wine reg add "$aedebug" /v "${setting%%=*}" /t REG_SZ /d "${setting#*=}" /f \
      || die_showing "$output" "cannot create the Wine prefix: the crash setting $setting could not be written (wine reg, exit code $?)"
  done
  # The server writes the registry files when it ends.
  run_step --log "$output" env WINEPREFIX="$new" wineserver -w || true
  [ -f "$new/system.reg" ] && [ -f "$new/drive_c/windows/system32/kernel32.dll" ] \
    || die_showing "$output" "cannot create the Wine prefix: wineboot left no system.reg or no kernel32.dll in $new"
  grep -q '^"Debugger"=""' "$new/system.reg" \
    || die_showing "$output" "cannot create the Wine prefix: the crash settings are not in $new/system.reg"
  printf '%s\n' "$WINE_PREFIX_VERSION" >"$new/$WINE_PREFIX_MARKER"
  mv "$new" "$prefix" || die_showing "$output" "cannot create the Wine prefix: cannot rename $new to $prefix"
  _wine_prefix_creating=
}

# Stops a server left for the folder and removes it.
_wine_prefix_remove() {
  [ -e "$1" ] || return 0
  WINEPREFIX=$1 wineserver -k >/dev/null 2>&1 || true
  rm -rf "$1" || die "cannot remove $1"
}

# At the script's end, a prefix still being made is removed.
_wine_prefix_abandon() {
  [ -n "$_wine_prefix_creating" ] || return 0
  _wine_prefix_remove "$_wine_prefix_creating"
  _wine_prefix_creating=
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  set -euo pipefail
  source "$(dirname "$0")/common.sh"
  [ $# -eq 1 ] || die "usage: $0 PREFIX"
  wine_prefix_ensure "$1"
fi
