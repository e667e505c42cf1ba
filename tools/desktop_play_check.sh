#!/usr/bin/env bash
# Plays brickfall as a person would, in a real X window (Xvfb and openbox):
# the paddle follows the mouse, a click serves, the right button is held, the
# Pause key shows "P a u s e" and freezes the picture, the pointer is held in
# the window only while playing, minimising pauses, Escape leaves with exit
# code 0, and the recorded windowed game replays headless to the same state.
# Escape with a score for the table first asks the name; a second Escape leaves
# with it kept. Screenshot checks look at regions and colours, never at exact images.
set -euo pipefail
binary=$(realpath "${1:-build/brickfall}")
out=$(realpath -m "${2:-$(mktemp -d)}")
mkdir -p "$out"
rm -rf "$out"/*.png "$out"/window.rec "$out"/*.json "$out/home"
# The player's own files stay out of it: an empty table, so any score makes it.
export HOME="$out/home" XDG_DATA_HOME= XDG_CONFIG_HOME= USER=tester
mkdir -p "$HOME"

xvfb-run -a -s "-screen 0 1280x800x24" bash -c '
  set -euo pipefail
  binary=$0 out=$1
  openbox >/dev/null 2>&1 &
  sleep 1
  SDL_AUDIODRIVER=dummy "$binary" --windowed --seed 5 --record "$out/window.rec" \
    --dump-state "$out/window.json" >"$out/game.log" 2>&1 &
  game=$!
  id=$(xdotool search --sync --onlyvisible --name "^Brickfall$" | head -1)
  sleep 2
  # The content'"'"'s corner on the screen (xdotool'"'"'s geometry counts the title bar in).
  X=$(xwininfo -id "$id" | awk "/Absolute upper-left X/ { print \$4 }")
  Y=$(xwininfo -id "$id" | awk "/Absolute upper-left Y/ { print \$4 }")
  echo "$X $Y" >"$out/origin"
  shot() { import -window root -crop 640x480+$X+$Y +repage "$out/$1.png"; }
  at() { xdotool mousemove $((X + $1)) $((Y + $2)); }
  pointer() { xdotool getmouselocation --shell | grep -E "^(X|Y)=" | tr "\n" " "; }

  at 150 300; sleep 0.4; shot paddle-150
  at 480 300; sleep 0.4; shot paddle-480
  # Playing: the pointer cannot leave the window.
  xdotool mousemove 1270 790; sleep 0.3
  pointer >"$out/pointer-playing"
  at 320 300; sleep 0.2
  xdotool click 1; sleep 0.5
  xdotool mousedown 3; sleep 0.6; xdotool mouseup 3
  xdotool key Pause; sleep 0.5; shot paused-1; sleep 0.5; shot paused-2
  # Paused: the pointer is free.
  xdotool mousemove 1270 790; sleep 0.3
  pointer >"$out/pointer-paused"
  xdotool key Pause; sleep 0.5
  # Minimised and brought back: paused until the player resumes.
  xdotool windowminimize "$id"; sleep 0.6
  xdotool windowactivate "$id" 2>/dev/null || xdotool windowmap "$id"; sleep 0.8
  shot back-1; sleep 0.5; shot back-2
  # The score makes the empty table: leaving from the menu (Escape, Q) asks the
  # name first, and Escape there leaves.
  xdotool key Escape; sleep 0.3; xdotool key q; sleep 0.6
  shot escape-name
  kill -0 $game 2>/dev/null || { echo "brickfall left on Escape without asking the name"; exit 1; }
  xdotool key Escape
  for _ in $(seq 50); do kill -0 $game 2>/dev/null || break; sleep 0.1; done
  if kill -0 $game 2>/dev/null; then echo "brickfall did not leave on the second Escape"; kill $game; exit 1; fi
  wait $game

  # The demo: the built-in player with "DEMO" shown; a key hands over a game.
  SDL_AUDIODRIVER=dummy "$binary" --windowed --demo >>"$out/game.log" 2>&1 &
  game=$!
  id=$(xdotool search --sync --onlyvisible --name "^Brickfall$" | head -1)
  sleep 2
  X=$(xwininfo -id "$id" | awk "/Absolute upper-left X/ { print \$4 }")
  Y=$(xwininfo -id "$id" | awk "/Absolute upper-left Y/ { print \$4 }")
  shot demo
  xdotool key space; sleep 1
  shot taken-over
  # The game of the person now: Escape opens the menu, Q leaves.
  xdotool key Escape; sleep 0.3; xdotool key q
  for _ in $(seq 50); do kill -0 $game 2>/dev/null || break; sleep 0.1; done
  if kill -0 $game 2>/dev/null; then echo "the demo did not leave on Escape"; kill $game; exit 1; fi
  wait $game
' "$binary" "$out" || { echo "desktop play check: the windowed game failed"; cat "$out/game.log" 2>/dev/null; exit 1; }

fail() { echo "desktop play check: $*"; exit 1; }
read -r X Y <"$out/origin"

# The paddle's centre: the mean x of the bright pixels in its rows (y 466..480).
paddle_x() {
  convert "$out/$1.png" -crop 640x12+0+467 +repage -colorspace gray -threshold 70% txt:- |
    awk -F'[,:]' '/#FFFFFF|white/ { sum += $1; n++ } END { if (n) printf "%d\n", sum / n; else print -1 }'
}
near() { awk -v a="$1" -v b="$2" -v t="$3" 'BEGIN { exit !((a - b) ^ 2 <= t * t) }'; }
p1=$(paddle_x paddle-150); p2=$(paddle_x paddle-480)
near "$p1" 150 8 || fail "paddle at $p1 after the pointer went to 150"
near "$p2" 480 8 || fail "paddle at $p2 after the pointer went to 480"

# Held in the window while playing, free while paused.
eval "$(cat "$out/pointer-playing")"
[ "$X" -lt $(( $(cut -d" " -f1 "$out/origin") + 640 )) ] || fail "the pointer left the window while playing (x $X)"
eval "$(cat "$out/pointer-paused")"
[ "$X" -ge 1260 ] || fail "the pointer was held while paused (x $X)"
read -r X Y <"$out/origin"

# "P a u s e" in white at (283, 280); a paused picture stands still.
white=$(convert "$out/paused-1.png" -crop 76x16+281+280 +repage -colorspace gray -threshold 90% \
  -format '%[fx:mean]' info:)
awk -v w="$white" 'BEGIN { exit !(w > 0.05) }' || fail "no \"P a u s e\" text (white share $white)"
for pair in "paused-1 paused-2" "back-1 back-2"; do
  set -- $pair
  diff=$(compare -metric AE "$out/$1.png" "$out/$2.png" null: 2>&1 || true)
  [ "${diff%% *}" = "0" ] || fail "the picture moved while paused ($1 vs $2: $diff pixels)"
done

# "DEMO" in white at the bottom left during the demo, gone once the player took over.
demo_white() {
  convert "$out/$1.png" -crop 34x16+3+446 +repage -colorspace gray -threshold 90% -format '%[fx:mean]' info:
}
d1=$(demo_white demo); d2=$(demo_white taken-over)
awk -v a="$d1" -v b="$d2" 'BEGIN { exit !(a > 0.1 && b < a / 3) }' ||
  fail "\"DEMO\" share $d1 in the demo, $d2 after a key press"

# The game saw it all: the click, the held right button, the focus loss; it left paused.
grep -q 'h1=1' "$out/window.rec" || fail "no left click in the journal"
grep -q '"score":[1-9]' "$out/window.json" || fail "the clicked ball broke no brick"
grep -q 'd2=1' "$out/window.rec" || fail "no held right button in the journal"
grep -q 'f=[12]' "$out/window.rec" || fail "no focus loss in the journal"
grep -q '"paused":1' "$out/window.json" || fail "the game was not left paused after minimising"
grep -q '"lives":0' "$out/window.json" || fail "Escape did not end the game for the name entry"
grep -q 'tester' "$HOME/.local/share/brickfall/scores" || fail "the game left by Escape is not in the table"

# The windowed game replays headless to the same state.
SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy "$binary" --headless --replay "$out/window.rec" \
  --dump-state "$out/replay.json" || fail "the headless replay of the windowed game failed"
cmp -s "$out/window.json" "$out/replay.json" || fail "the headless replay ended in another state"
echo "desktop play check passed ($out)"
