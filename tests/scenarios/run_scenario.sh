#!/usr/bin/env bash
# run_scenario.sh TRUCKRACE FRESH PREFS_FILE EXPECTED_EXIT ARGS...
# Starts from an empty store when FRESH is 1, runs the game and passes when it exits with
# EXPECTED_EXIT.
set -u
exe="$1" fresh="$2" prefs="$3" expected="$4"
shift 4
mkdir -p "$(dirname "$prefs")"
if [ "$fresh" = "1" ]; then rm -f "$prefs" "$prefs-wal" "$prefs-shm"; fi
"$exe" "$@" 2>&1
code=$?
if [ "$code" != "$expected" ]; then
  echo "run_scenario: exit code $code, expected $expected"
  exit 1
fi
exit 0
