#!/usr/bin/env bash
# game_full_disk.sh TRUCKRACE: the game on a full disk, end to end. A career saved on a small
# tmpfs, the disk then filled: the next launch shows the saved career, says once that saving
# is paused, and sets nothing aside; once space is back the career is still all there.
# Exits 77 (skipped) where this machine does not allow mounting a tmpfs.
set -u
exe="$1"
dir="$(mktemp -d /tmp/game_full_disk.XXXXXX)"
cleanup() { umount -l "$dir" 2>/dev/null; rm -rf "$dir"; }
trap cleanup EXIT
if ! mount -t tmpfs -o size=2m tmpfs "$dir" 2>/dev/null; then
  echo "skipped: cannot mount a tmpfs here (needs root or mount rights)"
  exit 77
fi
run() {  # run NAME SCRIPT-LINES...: plays the lines, prints the output, fails on a failed check
  local name="$1"
  shift
  printf '%s\n' "$@" quit > "$dir/../$name.script.$$"
  "$exe" --headless --seed 1 --scene menu --prefs "$dir/prefs.db" --script "$dir/../$name.script.$$" 2>&1
  local code=$?
  rm -f "$dir/../$name.script.$$"
  return $code
}
run save "set-pref int total_driverxp 8810" "set-pref int total_money 4321" || exit 1
head -c 4000000 /dev/zero > "$dir/filler" 2>/dev/null
out="$(run full "expect-pref total_driverxp 8810" "expect-pref total_money 4321")" || { echo "$out"; exit 1; }
echo "$out" | grep -q "saving is paused" || { echo "$out"; echo "no line says saving is paused"; exit 1; }
[ "$(echo "$out" | grep -c 'ERROR: prefs')" = 1 ] || { echo "$out"; echo "expected one store error line"; exit 1; }
ls "$dir" | grep -q corrupt && { echo "the store was set aside"; exit 1; }
rm -f "$dir/filler"
out="$(run back "expect-pref total_driverxp 8810" "expect-pref total_money 4321")" || { echo "$out"; exit 1; }
echo "$out" | grep -q "ERROR: prefs" && { echo "$out"; exit 1; }
echo "game_full_disk: the career survived a full disk"
