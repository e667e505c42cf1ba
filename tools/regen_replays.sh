#!/usr/bin/env bash
# Regenerates the regression replays under tests/replays/ after an intended
# change of the game: the autoplay games with fixed seeds through brickfall
# itself, the scripted games through replaygen. Each game leaves its journal
# (NAME.rec) and its state dump at the last frame (NAME.json); read the diff.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
ninja -C "$build" brickfall replaygen >/dev/null
out=tests/replays
rm -f "$out"/*.rec "$out"/*.json
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
for game in "23 6000" "7 3000" "101 3000"; do
  set -- $game
  "$build/brickfall" --headless --data "$build/data" --autoplay --seed "$1" --frames "$2" \
    --record "$out/autoplay-$1.rec" --dump-state "$out/autoplay-$1.json"
  echo "autoplay-$1: $2 frames"
done
"$build/replaygen" "$build/data" "$out"
du -ch "$out"/*.rec | tail -1
