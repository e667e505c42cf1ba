#!/usr/bin/env bash
# Launches brickfall several times in a real window (Xvfb and openbox) without
# --seed, each left at once with Escape, and checks that every launch played a
# game of its own: a different seed (read back from its journal) and a
# different first level (from its state dump); then that each journal recorded
# in the window replays headless to the same state.
#   bash tools/desktop_seed_check.sh [BINARY] [LAUNCHES] [OUT_DIR]
set -euo pipefail
binary=$(realpath "${1:-build/brickfall}")
launches=${2:-5}
out=$(realpath -m "${3:-$(mktemp -d)}")
mkdir -p "$out"
rm -f "$out"/launch-*
# The player's own files stay out of it.
export HOME="$out/home" XDG_DATA_HOME="$out/home/data" XDG_CONFIG_HOME="$out/home/config"
mkdir -p "$HOME"

xvfb-run -a -s "-screen 0 1280x960x24" bash -c '
  set -euo pipefail
  binary=$0 out=$1 launches=$2
  openbox >/dev/null 2>&1 &
  sleep 1
  for i in $(seq "$launches"); do
    SDL_AUDIODRIVER=dummy "$binary" --windowed --record "$out/launch-$i.rec" \
      --dump-state "$out/launch-$i.json" >"$out/launch-$i.log" 2>&1 &
    game=$!
    # Windows come and go while SDL starts: ask again until the game'"'"'s stays.
    for _ in $(seq 100); do
      xdotool search --onlyvisible --name "^Brickfall$" >/dev/null 2>&1 && break
      sleep 0.1
    done
    sleep 0.5
    xdotool key Escape; sleep 0.3; xdotool key q
    for _ in $(seq 50); do kill -0 $game 2>/dev/null || break; sleep 0.1; done
    if kill -0 $game 2>/dev/null; then echo "launch $i did not leave on Escape"; kill $game; exit 1; fi
    wait $game || { echo "launch $i failed:"; cat "$out/launch-$i.log"; exit 1; }
  done
' "$binary" "$out" "$launches"

data=$(dirname "$binary")/data
seeds=()
levels=()
for i in $(seq "$launches"); do
  # The journal answers the fresh-seed question (outsideFact 2) once, at start-up.
  seed=$(grep -o 'o2=[0-9]*' "$out/launch-$i.rec" | head -1 | cut -d= -f2)
  [ -n "$seed" ] || { echo "launch $i: no seed in its journal"; exit 1; }
  seeds+=("$seed")
  # The first level as a player sees it: the field, its tint and brick looks.
  levels+=("$(grep -oE '"(brickGrid|bgRed|bgGreen|bgBlue|brickNumber[1-4])":[][0-9,-]*' \
    "$out/launch-$i.json" | md5sum | cut -c1-12)")
  SDL_AUDIODRIVER=dummy "$binary" --headless --data "$data" --replay "$out/launch-$i.rec" \
    --dump-state "$out/launch-$i.replayed.json" >"$out/launch-$i.replay.log" 2>&1 ||
    { echo "launch $i: the window's journal does not replay"; cat "$out/launch-$i.replay.log"; exit 1; }
  cmp -s "$out/launch-$i.json" "$out/launch-$i.replayed.json" ||
    { echo "launch $i: the replay ends in another state"; exit 1; }
done
distinctSeeds=$(printf '%s\n' "${seeds[@]}" | sort -u | wc -l)
distinctLevels=$(printf '%s\n' "${levels[@]}" | sort -u | wc -l)
echo "seeds: ${seeds[*]}"
echo "$launches launches: $distinctSeeds different seeds, $distinctLevels different first levels"
[ "$distinctSeeds" -eq "$launches" ] || { echo "desktop seed check: launches shared a seed"; exit 1; }
[ "$distinctLevels" -eq "$launches" ] || { echo "desktop seed check: launches shared a first level"; exit 1; }
echo "desktop seed check passed"
