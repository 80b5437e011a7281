#!/usr/bin/env bash
# Builds Glimvane and runs it under Wine on this display. Without a display, it shows a short
# headless tour on a private Xvfb display instead and saves it as an animated picture,
# build/demo.gif, and a still one, build/demo.png.
set -euo pipefail
source "$(dirname "$0")/env.sh"

glimvane_install_deps
glimvane_build
trap glimvane_stop EXIT

if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
    glimvane_start_wine
    echo "Glimvane runs in the notification area; choose 退出 (Exit) in its tray menu to end it."
    wine "$GLIMVANE_BUILD/bin/glimvane.exe"
    exit 0
fi

echo "No display here: a headless tour of Glimvane on a private 1366 x 768 screen."
exec "$GLIMVANE_ROOT/scripts/record_demo.sh" "$GLIMVANE_BUILD/demo.gif" "$GLIMVANE_BUILD/demo.png"
