#!/bin/sh
# Frames per second of a race under Xvfb, once the race runs: plays a race scene with the
# autopilot driving the player's truck twice, for FROM and for TO frames, and divides the
# difference in frames drawn by the difference in wall time the game logs at exit, so loading
# and the countdown do not count. CORES > 0 pins the game and Mesa's llvmpipe to that many
# cores, as on a small machine; QUALITY is the render quality (high or low); PACING is capped
# (paced to the display, as a player sees it) or uncapped (as fast as frames are drawn).
#   bench/race_fps.sh [BUILD_DIR] [SCENE] [SIZE] [CORES] [QUALITY] [FROM] [TO] [PACING]
# Example: bench/race_fps.sh build-rel race_scene_3 1280x720 2 low 400 1600 uncapped
set -eu
build=${1:-build}
scene=${2:-race_scene_1}
size=${3:-1280x720}
cores=${4:-0}
quality=${5:-high}
from=${6:-400}
to=${7:-1600}
pacing=${8:-capped}
case "$pacing" in
  capped) uncapped="" ;;
  uncapped) uncapped="--uncapped" ;;
  *) echo "race_fps: PACING is capped or uncapped, not $pacing" >&2; exit 2 ;;
esac
game="$build/app/truckrace"
[ -x "$game" ] || { echo "race_fps: $game not found" >&2; exit 2; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
pin=""
if [ "$cores" -gt 0 ]; then
  export LP_NUM_THREADS="$cores"
  pin="taskset -c 0-$((cores - 1))"
fi
measure() {  # measure FRAMES: prints "drawn seconds" from the exit line
  # shellcheck disable=SC2086
  $pin xvfb-run -a -s "-screen 0 ${size}x24" "$game" --scene "$scene" --seed 1 --size "$size" \
    --autopilot --quality "$quality" --frames "$1" $uncapped --prefs "$tmp/prefs.db" >"$tmp/out.log" 2>&1 ||
    true
  line=$(grep "frames drawn" "$tmp/out.log" || true)
  [ -n "$line" ] || { echo "race_fps: no frame rate in the log" >&2; cat "$tmp/out.log" >&2; exit 1; }
  echo "$line" | sed 's/.*render: \([0-9]*\) frames drawn in \([0-9.]*\) s.*/\1 \2/'
  grep -o "peak resident [0-9]* MB" "$tmp/out.log" > "$tmp/peak" || true
}
a=$(measure "$from")
b=$(measure "$to")
peak=$(cat "$tmp/peak")
echo "$a $b" | awk -v s="$scene" -v z="$size" -v c="$cores" -v q="$quality" -v m="$peak" -v p="$pacing" \
  '{ printf "%s at %s, %s cores, %s quality, %s: %.1f frames per second (%d frames in %.1f s), %s\n",
     s, z, (c > 0 ? c : "all"), q, p, ($3 - $1) / ($4 - $2), $3 - $1, $4 - $2, m }'
