#!/bin/bash
# Takes the endless-run screenshots in docs/screens/ by playing the real game under Xvfb, at
# 1280x720 and at 800x480: the mode's main menu, a run at speed (the autopilot flying), the
# pause screen, a crash (the craft flown straight into an obstacle) and the restart screen.
#   tools/screens/endless_screens.sh [BUILD_DIR] [OUT_DIR]
# Needs xvfb-run. Takes a minute or two: the runs play in real time.
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
out=${2:-$root/docs/screens}
game="$build/app/truckrace"
[ -x "$game" ] || { echo "endless_screens: $game not found" >&2; exit 2; }
mkdir -p "$out"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

for size in 1280x720 800x480; do
  suffix=""
  [ "$size" = 1280x720 ] || suffix="_$size"
  cat >"$tmp/shots.script" <<SCRIPT
wait-seconds 2.5
screenshot $out/endless_main_menu$suffix.png
click MenuSystem/MainMenu/PlayButton
wait-until 3 expect-static GameManager.CurrentState Playing
autopilot on
wait-seconds 7
screenshot $out/endless_run$suffix.png
tap Space
wait-seconds 0.8
screenshot $out/endless_pause$suffix.png
click MenuSystem/PauseMenu/Card/ResumeButton
autopilot off
wait-until 90 expect-static GameManager.CurrentState Dead
wait 3
screenshot $out/endless_crash$suffix.png
wait-until 3 expect-active MenuSystem/RestartMenu true
wait-seconds 2.5
screenshot $out/endless_restart$suffix.png
SCRIPT
  rm -f "$tmp/prefs.db"*
  # A record to beat, so the restart screen shows the distance beside the record.
  printf 'set-pref float RecordDistance 100000\n' | cat - "$tmp/shots.script" >"$tmp/run.script"
  xvfb-run -a -s "-screen 0 ${size}x24" "$game" --size "$size" --seed 3 --prefs "$tmp/prefs.db" \
    --scene endless --script "$tmp/run.script" >"$tmp/$size.log" 2>&1 ||
    { echo "endless_screens: the $size run failed" >&2; tail -20 "$tmp/$size.log" >&2; exit 1; }
  grep "render: screenshot" "$tmp/$size.log" | sed 's/.*render: //'
done
