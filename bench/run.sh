#!/usr/bin/env bash
# Measures Glimvane's size, start-up, memory, idle cost, hotkey latency, burst handling and leaks
# under Wine, side by side with stand-ins built in the same run, and prints one results table.
# Usage: bench/run.sh [driver options, e.g. --quick or --leak-presses 10000]. Takes about four
# minutes, plus about one for every 1,000 presses of the leak figure beyond the first 1,000.
set -euo pipefail
bench_dir=$(cd "$(dirname "$0")" && pwd)
# A build folder, Wine prefix and display of its own, so a benchmark never meets (or stops) a
# test run's programs. Set before env.sh, which derives the prefix from the build folder.
GLIMVANE_BUILD=${GLIMVANE_BUILD:-$(dirname "$bench_dir")/build-bench}
GLIMVANE_DISPLAY_NUMBER=${GLIMVANE_DISPLAY_NUMBER:-150}
export GLIMVANE_BUILD GLIMVANE_DISPLAY_NUMBER
source "$bench_dir/../scripts/env.sh"

glimvane_install_deps
# Glimvane as the project builds it (MinSizeRel, 64-bit), but only the programs measured here:
# the tests stay out, so a half-finished test elsewhere cannot stop a benchmark.
cmake -S "$GLIMVANE_ROOT" -B "$GLIMVANE_BUILD" \
    -DCMAKE_TOOLCHAIN_FILE="$GLIMVANE_ROOT/cmake/mingw-w64-x86_64.cmake" \
    -DCMAKE_BUILD_TYPE=MinSizeRel -DGLIMVANE_TESTS=OFF -DGLIMVANE_BENCH=ON >/dev/null
cmake --build "$GLIMVANE_BUILD" -j"$(nproc)" --target driver >/dev/null

size_row=$("$bench_dir/size.sh" "$GLIMVANE_BUILD/bin/glimvane.exe")

trap glimvane_stop EXIT
glimvane_start_display 1366x768 # the screen the baselines were measured on
# A server left from an interrupted run makes `wineserver -p` fail; the run can still go on.
set +e
glimvane_start_wine
set -e
[ "$WINEPREFIX" = "$GLIMVANE_BUILD/wineprefix" ] || { echo "unexpected prefix $WINEPREFIX" >&2; exit 1; }

started=$(date -u)
commit=$(git -C "$GLIMVANE_ROOT" describe --always --dirty 2>/dev/null || echo unknown)
load_before=$(cut -d' ' -f1-3 /proc/loadavg)
table=$(wine "$GLIMVANE_BUILD/bin/driver.exe" "$@" </dev/null | tr -d '\r')
load_after=$(cut -d' ' -f1-3 /proc/loadavg)
# The size row goes in right under the table's header.
{
    echo "Run: bench/run.sh${*:+ $*} — $started, glimvane.exe built from commit $commit"
    echo "Machine: $(nproc) processors, load average $load_before before and $load_after after"
    echo
    echo "$table" | awk -v row="$size_row" '{ print } /^\|---/ && !done { print row; done = 1 }'
} | tee "$GLIMVANE_BUILD/bench-results.md"
