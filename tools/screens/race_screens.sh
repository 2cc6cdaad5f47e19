#!/bin/bash
# Takes the race screenshots in docs/screens/ by playing the real game under Xvfb: each race
# scene at the start (the countdown, chase camera), mid-race behind the truck and from the
# cab, then the pause screen and the game-over screen over a race.
#   tools/screens/race_screens.sh [BUILD_DIR] [OUT_DIR]
# Needs xvfb-run. Takes a few minutes: the races run in real time.
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
out=${2:-$root/docs/screens}
game="$build/app/truckrace"
[ -x "$game" ] || { echo "race_screens: $game not found" >&2; exit 2; }
mkdir -p "$out"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# The first lines of every script: a fresh profile with every race open, no adverts, race N.
start_race() {
  echo "ads fill 0"
  echo "set-pref int total_driverxp 100000"
  echo "click menucanvas/mainmenu_panel/race_button"
  for _ in $(seq 2 "$1"); do echo "click menucanvas/circuit_panel/next_race"; done
  echo "click menucanvas/circuit_panel/startrace"
  echo "wait-until 10 expect-static Game_man.paused false"
  echo "wait-until 10 expect-value game_man::Game_man.laps > 0"
}

run() {  # run NAME: plays $tmp/NAME.script
  rm -f "$tmp/prefs.db"*
  # The full-size view, whatever the machine's load: the pictures show the look.
  xvfb-run -a -s "-screen 0 1280x720x24" "$game" --seed 1 --size 1280x720 --view-scale 1 \
    --prefs "$tmp/prefs.db" \
    --scene menu --script "$tmp/$1.script" >"$tmp/$1.log" 2>&1 ||
    { echo "race_screens: $1 failed" >&2; tail -20 "$tmp/$1.log" >&2; exit 1; }
  grep "render: screenshot" "$tmp/$1.log" | sed 's/.*render: //'
}

for scene in 1 2 3 4 5; do
  {
    start_race "$scene"
    echo "wait-seconds 1.2"
    echo "screenshot $out/race_scene_$scene.png"
    echo "wait-until 5 expect-static Game_man.racestart true"
    echo "autopilot on"
    echo "wait-seconds 22"
    echo "screenshot $out/race_scene_${scene}_chase.png"
    echo "click canvasui/camera_button"
    echo "wait-seconds 1"
    echo "screenshot $out/race_scene_${scene}_onboard.png"
  } >"$tmp/scene_$scene.script"
  run "scene_$scene"
done

# Pause over race 1, then race 3 (one lap of the speedway) to the game-over screen.
{
  start_race 1
  echo "wait-until 5 expect-static Game_man.racestart true"
  echo "autopilot on"
  echo "wait-seconds 15"
  echo "click canvasui/pause_button"
  echo "wait-seconds 0.5"
  echo "screenshot $out/race_pause.png"
} >"$tmp/pause.script"
run pause
{
  start_race 3
  echo "wait-until 5 expect-static Game_man.racestart true"
  echo "autopilot on"
  echo "wait-until 400 expect-static Game_man.finished true"
  echo "wait-seconds 2"
  echo "screenshot $out/race_gameover.png"
} >"$tmp/gameover.script"
run gameover
