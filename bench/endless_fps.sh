#!/bin/sh
# Frames per second of an endless run under Xvfb, once the run is under way: opens the endless
# scene, presses PLAY, lets the autopilot fly, and does so twice, for FROM and for TO frames of
# the run; the difference in frames drawn over the difference in wall time (from the game's
# exit line) leaves loading, the menu and the fade out. CORES > 0 pins the game and Mesa's
# llvmpipe to that many cores, as on a small machine; QUALITY is the render quality.
# --uncapped draws without vsync or frame pacing, so the figure shows the headroom.
#   bench/endless_fps.sh [--uncapped] [BUILD_DIR] [SIZE] [CORES] [QUALITY] [FROM] [TO]
# Example: bench/endless_fps.sh build 1280x720 2 low
set -eu
uncapped=""
if [ "${1:-}" = --uncapped ]; then
  uncapped="--uncapped"
  shift
fi
build=${1:-build}
size=${2:-1280x720}
cores=${3:-0}
quality=${4:-high}
from=${5:-300}
to=${6:-1200}
game="$build/app/truckrace"
[ -x "$game" ] || { echo "endless_fps: $game not found" >&2; exit 2; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
pin=""
if [ "$cores" -gt 0 ]; then
  export LP_NUM_THREADS="$cores"
  pin="taskset -c 0-$((cores - 1))"
fi
measure() {  # measure FRAMES: prints "drawn seconds" from the exit line
  printf 'wait-seconds 1.2\nclick MenuSystem/MainMenu/PlayButton\nautopilot on\nwait %s\nquit\n' \
    "$1" >"$tmp/run.script"
  rm -f "$tmp/prefs.db"*
  # shellcheck disable=SC2086
  $pin xvfb-run -a -s "-screen 0 ${size}x24" "$game" --scene endless --seed 1 --size "$size" \
    --quality "$quality" $uncapped --prefs "$tmp/prefs.db" --script "$tmp/run.script" \
    >"$tmp/out.log" 2>&1 || true
  line=$(grep "frames drawn" "$tmp/out.log" || true)
  [ -n "$line" ] || { echo "endless_fps: no frame rate in the log" >&2; cat "$tmp/out.log" >&2; exit 1; }
  echo "$line" | sed 's/.*render: \([0-9]*\) frames drawn in \([0-9.]*\) s.*/\1 \2/'
}
a=$(measure "$from")
b=$(measure "$to")
echo "$a $b" | awk -v z="$size" -v c="$cores" -v q="$quality" \
  -v u="${uncapped:+, uncapped}" \
  '{ printf "endless run at %s, %s cores, %s quality%s: %.1f frames per second (%d frames in %.1f s)\n",
     z, (c > 0 ? c : "all"), q, u, ($3 - $1) / ($4 - $2), $3 - $1, $4 - $2 }'
