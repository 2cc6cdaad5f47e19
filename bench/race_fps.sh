#!/bin/sh
# Frames per second of a career race under Xvfb, as a player sees it: the game starts at the
# main menu with every race open, starts race N of the career (SCENE race_scene_N), lets the
# autopilot drive the player's truck, and times SECONDS worth of frames (at 60 a second) from
# two seconds after the start, between two marks the script writes to the log. CORES > 0 pins
# the game and Mesa's llvmpipe to that many cores, as on a small machine; QUALITY is the render
# quality (high or low); PACING is capped (paced to the display) or uncapped (frames as fast as
# they are drawn). With STATS=1 in the environment the game's --stats line follows.
#   bench/race_fps.sh [BUILD_DIR] [SCENE] [SIZE] [CORES] [QUALITY] [PACING] [SECONDS]
# Example: STATS=1 bench/race_fps.sh build-rel race_scene_3 1280x720 2 low uncapped 20
set -eu
build=${1:-build}
scene=${2:-race_scene_1}
size=${3:-1280x720}
cores=${4:-0}
quality=${5:-high}
pacing=${6:-capped}
seconds=${7:-20}
case "$pacing" in
  capped) uncapped="" ;;
  uncapped) uncapped="--uncapped" ;;
  *) echo "race_fps: PACING is capped or uncapped, not $pacing" >&2; exit 2 ;;
esac
race=${scene#race_scene_}
case "$race" in
  [1-5]) ;;
  *) echo "race_fps: SCENE is race_scene_1 to race_scene_5, not $scene" >&2; exit 2 ;;
esac
stats=""
[ "${STATS:-0}" = 1 ] && stats="--stats"
game="$build/app/truckrace"
[ -x "$game" ] || { echo "race_fps: $game not found" >&2; exit 2; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
frames=$((seconds * 60))
{
  echo "ads fill 0"
  echo "set-pref int total_driverxp 100000"
  echo "click menucanvas/mainmenu_panel/race_button"
  i=1
  while [ "$i" -lt "$race" ]; do echo "click menucanvas/circuit_panel/next_race"; i=$((i + 1)); done
  echo "click menucanvas/circuit_panel/startrace"
  echo "wait-until 10 expect-static Game_man.paused false"
  echo "wait-until 10 expect-static Game_man.racestart true"
  echo "autopilot on"
  echo "wait 120"
  echo "log race-fps-from"
  echo "wait $frames"
  echo "log race-fps-to"
  echo "quit"
} >"$tmp/race.script"
pin=""
if [ "$cores" -gt 0 ]; then
  export LP_NUM_THREADS="$cores"
  pin="taskset -c 0-$((cores - 1))"
fi
# shellcheck disable=SC2086
$pin xvfb-run -a -s "-screen 0 ${size}x24" "$game" --scene menu --seed 1 --size "$size" \
  --quality "$quality" $uncapped $stats --prefs "$tmp/prefs.db" --script "$tmp/race.script" \
  >"$tmp/out.log" 2>&1 || true
from=$(sed -n 's/^\[ *\([0-9.]*\)\].*script: race-fps-from$/\1/p' "$tmp/out.log")
to=$(sed -n 's/^\[ *\([0-9.]*\)\].*script: race-fps-to$/\1/p' "$tmp/out.log")
[ -n "$from" ] && [ -n "$to" ] ||
  { echo "race_fps: the race did not run" >&2; tail -20 "$tmp/out.log" >&2; exit 1; }
peak=$(grep -o "peak resident [0-9]* MB" "$tmp/out.log" || true)
echo "$from $to" | awk -v s="$scene" -v z="$size" -v c="$cores" -v q="$quality" -v p="$pacing" \
  -v n="$frames" -v m="$peak" \
  '{ printf "%s at %s, %s cores, %s quality, %s: %.1f frames per second (%d frames in %.1f s), %s\n",
     s, z, (c > 0 ? c : "all"), q, p, n / ($2 - $1), n, $2 - $1, m }'
[ -z "$stats" ] || sed -n 's/.*render: stats, /stats: /p' "$tmp/out.log"
