#!/bin/bash
# Takes the screenshots of the endless mode's power-ups and store in docs/screens/ by playing
# the real game under Xvfb: each power-up lying in a block ahead of the craft, the countdown
# pop-up of a slow motion, the store with owned, active and unaffordable entries, and the
# craft in two of its skins.
#   tools/screens/endless_powerup_screens.sh [BUILD_DIR] [OUT_DIR]
# Needs xvfb-run; the waits are on the level's distance, so frames in real time are fine.
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
out=${2:-$root/docs/screens}
game="$build/app/truckrace"
scenes="$root/tests/scenarios/scenes"
[ -x "$game" ] || { echo "endless_powerup_screens: $game not found" >&2; exit 2; }
mkdir -p "$out"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

run() {  # run NAME SCENE: plays $tmp/NAME.script in SCENE
  rm -f "$tmp/prefs.db"*
  xvfb-run -a -s "-screen 0 1280x720x24" "$game" --seed 1 --size 1280x720 --prefs "$tmp/prefs.db" \
    --scene "$2" --script "$tmp/$1.script" >"$tmp/$1.log" 2>&1 ||
    { echo "endless_powerup_screens: $1 failed" >&2; tail -20 "$tmp/$1.log" >&2; exit 1; }
  grep "render: screenshot" "$tmp/$1.log" | sed 's/.*render: //'
}

start_run() {
  echo "wait-until 30 expect-active MenuSystem/ScreenFade false"
  echo "click MenuSystem/MainMenu/PlayButton"
  echo "wait-until 30 expect-static GameManager.CurrentState == Playing"
}

# The showcase level: a credit bonus 148 m ahead, a slow motion at 276 m, a boost at 404 m.
{
  start_run
  echo "wait-until 60 expect-value LevelManager::LevelManager.totalDistance > 129"
  echo "screenshot $out/endless_powerup_credit_bonus.png"
  echo "wait-until 60 expect-value LevelManager::LevelManager.totalDistance > 257"
  echo "screenshot $out/endless_powerup_slow_motion.png"
  echo "wait-until 60 expect-static PowerupManager.PowerupsCollected 2"
  echo "wait-until 60 expect-value MenuSystem/InfoPopup::InfoPopup.isShowing true"
  echo "wait-until 60 expect-value MenuSystem/InfoPopup/Countdown/Progress::RectTransform.screenRect[2] < 330"
  echo "screenshot $out/endless_slow_motion_countdown.png"
  echo "wait-until 60 expect-value LevelManager::LevelManager.totalDistance > 386"
  echo "screenshot $out/endless_powerup_speed_boost.png"
} >"$tmp/powerups.script"
run powerups "$scenes/endless_powerup_showcase.json"

# The store: the default skin owned, one skin bought and active, the dearer ones out of reach.
{
  echo "set-pref int TotalCredits 3700"
  echo "wait-until 30 expect-active MenuSystem/ScreenFade false"
  echo "click MenuSystem/MainMenu/StoreButton"
  echo "wait-until 30 expect-active MenuSystem/StoreMenu true"
  echo "click MenuSystem/StoreMenu/Items/skin_2"
  echo "wait-until 30 expect-value MenuSystem/StoreMenu::CanvasGroup.alpha 1"
  echo "wait-until 30 expect-value SkinPreview::SkinPreview.shownSkin skin_2"
  echo "screenshot $out/endless_store.png"
} >"$tmp/store.script"
run store endless

# The craft in two skins, flying.
for skin in skin_3 skin_4; do
  {
    echo "set-pref int $skin 1"
    echo "set-pref string ActiveSkin $skin"
    start_run
    echo "wait-until 60 expect-value LevelManager::LevelManager.totalDistance > 40"
    echo "screenshot $out/endless_craft_$skin.png"
  } >"$tmp/$skin.script"
  run "$skin" endless
done
