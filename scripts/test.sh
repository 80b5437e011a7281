#!/usr/bin/env bash
# Builds Glimvane and its tests, then runs every test under Wine on a private Xvfb display.
set -euo pipefail
source "$(dirname "$0")/env.sh"

glimvane_install_deps
# The portable code, natively under the sanitizers, replaying the fuzzers' corpus.
"$GLIMVANE_ROOT/native/check.sh"
# Every source as Visual Studio would compile it.
"$GLIMVANE_ROOT/scripts/check_msvc.sh"
glimvane_build
glimvane_build_32bit
# The release rebuilt from a copy of the sources in another folder: both exes must be the very
# bytes just built; its SHA256SUMS and manifests are read back.
"$GLIMVANE_ROOT/scripts/release.sh" --tested
# The released 64-bit exe stays within 40 KB: growing past it must be a decision, not an accident.
released=$(ls "$GLIMVANE_BUILD"/release/glimvane-*-x64.exe)
size=$(stat -c %s "$released")
echo "${released#"$GLIMVANE_ROOT"/}: $size bytes (at most 40 KB, 40960 bytes)"
[ "$size" -le 40960 ] || { echo "${released##*/} is $size bytes: more than 40 KB" >&2; exit 1; }
# The workflows, as GitHub would read them.
"$GLIMVANE_ROOT/scripts/lint_workflows.sh"
trap glimvane_stop EXIT
glimvane_start_display
glimvane_start_wine with-scaled
cd "$GLIMVANE_BUILD"
ctest --output-on-failure --timeout 300 "$@"
