# Shared by the scripts: paths of the tree, the locale, stopping on a signal, and installing only
# what is missing.
# shellcheck shell=bash

TAMRIX_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
# TAMRIX_BUILD_DIR lets several work trees of one checkout build side by side; a relative one
# names a folder below the caller's, before any script changes folders.
case ${TAMRIX_BUILD_DIR:-} in
  "") TAMRIX_BUILD="$TAMRIX_ROOT/build/mingw" ;;
  /*) TAMRIX_BUILD=$TAMRIX_BUILD_DIR ;;
  *) TAMRIX_BUILD="$PWD/$TAMRIX_BUILD_DIR" ;;
esac
[ -z "${TAMRIX_BUILD_DIR:-}" ] || export TAMRIX_BUILD_DIR="$TAMRIX_BUILD"
TAMRIX_DEPS="$TAMRIX_ROOT/build/deps"

# Wine maps non-ASCII Windows file names to Linux ones through the locale, and a plain
# environment (env -i, containers, many CI runners) has none: everything the scripts start runs
# under the UTF-8 locale that every Debian has, whatever the caller's.
export LC_ALL=C.UTF-8
unset LANGUAGE

log() { printf '[%s] %s\n' "$(basename "$0")" "$*" >&2; }
die() { log "error: $*"; exit 1; }
# die_showing FILE MESSAGE: dies with the message and the end of the output in FILE.
die_showing() {
  log "error: $2; the output ($1):"
  tail -n 15 "$1" >&2
  exit 1
}

# Commands to run when the script ends, normally or on a signal (at_exit CMD...).
_tamrix_at_exit=()
at_exit() { _tamrix_at_exit+=("$*"); }
_tamrix_run_at_exit() {
  local i
  for ((i = ${#_tamrix_at_exit[@]} - 1; i >= 0; i--)); do eval "${_tamrix_at_exit[i]}" || true; done
  _tamrix_at_exit=()
}

# A long step runs in the background in a session of its own (run_step [--log FILE] CMD...,
# with --log its output is added to FILE): bash runs a trap only once its foreground command has
# ended, and the trap can then stop the step with everything the step started. A redirection of
# run_step itself would also take the trap's own messages.
_tamrix_step=
run_step() {
  if [ "$1" = --log ]; then
    local output=$2
    shift 2
    setsid "$@" >>"$output" 2>&1 &
  else
    setsid "$@" &
  fi
  _tamrix_step=$!
  local status=0
  wait "$_tamrix_step" || status=$?
  _tamrix_step=
  return "$status"
}

_tamrix_interrupted() {
  trap '' INT TERM
  log "interrupted: stopping what this run started"
  local step=$_tamrix_step i
  [ -z "$step" ] || kill -TERM -- "-$step" 2>/dev/null || true
  # What the step started outside its session (Wine's processes, the download test server)
  # goes with the script's own clean-up; whatever of the step is left then is killed.
  _tamrix_run_at_exit
  if [ -n "$step" ]; then
    for ((i = 0; i < 30; i++)); do
      kill -0 -- "-$step" 2>/dev/null || break
      sleep 0.1
    done
    kill -KILL -- "-$step" 2>/dev/null || true
    wait "$step" 2>/dev/null || true
  fi
  exit 130
}
trap _tamrix_interrupted INT TERM
trap _tamrix_run_at_exit EXIT

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

_apt_updated=
apt_install() {
  [ $# -gt 0 ] || return 0
  if [ -z "$_apt_updated" ]; then
    log "apt-get update"
    as_root apt-get update -qq >/dev/null
    _apt_updated=1
  fi
  log "installing: $*"
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "$@" >/dev/null
}

# The opening of the scripts that build: from the tree's top, installs what is missing and
# configures the build folder (CMake's output goes to its configure.log, shown on a failure).
# configure_build "what the next step builds"
configure_build() {
  cd "$TAMRIX_ROOT"
  run_step "$TAMRIX_ROOT/scripts/setup-deps"
  log "configuring and building $1"
  mkdir -p "$TAMRIX_BUILD"
  rm -f "$TAMRIX_BUILD/configure.log"
  run_step --log "$TAMRIX_BUILD/configure.log" cmake --preset mingw -B "$TAMRIX_BUILD" \
    || { cat "$TAMRIX_BUILD/configure.log"; exit 1; }
}

# need_tools "path-or-command:package" ...: installs the packages whose tool is absent.
need_tools() {
  local missing=() entry tool pkg
  for entry in "$@"; do
    tool=${entry%%:*}
    pkg=${entry#*:}
    if [[ $tool == /* ]]; then
      [ -e "$tool" ] && continue
    else
      command -v "$tool" >/dev/null 2>&1 && continue
    fi
    missing+=("$pkg")
  done
  [ ${#missing[@]} -eq 0 ] || apt_install $(printf '%s\n' "${missing[@]}" | sort -u)
}

# The packages of the build and of the tests.
need_build_tools() {
  need_tools \
    cmake:cmake ninja:ninja-build python3:python3 \
    x86_64-w64-mingw32-g++-posix:g++-mingw-w64-x86-64-posix \
    x86_64-w64-mingw32-gcc-posix:gcc-mingw-w64-x86-64-posix \
    x86_64-w64-mingw32-windres:binutils-mingw-w64-x86-64 \
    x86_64-w64-mingw32-objdump:binutils-mingw-w64-x86-64 \
    x86_64-w64-mingw32-widl:mingw-w64-tools \
    wine:wine wineserver:wine /usr/lib/wine/wine64:wine64 \
    Xvfb:xvfb xauth:xauth import:imagemagick \
    /usr/src/googletest/CMakeLists.txt:googletest \
    xz:xz-utils tar:tar make:make dpkg-source:dpkg-dev openssl:openssl
}
