#!/usr/bin/env bash
# Checks that two builds of brickfall (say the release build and a -O0 Debug
# build) play the same game: each replays the other's autoplay journal to the
# same state. Not part of tools/test.sh (it needs a second build folder):
#   cmake -S . -B build-debug -G Ninja -DCMAKE_BUILD_TYPE=Debug && ninja -C build-debug brickfall
#   bash tools/build_agreement_check.sh build build-debug
set -euo pipefail
a=$(realpath "${1:-build}") b=$(realpath "${2:-build-debug}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
for pair in "$a $b" "$b $a"; do
  set -- $pair
  "$1/brickfall" --headless --data "$a/data" --autoplay --seed 23 --frames 20000 \
    --record "$work/game.rec" --dump-state "$work/recorded.json"
  "$2/brickfall" --headless --data "$a/data" --replay "$work/game.rec" --dump-state "$work/replayed.json"
  cmp -s "$work/recorded.json" "$work/replayed.json" || { echo "$2 replays $1's game differently"; exit 1; }
  echo "$2 replays $1's game exactly"
done
