#!/usr/bin/env bash
# The time from the hand to the screen: under Xvfb (1280x720) with openbox the
# game shows a 640x480 window (or full screen with -- --fullscreen), the
# pointer is warped left and right over the paddle's line, and the paddle's
# strip is read until it changes (tools/latency). Prints every move, then the
# median, 90th percentile and largest. Run by hand:
#   bash tools/measure_latency.sh [BINARY] [MOVES] [-- GAME ARGS]
set -euo pipefail
binary=$(realpath "${1:-build/brickfall}")
moves=${2:-30}
shift $(( $# >= 2 ? 2 : $# ))
[ "${1:-}" = "--" ] && shift
tool=$(dirname "$binary")/latency
[ -x "$tool" ] || { echo "measure_latency: build the latency tool first (ninja -C build latency)"; exit 1; }
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
args=("$@")
[ ${#args[@]} -eq 0 ] && args=(--windowed)

HOME=$home XDG_DATA_HOME= XDG_CONFIG_HOME= xvfb-run -a -s "-screen 0 1280x720x24" bash -c '
  set -euo pipefail
  binary=$0 tool=$1 moves=$2; shift 3
  openbox >/dev/null 2>&1 &
  sleep 1
  SDL_AUDIODRIVER=dummy "$binary" --seed 3 "$@" >/dev/null 2>&1 &
  game=$!
  for _ in $(seq 100); do xdotool search --onlyvisible --name "^Brickfall$" >/dev/null 2>&1 && break; sleep 0.1; done
  sleep 2
  id=$(xdotool search --onlyvisible --name "^Brickfall$" | head -1)
  X=$(xwininfo -id "$id" | awk "/Absolute upper-left X/ { print \$4 }")
  Y=$(xwininfo -id "$id" | awk "/Absolute upper-left Y/ { print \$4 }")
  W=$(xwininfo -id "$id" | awk "/Width:/ { print \$2 }")
  H=$(xwininfo -id "$id" | awk "/Height:/ { print \$2 }")
  # The paddle'"'"'s rows are the bottom fortieth of the picture (the picture
  # may be letterboxed: watch the whole width).
  strip=$(( H / 40 > 4 ? H / 40 : 4 ))
  "$tool" "$X" $(( Y + H - strip - 2 )) "$W" "$strip" $(( X + W * 3 / 10 )) $(( X + W * 7 / 10 )) $(( Y + H / 2 )) "$moves"
  kill $game 2>/dev/null || true
  wait $game 2>/dev/null || true
' "$binary" "$tool" "$moves" "${args[@]}"
