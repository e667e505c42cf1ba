#!/usr/bin/env bash
# Plays a game to its end in a real window under Xvfb with openbox, as a person
# would: serves three balls and lets them fall, types a name on the game-over
# screen, checks the table on screen and in the score file, plays again with
# the game-over menu's first choice, and leaves with Escape, Q (exit code 0).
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
  # Serve from the right end, then keep the paddle at the left end until the
  # ball is lost; three times.
  for life in 1 2 3; do
    xdotool mousemove $((X + WIDTH * 9 / 10)) $((Y + HEIGHT / 2))
    sleep 0.3
    xdotool click 1
    sleep 0.3
    xdotool mousemove $((X + 2)) $((Y + HEIGHT / 2))
    sleep 9
  done
  import -window root "$out/game-over.png"
  # The offered name is the login name: take it away and type another.
  for _ in 1 2 3 4 5 6; do xdotool key BackSpace; done
  xdotool type --delay 60 "Tess"
  xdotool key Return
  sleep 0.7
  import -window root "$out/table.png"
  sleep 1.2
  # "Play again" is the first choice of the game-over menu.
  xdotool key Return
  sleep 1.5
  import -window root "$out/again.png"
  # In play, Escape opens the menu and Q leaves.
  xdotool key Escape; sleep 0.3; xdotool key q
  for _ in $(seq 50); do kill -0 $game 2>/dev/null || break; sleep 0.1; done
  if kill -0 $game 2>/dev/null; then echo "brickfall did not leave on Escape"; kill $game; exit 1; fi
  wait $game
' "$binary" "$out" "$home"

scores="$home/.local/share/brickfall/scores"
grep -q "	Tess$" "$scores" || { echo "scores check: no entry for Tess in $scores"; cat "$scores" 2>/dev/null; exit 1; }
# score, level, date, seed, kept game, its start frame, first of the day, its digest, name
grep -q "	3	[^	]*	[0-9]*	[01]	[-0-9a-f]*	Tess$" "$scores" || { echo "scores check: the entry does not carry the seed 3"; exit 1; }
# The table shows under "Game Over ": bright text in the rows below the middle.
rows=$(convert "$out/table.png" -crop 600x300+340+560 -format '%[fx:maxima.intensity]' info:)
# After the click a new game shows its bricks and paddle: the picture changed.
change=$(compare -metric AE -fuzz 10% "$out/table.png" "$out/again.png" null: 2>&1 || true)
awk -v r="$rows" -v c="$change" 'BEGIN { if (r < 0.9 || c < 50000) { print "scores check: table " r ", change " c; exit 1 } }'
echo "scores check passed ($out/table.png)"
