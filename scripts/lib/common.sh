# Shared by the scripts: paths of the tree, and installing only what is missing.
# shellcheck shell=bash

TAMRIX_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
# TAMRIX_BUILD_DIR lets several work trees of one checkout build side by side.
TAMRIX_BUILD="${TAMRIX_BUILD_DIR:-$TAMRIX_ROOT/build/mingw}"
TAMRIX_DEPS="$TAMRIX_ROOT/build/deps"

log() { printf '[%s] %s\n' "$(basename "$0")" "$*" >&2; }
die() { log "error: $*"; exit 1; }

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
