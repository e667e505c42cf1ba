#!/usr/bin/env bash
# Leaves a game by its window's close in a real window under Xvfb with openbox,
# as a person would: serves, pauses (in play the pointer is held in the window),
# closes the window (Alt+F4), types a letter on the name entry that follows and
# closes it again. The score must be in the table under the offered name as
# typed, its kept game must verify, and the run must end with code 0.
set -euo pipefail
binary=$(realpath "${1:-build/brickfall}")
out=${2:-$(mktemp -d)}
mkdir -p "$out"
home="$out/home"
rm -rf "$home"
mkdir -p "$home"

xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
  set -u
  binary=$0 out=$1 home=$2
  openbox >/dev/null 2>&1 &
  sleep 1
  HOME=$home XDG_DATA_HOME= XDG_CONFIG_HOME= USER=tester SDL_AUDIODRIVER=dummy \
    "$binary" --windowed --seed 3 >"$out/game.log" 2>&1 &
  game=$!
  sleep 3
  window=$(xdotool search --sync --name Brickfall | head -n 1)
  xdotool windowactivate --sync "$window" 2>/dev/null || true
  eval "$(xdotool getwindowgeometry --shell "$window")"
  # Serve from the right end; the ball breaks a few bricks before the pause.
  xdotool mousemove $((X + WIDTH * 9 / 10)) $((Y + HEIGHT / 2))
  sleep 0.3
  xdotool click 1
  sleep 4
  xdotool key p
  sleep 0.5
  xdotool key --window "$window" alt+F4
  sleep 1
  import -window root "$out/naming.png"
  xdotool type --delay 60 "o"
  sleep 0.3
  xdotool key --window "$window" alt+F4
  for _ in $(seq 50); do kill -0 $game 2>/dev/null || break; sleep 0.1; done
  if kill -0 $game 2>/dev/null; then echo "brickfall did not leave on the second close"; kill $game; exit 1; fi
  wait $game
' "$binary" "$out" "$home"

scores="$home/.local/share/brickfall/scores"
grep -q "	testero$" "$scores" || { echo "leave check: no entry for testero in $scores"; cat "$scores" 2>/dev/null; exit 1; }
for kept in "$home"/.local/share/brickfall/games/*.rec; do
  "$binary" --verify "$kept" >"$out/verify.log" 2>&1 || { echo "leave check: the kept game does not verify"; cat "$out/verify.log"; exit 1; }
done
echo "leave check passed ($out/naming.png)"
