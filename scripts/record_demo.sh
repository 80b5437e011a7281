#!/usr/bin/env bash
# Records the README's animated picture, docs/glimvane-demo.gif: the tour of tools/demo.cpp
# with the real glimvane.exe on a private Xvfb display, one screenshot at each of its steps.
# Usage: scripts/record_demo.sh [GIF [STILL]]: writes the GIF there instead, and the tour's
# still picture (Glimvane beside the window it changed) to STILL; scripts/run.sh does so.
set -euo pipefail
source "$(dirname "$0")/env.sh"

gif=${1:-$GLIMVANE_ROOT/docs/glimvane-demo.gif}
still=${2:-}
# The part of the screen the tour uses: Wine's tray at the top left, the tour's windows left
# of Glimvane's, Glimvane's own window at 523,304 (319 x 160).
crop=860x480+0+0
font=/usr/share/fonts/truetype/wqy/wqy-microhei.ttc

glimvane_install_deps
glimvane_build
frames=$GLIMVANE_BUILD/demo-frames
rm -rf "$frames"
mkdir -p "$frames"

compositor=
stop() {
    [ -z "$compositor" ] || kill "$compositor" 2>/dev/null
    glimvane_stop
}
trap stop EXIT
glimvane_start_display 1366x768
# Without a compositing manager, X shows a faded window as if it were opaque. It must run
# before Wine starts.
xcompmgr >/dev/null 2>&1 &
compositor=$!
glimvane_start_wine

# The pointer (X screenshots leave it out) and the step's caption in a strip below.
decorate() {
    local file=$1 x=$2 y=$3 caption=$4
    convert "$file" -fill white -stroke black -strokewidth 1 \
        -draw "polygon $x,$y $x,$((y + 17)) $((x + 4)),$((y + 13)) $((x + 7)),$((y + 20)) $((x + 10)),$((y + 19)) $((x + 7)),$((y + 12)) $((x + 12)),$((y + 12))" \
        -background '#303030' -gravity south -splice 0x36 -stroke none -fill white \
        -font "$font" -pointsize 17 -annotate +0+8 "$caption" "$file"
}

# The tour waits at each step until it reads a line back: one after each screenshot.
answers=$GLIMVANE_BUILD/demo-answers.fifo
rm -f "$answers"
mkfifo "$answers"
exec {answer_fd}<>"$answers"
count=0
status=0
wine "$GLIMVANE_BUILD/bin/demo.exe" --frames <"$answers" 2>&1 | while IFS= read -r line; do
    line=${line%$'\r'}
    case $line in
    @frame\ * | @still\ *)
        read -r kind x y caption <<<"$line"
        count=$((count + 1))
        file=$(printf '%s/%02d.png' "$frames" "$count")
        import -window root -crop "$crop" +repage "$file"
        decorate "$file" "$x" "$y" "$caption"
        [ "$kind" != @still ] || [ -z "$still" ] || cp "$file" "$still"
        echo >&"$answer_fd"
        ;;
    *) echo "$line" ;;
    esac
done || status=$?
exec {answer_fd}>&-
rm -f "$answers"
[ "$status" = 0 ] || { echo "The tour failed; no picture saved." >&2; exit 1; }

# Each step shown for 1.8 s, the last one longer, looping.
shots=("$frames"/*.png)
convert -loop 0 -delay 180 "${shots[@]:0:${#shots[@]}-1}" -delay 400 "${shots[-1]}" \
    -layers Optimize "$gif"
echo "Saved $gif: ${#shots[@]} frames, $(($(stat -c %s "$gif") / 1024)) KB${still:+, and the still picture $still}"
