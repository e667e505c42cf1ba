#!/usr/bin/env bash
# Plays brickfall with a game controller in a real X window (Xvfb and openbox):
# the test controller (BRICKFALL_TEST_PAD, SDL's virtual joystick driven from a
# file through tools/pad.sh) holds the d-pad right, pushes the left stick left,
# presses A to serve and Start to pause and resume. Its presses reach the game
# through SDL's event queue like a real controller's, so the recorded game
# replays headless to the same state. Fails clearly when SDL cannot attach the
# virtual joystick.
#   bash tools/desktop_pad_check.sh [BINARY [OUT_DIR]]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
binary=$(realpath "${1:-build/brickfall}")
out=$(realpath -m "${2:-$(mktemp -d)}")
mkdir -p "$out"
rm -rf "$out"/*.png "$out"/pad.rec "$out"/*.json "$out/pad" "$out/home"
export HOME="$out/home" XDG_DATA_HOME= XDG_CONFIG_HOME= USER=tester
mkdir -p "$HOME"
: >"$out/pad"

xvfb-run -a -s "-screen 0 1280x800x24" bash -c '
  set -euo pipefail
  binary=$0 out=$1 here=$2
  pad() { bash "$here/pad.sh" "$out/pad" "$@"; }
  openbox >/dev/null 2>&1 &
  sleep 1
  BRICKFALL_TEST_PAD="$out/pad" SDL_AUDIODRIVER=dummy "$binary" --windowed --seed 5 \
    --record "$out/pad.rec" --dump-state "$out/pad.json" >"$out/game.log" 2>&1 &
  game=$!
  id=$(xdotool search --sync --onlyvisible --name "^Brickfall$" | head -1)
  sleep 2
  X=$(xwininfo -id "$id" | awk "/Absolute upper-left X/ { print \$4 }")
  Y=$(xwininfo -id "$id" | awk "/Absolute upper-left Y/ { print \$4 }")
  shot() { import -window root -crop 640x480+$X+$Y +repage "$out/$1.png"; }
  # The pointer rests in the middle of the window, so the mouse takes nothing over.
  xdotool mousemove $((X + 320)) $((Y + 300)); sleep 0.5
  shot start
  pad down dpright; sleep 0.3; pad up dpright; sleep 0.3
  shot right
  pad axis leftx -32767; sleep 0.5; pad axis leftx 0; sleep 0.3
  shot left
  pad press a; sleep 0.4
  shot served
  pad press start; sleep 0.5; shot paused
  pad press start; sleep 0.5
  # Leaving: Back is Escape, which opens the menu; Q there leaves (a score
  # that makes the table asks for a name first, and Escape there leaves).
  pad press back; sleep 0.3; xdotool key q; sleep 0.5
  kill -0 $game 2>/dev/null && xdotool key Escape
  for _ in $(seq 50); do kill -0 $game 2>/dev/null || break; sleep 0.1; done
  if kill -0 $game 2>/dev/null; then echo "brickfall did not leave"; kill $game; exit 1; fi
  wait $game
' "$binary" "$out" "$here" || { echo "desktop pad check: the windowed game failed"; cat "$out/game.log" 2>/dev/null; exit 1; }

fail() { echo "desktop pad check: $*"; exit 1; }
grep -q 'test controller attached' "$out/game.log" ||
  fail "no test controller: $(grep 'test controller' "$out/game.log" || echo 'nothing said about it')"
if grep 'test controller: ' "$out/game.log"; then fail "the test controller warned about its script"; fi

# The paddle's centre: the mean x of the bright pixels in its rows (y 466..480).
paddle_x() {
  convert "$out/$1.png" -crop 640x12+0+467 +repage -colorspace gray -threshold 70% txt:- |
    awk -F'[,:]' '/#FFFFFF|white/ { sum += $1; n++ } END { if (n) printf "%d\n", sum / n; else print -1 }'
}
start=$(paddle_x start) right=$(paddle_x right) left=$(paddle_x left)
echo "paddle at $start, after the d-pad right 0.3 s $right, after the stick left 0.5 s $left"
[ $((right - start)) -ge 100 ] || fail "the d-pad right held 0.3 s moved the paddle from $start to $right"
[ $((right - left)) -ge 150 ] || fail "the stick left for 0.5 s moved the paddle from $right to $left"

# "P a u s e" in white at (283, 280) after Start.
white=$(convert "$out/paused.png" -crop 76x16+281+280 +repage -colorspace gray -threshold 90% \
  -format '%[fx:mean]' info:)
awk -v w="$white" 'BEGIN { exit !(w > 0.05) }' || fail "no \"P a u s e\" text after Start (white share $white)"

# The game saw the serve as a left button press, journaled like the mouse's.
grep -q 'h1=1' "$out/pad.rec" || fail "no left button press (A) in the journal"
SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy "$binary" --headless --replay "$out/pad.rec" \
  --dump-state "$out/replay.json" || fail "the headless replay of the controller game failed"
cmp -s "$out/pad.json" "$out/replay.json" || fail "the headless replay ended in another state"
echo "desktop pad check passed ($out)"
