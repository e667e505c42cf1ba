#!/usr/bin/env bash
# Starts brickfall full screen on a virtual X server with a window manager,
# takes a screenshot of the whole desktop, presses Escape and checks that the
# game left with exit code 0 and that the screenshot shows it.
set -euo pipefail
binary=$(realpath "${1:-build/brickfall}")
out=${2:-$(mktemp -d)}
mkdir -p "$out"

xvfb-run -a -s "-screen 0 1280x800x24" bash -c '
  set -u
  openbox >/dev/null 2>&1 &
  sleep 1
  SDL_AUDIODRIVER=dummy "$0" --seed 3 >"$1/game.log" 2>&1 &
  game=$!
  sleep 4
  import -window root "$1/desktop.png"
  xdotool mousemove 900 400
  sleep 0.5
  import -window root "$1/desktop-moved.png"
  # Escape opens the menu; Q there leaves at once.
  xdotool key Escape; sleep 0.3; xdotool key q
  for _ in $(seq 50); do kill -0 $game 2>/dev/null || break; sleep 0.1; done
  if kill -0 $game 2>/dev/null; then echo "brickfall did not leave on Escape"; kill $game; exit 1; fi
  wait $game
' "$binary" "$out"

# The game fills the 1280x800 desktop: black bars left and right, the picture between.
size=$(identify -format '%wx%h' "$out/desktop.png")
[ "$size" = "1280x800" ] || { echo "unexpected screenshot size $size"; exit 1; }
bar=$(convert "$out/desktop.png" -crop 100x800+0+0 -format '%[fx:maxima.intensity]' info:)
middle=$(convert "$out/desktop.png" -crop 800x800+240+0 -format '%[fx:mean]' info:)
awk -v b="$bar" -v m="$middle" 'BEGIN { if (b > 0.02 || m < 0.05) { print "desktop check: bars " b ", picture " m; exit 1 } }'
echo "desktop check passed ($out/desktop.png)"
