#!/usr/bin/env bash
# Builds and runs the warm-start benchmark under Wine with its own Xvfb session.
# Usage: bench/launch/run_bench.sh  (TAMRIX_BUILD_DIR picks the build folder)
set -euo pipefail
source "$(dirname "$0")/../../scripts/lib/common.sh"
source "$TAMRIX_ROOT/scripts/lib/wine-session.sh"

cd "$TAMRIX_ROOT"
"$TAMRIX_ROOT/scripts/setup-deps"
mkdir -p "$TAMRIX_BUILD"
cmake --preset mingw -B "$TAMRIX_BUILD" >"$TAMRIX_BUILD/configure.log" 2>&1 || { cat "$TAMRIX_BUILD/configure.log"; exit 1; }
cmake --build "$TAMRIX_BUILD" -j "$(nproc)" --target bench_warm_start

trap wine_session_stop EXIT
wine_session_start
"$TAMRIX_BUILD/wine-run" "$TAMRIX_BUILD/tests/bench_warm_start.exe"
