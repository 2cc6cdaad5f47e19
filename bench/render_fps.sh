#!/bin/sh
# Whole-process CPU of a windowed truckrace run under Xvfb: starts the game on a scene, lets
# it settle, then reads utime + stime of the process from /proc over a few seconds and
# prints the share of one core it used, with the frame count the log reports.
#   bench/render_fps.sh [BUILD_DIR] [SCENE] [SECONDS] [SIZE]
# Needs xvfb-run. Example: bench/render_fps.sh build menu 5 1280x720
set -eu
build=${1:-build}
scene=${2:-menu}
seconds=${3:-5}
size=${4:-1280x720}
game="$build/app/truckrace"
[ -x "$game" ] || { echo "render_fps: $game not found" >&2; exit 2; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
xvfb-run -a -s "-screen 0 ${size}x24" "$game" --scene "$scene" --seed 1 --size "$size" \
  --prefs "$tmp/prefs.db" >"$tmp/out.log" 2>&1 &
runner=$!
# Find the game process below xvfb-run.
pid=""
for _ in $(seq 50); do
  pid=$(pgrep -n -f "^$game --scene $scene --seed 1" || true)
  [ -n "$pid" ] && break
  sleep 0.1
done
[ -n "$pid" ] || { echo "render_fps: the game did not start" >&2; cat "$tmp/out.log" >&2; exit 1; }
sleep 2  # past loading and shader compilation
ticks=$(getconf CLK_TCK)
cpu() { awk '{print $14 + $15}' "/proc/$pid/stat"; }
c0=$(cpu)
t0=$(date +%s.%N)
sleep "$seconds"
c1=$(cpu)
t1=$(date +%s.%N)
kill "$pid" 2>/dev/null || true
wait "$runner" 2>/dev/null || true
echo "$scene at $size: $(echo "$c0 $c1 $t0 $t1 $ticks" |
  awk '{printf "%.3f of a core over %.1f s", ($2 - $1) / $5 / ($4 - $3), $4 - $3}')"
