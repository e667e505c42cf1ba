#!/usr/bin/env bash
# The time from the hand to the screen: under Xvfb (1280x720) with openbox the
# game shows a 640x480 window (or full screen with -- --fullscreen), the
# pointer is warped left and right over the paddle's line, and the paddle's
# strip is read until it changes (tools/latency). Prints every move, then the
# median, 90th percentile and largest. Run by hand:
#   bash tools/measure_latency.sh [--in-play] [BINARY] [MOVES] [-- GAME ARGS]
# With --in-play the ball is served (and served again, a click every 0.4 s)
# so balls, debris and capsules change the picture every frame while the
# paddle is moved, and only the paddle's lower rows under the pointer's goal
# are watched (tools/latency BOX).
# With --peer, LBreakout2 (/usr/games/lbreakout2, driven by tools/peer.sh) in
# its 640x480 window, or full screen with -- --fullscreen, the ball resting on
# its paddle; the latency tool is build/latency (or $LATENCY_TOOL):
#   bash tools/measure_latency.sh [--in-play] --peer [MOVES] [-- --windowed | --fullscreen]
# (in play the peer's ball is fired, and fired again when lost).
set -euo pipefail
tools=$(cd "$(dirname "$0")" && pwd)
peer=0 in_play=0
if [ "${1:-}" = --in-play ]; then in_play=1; shift; fi
if [ "${1:-}" = --peer ]; then peer=1; shift; fi
if [ "$peer" = 1 ]; then
  binary=${PEER_BINARY:-/usr/games/lbreakout2}
  tool=$(realpath "${LATENCY_TOOL:-$tools/../build/latency}")
else
  binary=$(realpath "${1:-build/brickfall}")
  [ $# -gt 0 ] && [ "$1" != -- ] && shift
  tool=$(dirname "$binary")/latency
fi
moves=30
if [ $# -gt 0 ] && [ "$1" != -- ]; then moves=$1; shift; fi
[ "${1:-}" = "--" ] && shift
[ -x "$binary" ] || { echo "measure_latency: no game at $binary (build it, or for --peer: apt-get install lbreakout2)"; exit 1; }
[ -x "$tool" ] || { echo "measure_latency: build the latency tool first (ninja -C build latency)"; exit 1; }
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
args=("$@")
if [ "$peer" = 1 ]; then
  . "$tools/peer.sh"
  mode=$(peer_mode_of window measure_latency "${args[@]}") || exit 2
  HOME=$home xvfb-run -a -s "-screen 0 1280x720x24" bash -c '
    set -euo pipefail
    tool=$0 moves=$1 mode=$2 home=$3 in_play=$6
    openbox >/dev/null 2>&1 &
    sleep 1
    . "$4"
    peer_binary=$5
    peer_start "$home" "$mode"
    # The peer puts the pointer back in the middle of its picture after each
    # move, so the warps left and right of the middle move its paddle there
    # and back.
    status=0
    state=serve top=$peer_paddle_top rows=$peer_paddle_rows box=0
    if [ "$in_play" = 1 ]; then
      # Its paddle does not follow the pointer to where it goes, so the whole
      # width of the paddle'"'"'s lower rows is watched (a lost ball or a falling
      # bonus crossing them counts too: a little in the peer'"'"'s favour).
      state=play top=$(( peer_paddle_top + peer_paddle_rows / 2 )) rows=$(( peer_paddle_rows / 2 )) box=640
    fi
    peer_goto $state || { peer_stop; exit 1; }
    [ "$in_play" = 1 ] && ( while sleep 0.5; do peer_serve_again || exit 0; done ) &
    "$tool" "$peer_x" $(( peer_y + top )) 640 "$rows" $(( peer_x + 192 )) $(( peer_x + 448 )) \
      $(( peer_y + 240 )) "$moves" "$box" || status=$?
    peer_stop
    exit $status
  ' "$tool" "$moves" "$mode" "$home" "$tools/peer.sh" "$binary" "$in_play"
  exit
fi
[ ${#args[@]} -eq 0 ] && args=(--windowed)

HOME=$home XDG_DATA_HOME= XDG_CONFIG_HOME= xvfb-run -a -s "-screen 0 1280x720x24" bash -c '
  set -euo pipefail
  binary=$0 tool=$1 moves=$2 in_play=$3; shift 4
  openbox >/dev/null 2>&1 &
  sleep 1
  # Seed 3 unless the arguments bring their game (a seed, a daily game, a race).
  seed=(--seed 3)
  case " $* " in *" --seed"* | *" --daily"* | *" --race"* | *" --replay"*) seed=() ;; esac
  SDL_AUDIODRIVER=dummy "$binary" "${seed[@]}" "$@" >/dev/null 2>&1 &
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
  top=$(( Y + H - strip - 2 )) rows=$strip box=0
  if [ "$in_play" = 1 ]; then
    # The paddle (16 rows centred on row 473 of 480) below where a ball bounces.
    top=$(( Y + H * 472 / 480 )) rows=$(( H * 6 / 480 )) box=$(( W / 20 ))
    (while kill -0 $game 2>/dev/null; do xdotool click 1 2>/dev/null; sleep 0.4; done) &
  fi
  "$tool" "$X" "$top" "$W" "$rows" $(( X + W * 3 / 10 )) $(( X + W * 7 / 10 )) $(( Y + H / 2 )) "$moves" "$box"
  kill $game 2>/dev/null || true
  wait $game 2>/dev/null || true
' "$binary" "$tool" "$moves" "$in_play" "${args[@]}"
