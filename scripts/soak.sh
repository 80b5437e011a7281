#!/usr/bin/env bash
# A long soak: the real glimvane.exe driven by seeded operations over a zoo of other programs'
# windows (tests/soak/), on a private Xvfb display and Wine prefix, as scripts/test.sh runs the
# tests. Prints the seed, the counts and every broken invariant with the operation after which it
# was found; exits non-zero when one broke.
#
#   scripts/soak.sh [seed] [duration]
#     seed      the sequence of operations (a number); a random one when left out or "random"
#     duration  seconds, or minutes with an "m" suffix; 10m when left out
#
# The same seed gives the same operations: `build/bin/soak.exe --seed S --operations N --verbose`
# (under Wine) replays a run up to operation N and prints each operation.
set -euo pipefail
source "$(dirname "$0")/env.sh"

seed=${1:-random}
duration=${2:-10m}
if [ "$seed" = random ]; then
    seed=$(od -An -N4 -tu4 /dev/urandom | tr -d ' ')
fi
case $duration in
    *m) seconds=$((${duration%m} * 60)) ;;
    *) seconds=$duration ;;
esac
if ! [[ $seed =~ ^[0-9]+$ && $seconds =~ ^[0-9]+$ ]]; then
    echo "usage: scripts/soak.sh [seed|random] [seconds|minutes m]" >&2
    exit 2
fi
echo "soak.sh: seed $seed, $seconds s"

glimvane_install_deps
glimvane_build >/dev/null
trap glimvane_stop EXIT
glimvane_start_display
glimvane_start_wine
cd "$GLIMVANE_BUILD"
# Wine hands on the exit code masked to one byte: 1 when an invariant broke.
wine bin/soak.exe --seed "$seed" --seconds "$seconds"
