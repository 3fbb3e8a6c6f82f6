#!/usr/bin/env bash
# Runs test programs of the build tree at another screen dpi: in a second Wine prefix of the
# build tree (the dpi is a setting of the whole prefix, and every other test stays at 96), on
# an Xvfb display of its own that is large enough for the windows at 192 dpi, with its own
# wineserver. Each program runs from a folder of its own with a copy of its ".dat" sibling, so
# that tests which rewrite that file do not meet the 96-dpi run of the same program.
#   run_at_dpi.sh BUILD_DIR DPI PROGRAM:GTEST_FILTER...
# The programs' exit codes decide; a skipped test, or a pattern of a filter that no test which ran
# matches, fails the run. The others still run after a failure.
set -u
build=$1
dpi=$2
shift 2

prefix="$build/wineprefix-dpi"
work="$build/dpi$dpi"
export WINEPREFIX="$prefix" WINEDEBUG=-all TAMRIX_BUILD_DIR="$build" TAMRIX_TEST_DPI="$dpi"
# Non-ASCII file names need a UTF-8 locale, whatever the caller's environment.
export LC_ALL=C.UTF-8

xvfb=
holder=
fifo=
stop() {
  wineserver -k >/dev/null 2>&1
  [ -n "$holder" ] && { kill "$holder" 2>/dev/null; wait "$holder" 2>/dev/null; }
  [ -n "$xvfb" ] && { kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null; }
  [ -n "$fifo" ] && rm -f "$fifo"
}
trap stop EXIT
trap 'echo "run_at_dpi: interrupted" >&2; exit 130' INT TERM

fifo=$(mktemp -u)
mkfifo "$fifo" || { echo "run_at_dpi: cannot make a fifo for Xvfb" >&2; exit 1; }
Xvfb -displayfd 3 -screen 0 2560x1600x24 -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
xvfb=$!
read -r -t 20 display <"$fifo" || { echo "run_at_dpi: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$display"

# Made as the main prefix is: complete or absent, with the same crash settings.
bash "$(cd "$(dirname "$0")/../.." && pwd)/scripts/lib/wine-prefix.sh" "$prefix" || exit 1

# One server and one desktop for all programs of this run, neither holding a test's output.
wineserver -k >/dev/null 2>&1
wineserver -w >/dev/null 2>&1
wineserver -p >/dev/null 2>&1 </dev/null
# Read by every process at its start: set before the first program of this run.
if ! wine reg add 'HKLM\System\CurrentControlSet\Hardware Profiles\Current\Software\Fonts' \
    /v LogPixels /t REG_DWORD /d "$dpi" /f </dev/null >/dev/null 2>&1; then
  echo "run_at_dpi: cannot set LogPixels to $dpi in $prefix" >&2
  exit 1
fi
wine ping -n 100000000 127.0.0.1 </dev/null >/dev/null 2>&1 &
holder=$!

status=0
for entry in "$@"; do
  program=${entry%%:*}
  filter=${entry#*:}
  name=$(basename "$program" .exe)
  # Emptied first: a ".dat" copied by an earlier run would stand in for one the build lost.
  rm -rf "${work:?}/$name"
  mkdir -p "$work/$name"
  cp "$program" "$work/$name/"
  dat="${program%.exe}.dat"
  [ -f "$dat" ] && cp "$dat" "$work/$name/"
  echo "== $name at $dpi dpi: $filter"
  log="$work/$name/output.txt"
  # In the background, so that a signal is handled at once and not after the program.
  wine "$work/$name/$name.exe" --gtest_filter="$filter" >"$log" 2>&1 &
  wait $! || status=1
  cat "$log"
  # A test that skips, and a pattern that matches nothing (a test renamed, while the filter's
  # other patterns still run), pass without having looked at the window.
  if grep -q '^\[  SKIPPED \]' "$log"; then
    echo "run_at_dpi: a test of $name was skipped" >&2
    status=1
  fi
  mapfile -t ran < <(sed -n 's/\r$//; s/^\[ RUN      \] //p' "$log")
  # The patterns before a '-' name the tests to run; those after it, tests left out.
  IFS=: read -r -a patterns <<<"${filter%%-*}"
  for pattern in "${patterns[@]}"; do
    matched=
    for test in "${ran[@]}"; do
      # shellcheck disable=SC2053  # the pattern is a glob, as GoogleTest's are
      if [[ $test == $pattern ]]; then matched=1; break; fi
    done
    if [ -z "$matched" ]; then
      echo "run_at_dpi: no test of $name that ran matches $pattern" >&2
      status=1
    fi
  done
done
exit $status
