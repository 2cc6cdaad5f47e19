#!/usr/bin/env bash
# A random fuzzing campaign of the scene loader, longer than CI's fixed-seed minute.
#   tools/fuzz_scene_loader.sh [SECONDS] [WORKERS]     (defaults: 600 s, 4 workers)
# Builds build-fuzz with clang (as CI does), seeds a corpus from the shipped and test scenes,
# and leaves any crashing or leaking input as build-fuzz/campaign/crash-* or leak-*.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-600}"
workers="${2:-4}"
cd "$root"
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DTRUCK_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug \
  -DTRUCK_FUZZ=ON -DTRUCK_TESTS=OFF >/dev/null
cmake --build build-fuzz -j "$workers" --target scene_loader_fuzz
campaign=build-fuzz/campaign
mkdir -p "$campaign/corpus"
cp content/scenes/*.json tests/engine/scene_format/data/scenes/*.json "$campaign/corpus/"
cd "$campaign"
../fuzz/scene_loader_fuzz -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
  -jobs="$workers" -workers="$workers" corpus
status=0
for log in fuzz-*.log; do
  grep -q -E '^Done [0-9]+ runs' "$log" && ! grep -q -E '^==[0-9]+==ERROR|^SUMMARY' "$log" && continue
  echo "fuzz: $campaign/$log did not end cleanly:" >&2
  grep -E 'ERROR|SUMMARY|Test unit written|runtime error' "$log" | head -n 20 >&2
  status=1
done
exit "$status"
