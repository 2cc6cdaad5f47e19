#!/bin/sh
# Frames per second of a race under Xvfb: starts a race scene with the autopilot driving the
# player's truck, draws FRAMES frames and prints the rate the game logs at exit (frames drawn
# after the first one, over the wall time since then). CORES > 0 pins the game and Mesa's
# llvmpipe to that many cores, as on a small machine.
#   bench/race_fps.sh [BUILD_DIR] [SCENE] [FRAMES] [SIZE] [CORES]
# Example: bench/race_fps.sh build-rel race_scene_3 1500 1280x720 2
set -eu
build=${1:-build}
scene=${2:-race_scene_1}
frames=${3:-1200}
size=${4:-1280x720}
cores=${5:-0}
game="$build/app/truckrace"
[ -x "$game" ] || { echo "race_fps: $game not found" >&2; exit 2; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
pin=""
if [ "$cores" -gt 0 ]; then
  export LP_NUM_THREADS="$cores"
  pin="taskset -c 0-$((cores - 1))"
fi
# shellcheck disable=SC2086
$pin xvfb-run -a -s "-screen 0 ${size}x24" "$game" --scene "$scene" --size "$size" \
  --autopilot --frames "$frames" --prefs "$tmp/prefs.db" >"$tmp/out.log" 2>&1 || true
line=$(grep "frames drawn" "$tmp/out.log" || true)
[ -n "$line" ] || { echo "race_fps: no frame rate in the log" >&2; cat "$tmp/out.log" >&2; exit 1; }
echo "$scene at $size, cores ${cores:-all}: ${line#*INFO: render: }"
