#!/usr/bin/env bash
# Runs the demo in a real X server (Xvfb), draws with the mouse through
# xdotool, checks the picture on the screen and closes the window the way a
# window manager does. Expects the demo built at build/bin.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
demo=${TUK_DEMO:-$root/build/bin/smooth_freehand}
work=$root/build/x11-test
title="TUK Example. BSpline Interpolator"
mkdir -p "$work"

fail() { echo "demo_window: $*" >&2; exit 1; }
[ -x "$demo" ] || fail "no demo at $demo"

cc "$root/tests/x11/wm_delete.c" -o "$work/wm_delete" -lX11

display_number=97
while [ -e /tmp/.X${display_number}-lock ]; do display_number=$((display_number + 1)); done
export DISPLAY=:$display_number
unset SDL_VIDEODRIVER WAYLAND_DISPLAY
Xvfb "$DISPLAY" -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
demo_pid=
cleanup() {
    [ -n "$demo_pid" ] && kill -9 "$demo_pid" 2>/dev/null || true
    kill "$xvfb_pid" 2>/dev/null || true
    wait 2>/dev/null || true
}
trap cleanup EXIT
# A loaded machine can take many seconds to start the server.
for _ in $(seq 300); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
xdpyinfo >/dev/null 2>&1 || fail "Xvfb did not start"

"$demo" >"$work/demo.out" 2>"$work/demo.err" &
demo_pid=$!

window=
for _ in $(seq 200); do
    window=$(xdotool search --name "^${title}\$" 2>/dev/null | head -n 1 || true)
    [ -n "$window" ] && break
    sleep 0.1
done
[ -n "$window" ] || fail "no window titled '$title'"

geometry=$(xdotool getwindowgeometry --shell "$window")
eval "$geometry"
[ "$WIDTH" = 800 ] && [ "$HEIGHT" = 400 ] || fail "window is ${WIDTH}x${HEIGHT}, not 800x400"
echo "  window $window: ${WIDTH}x${HEIGHT} at $X,$Y"

# Draw a shaky wave across the window (screen y down: window y 100 .. 300):
# the hand's zigzag of +-4 pixels is what the smoothing takes out.
sleep 0.5
xdotool mousemove --window "$window" 100 200 mousedown 1
for i in $(seq 0 120); do
    x=$((100 + i * 5))
    y=$(awk -v i="$i" 'BEGIN { printf "%d", 200 + 80 * sin(i / 12.0) + (i % 2 ? 4 : -4) }')
    xdotool mousemove --window "$window" "$x" "$y"
    sleep 0.01
done
xdotool mouseup 1
sleep 1

import -window "$window" "$work/screenshot.png"
[ -z "${TUK_SCREENSHOT:-}" ] || cp "$work/screenshot.png" "$TUK_SCREENSHOT"
pixel() { convert "$work/screenshot.png" -format "%[fx:int(255*p{$1,$2}.r)],%[fx:int(255*p{$1,$2}.g)],%[fx:int(255*p{$1,$2}.b)]" info:; }
near() {  # near "r,g,b" "r,g,b" tolerance
    awk -v a="$1" -v b="$2" -v t="$3" 'BEGIN { split(a, p, ","); split(b, q, ",");
        for(i = 1; i <= 3; ++i) { d = p[i] - q[i]; if(d < 0) d = -d; if(d > t) exit 1 } }'
}

[ "$(pixel 700 30)" = "255,255,255" ] || fail "background at (700, 30) is $(pixel 700 30), not white"
# The slider's background at its lower-left place (window y 400 - 8).
near "$(pixel 3 391)" "255,230,204" 2 || fail "slider background is $(pixel 3 391)"

# Along the drag the curve's translucent red lies over white: (204,0,0) at
# alpha 102 blended into (255,255,255) gives (234,153,153). The curve is 6
# pixels wide, so some pixel within 3 of the drag shows that colour alone.
red=0
for i in $(seq 5 55); do
    x=$((100 + i * 10))
    y=$(awk -v i="$i" 'BEGIN { printf "%d", 200 + 80 * sin(i / 6.0) }')
    for dy in -3 -2 -1 0 1 2 3; do
        p=$(pixel "$x" $((y + dy)))
        if near "$p" "234,153,153" 2; then red=$((red + 1)); break; fi
    done
done
[ "$red" -ge 45 ] || fail "the red curve was found at only $red of 51 places along the drag"

# Dark label pixels inside the label box: the text starts at (5, 5) and is 8.4 high.
dark=$(convert "$work/screenshot.png" -crop 95x12+5+384 -colorspace Gray -threshold 30% \
       -negate -format "%[fx:int(mean*w*h+0.5)]" info:)
[ "$dark" -ge 10 ] || fail "no dark label pixels inside the slider ($dark)"
echo "  picture: white background, red curve at $red/51 places, slider and label present"

"$work/wm_delete" "$window"
for _ in $(seq 100); do kill -0 "$demo_pid" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$demo_pid" 2>/dev/null; then fail "the demo did not end after WM_DELETE_WINDOW"; fi
status=0; wait "$demo_pid" || status=$?
demo_pid=
[ "$status" = 0 ] || fail "exit status $status, not 0"
echo "  closed: exit status 0"
