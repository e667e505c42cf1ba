#!/usr/bin/env bash
# Writes the seeded headless state dumps that must not change when code moves
# without changing the game: seeds 1, 7 and 42 at 0, 3, 200 and 5,000 frames,
# with and without the built-in player, into OUT_DIR (one JSON file each).
# Compare two builds with: diff -r OUT_A OUT_B
#   bash tools/state_dumps.sh build/brickfall /tmp/dumps-after
set -euo pipefail
binary=$(realpath "$1")
out=$2
mkdir -p "$out"
out=$(realpath "$out")
data=$(dirname "$binary")/data
for seed in 1 7 42; do
  for frames in 0 3 200 5000; do
    for mode in plain autoplay; do
      extra=()
      [ "$mode" = autoplay ] && extra=(--autoplay)
      SDL_AUDIODRIVER=dummy "$binary" --headless --data "$data" --seed "$seed" --frames "$frames" \
        "${extra[@]}" --dump-state "$out/seed$seed-$frames-$mode.json"
    done
  done
done
echo "$(ls "$out" | wc -l) dumps in $out"
