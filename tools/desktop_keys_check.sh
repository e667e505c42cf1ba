#!/usr/bin/env bash
# Plays brickfall with the keyboard in a real X window (Xvfb and openbox),
# as a player without a mouse would: Right and Left (and D) move the paddle,
# Space serves, Shift held steers; then the mouse moves and takes over. The
# recorded game replays headless to the same state (the keys reach the game as
# pointer moves and button presses, journaled like the mouse's). Game
# controllers are tested with SDL's virtual joystick in tests/platform.
set -euo pipefail
binary=$(realpath "${1:-build/brickfall}")
out=$(realpath -m "${2:-$(mktemp -d)}")
mkdir -p "$out"
rm -f "$out"/*.png "$out"/keys.rec "$out"/*.json
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT

xvfb-run -a -s "-screen 0 1280x800x24" bash -c '
  set -euo pipefail
  binary=$0 out=$1 home=$2
  openbox >/dev/null 2>&1 &
  sleep 1
  HOME=$home XDG_CONFIG_HOME= XDG_DATA_HOME= SDL_AUDIODRIVER=dummy "$binary" --windowed --seed 5 \
    --record "$out/keys.rec" --dump-state "$out/keys.json" >"$out/game.log" 2>&1 &
  game=$!
  id=$(xdotool search --sync --onlyvisible --name "^Brickfall$" | head -1)
  sleep 2
  X=$(xwininfo -id "$id" | awk "/Absolute upper-left X/ { print \$4 }")
  Y=$(xwininfo -id "$id" | awk "/Absolute upper-left Y/ { print \$4 }")
  shot() { import -window root -crop 640x480+$X+$Y +repage "$out/$1.png"; }
  xdotool mousemove $((X + 320)) $((Y + 300)); sleep 0.5
  shot start
  xdotool keydown Right; sleep 0.3; xdotool keyup Right; sleep 0.3
  shot right
  xdotool keydown Left; sleep 0.5; xdotool keyup Left; sleep 0.3
  shot left
  xdotool keydown d; sleep 0.2; xdotool keyup d; sleep 0.3
  shot d
  xdotool key space; sleep 0.8
  xdotool keydown Shift_L; sleep 0.6; xdotool keyup Shift_L; sleep 0.5
  # The mouse moves: the paddle goes to it.
  xdotool mousemove $((X + 150)) $((Y + 300)); sleep 0.5
  shot mouse
  # Leaving from the menu (Escape, Q) with a score that makes the table asks
  # for a name first; Escape there leaves.
  xdotool key Escape; sleep 0.3; xdotool key q; sleep 0.5
  kill -0 $game 2>/dev/null && xdotool key Escape
  for _ in $(seq 50); do kill -0 $game 2>/dev/null || break; sleep 0.1; done
  if kill -0 $game 2>/dev/null; then echo "brickfall did not leave on Escape"; kill $game; exit 1; fi
  wait $game
' "$binary" "$out" "$home" || { echo "desktop keys check: the windowed game failed"; cat "$out/game.log" 2>/dev/null; exit 1; }

fail() { echo "desktop keys check: $*"; exit 1; }
# The paddle's centre: the mean x of the bright pixels in its rows (y 466..480).
paddle_x() {
  convert "$out/$1.png" -crop 640x12+0+467 +repage -colorspace gray -threshold 70% txt:- |
    awk -F'[,:]' '/#FFFFFF|white/ { sum += $1; n++ } END { if (n) printf "%d\n", sum / n; else print -1 }'
}
start=$(paddle_x start) right=$(paddle_x right) left=$(paddle_x left) d=$(paddle_x d) mouse=$(paddle_x mouse)
echo "paddle at $start, after Right 0.3 s $right, after Left 0.5 s $left, after D 0.2 s $d, mouse at 150: $mouse"
[ $((right - start)) -ge 100 ] || fail "Right held 0.3 s moved the paddle from $start to $right"
[ $((right - left)) -ge 180 ] || fail "Left held 0.5 s moved the paddle from $right to $left"
[ $((d - left)) -ge 50 ] || fail "D held 0.2 s moved the paddle from $left to $d"
[ $((mouse - 150)) -le 8 ] && [ $((150 - mouse)) -le 8 ] || fail "the paddle at $mouse after the mouse went to 150"

# The game saw a serve and a held right button, as if from the mouse.
grep -q 'h1=1' "$out/keys.rec" || fail "no left button press (Space) in the journal"
grep -q 'd2=1' "$out/keys.rec" || fail "no held right button (Shift) in the journal"

SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy "$binary" --headless --replay "$out/keys.rec" \
  --dump-state "$out/replay.json" || fail "the headless replay of the keyboard game failed"
cmp -s "$out/keys.json" "$out/replay.json" || fail "the headless replay ended in another state"
echo "desktop keys check passed ($out)"
