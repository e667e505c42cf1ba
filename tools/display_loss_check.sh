#!/usr/bin/env bash
# The game under a real X server that goes away, and under stop signals:
#  - the X server is killed under a running game: the game is gone within 2 s,
#    with exit code 1 and one line "brickfall: lost the display ...";
#  - SIGTERM, SIGINT and SIGHUP (while playing, paused, and right at start-up)
#    end it within 1 s with exit code 0, like closing the window.
set -uo pipefail
# Job control: background jobs keep SIGINT instead of having it ignored.
set -m
binary=$(realpath "${1:-build/brickfall}")
work=$(mktemp -d)
xserver=""
failures=0
trap '[ -n "$xserver" ] && kill "$xserver" 2>/dev/null; rm -rf "$work"' EXIT

fail() { echo "display loss check: $*"; failures=$((failures + 1)); }

# Starts Xvfb on a free display number and a window manager; sets DISPLAY and xserver.
start_x() {
  : >"$work/display"
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
  xserver=$!
  for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
  export DISPLAY=":$(head -n1 "$work/display")"
  openbox >/dev/null 2>&1 &
  sleep 0.5
}

# Starts the game in a window and waits until it has shown a window.
start_game() {
  SDL_AUDIODRIVER=dummy env --default-signal=HUP,INT,TERM "$binary" --windowed --seed 3 >"$work/game.log" 2>&1 &
  game=$!
  for _ in $(seq 100); do
    xdotool search --name Brickfall >/dev/null 2>&1 && break
    sleep 0.05
  done
  sleep "${1:-1}"
}

# Waits up to $1 seconds for the game to end; sets code and took (ms). 
wait_gone() {
  local start=$(date +%s%N) limit=$(( $1 * 10 ))
  for _ in $(seq "$limit"); do kill -0 "$game" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$game" 2>/dev/null; then
    took=-1
    kill -KILL "$game" 2>/dev/null
    wait "$game" 2>/dev/null
    code=-1
    return
  fi
  wait "$game"
  code=$?
  took=$(( ($(date +%s%N) - start) / 1000000 ))
}

# 1. The X server goes away under a running game: stopped, and killed outright.
for stop in TERM KILL; do
  start_x
  start_game 2
  kill -0 "$game" 2>/dev/null || fail "the game did not start: $(cat "$work/game.log")"
  kill -"$stop" "$xserver"
  wait "$xserver" 2>/dev/null
  xserver=""
  wait_gone 2
  if [ "$took" -lt 0 ]; then
    fail "the game ran on for more than 2 s after SIG$stop to the X server"
  else
    [ "$code" -eq 1 ] || fail "exit code $code after SIG$stop to the X server (want 1)"
    lines=$(grep -c . "$work/game.log")
    grep -q "^brickfall: lost the display" "$work/game.log" && [ "$lines" -eq 1 ] ||
      fail "want one line 'brickfall: lost the display ...', got: $(cat "$work/game.log")"
    echo "SIG$stop to the X server: the game left in ${took} ms with exit code $code"
  fi
done

# 2. Stop signals while playing, while paused, and at start-up.
start_x
for signal in TERM INT HUP; do
  start_game 1
  kill -"$signal" "$game"
  wait_gone 1
  [ "$took" -ge 0 ] && [ "$code" -eq 0 ] || fail "SIG$signal while playing: exit code $code, ${took} ms"
  echo "SIG$signal while playing: left in ${took} ms with exit code $code"
done

start_game 1
xdotool key Pause
sleep 0.3
kill -TERM "$game"
wait_gone 1
[ "$took" -ge 0 ] && [ "$code" -eq 0 ] || fail "SIGTERM while paused: exit code $code, ${took} ms"
echo "SIGTERM while paused: left in ${took} ms with exit code $code"

SDL_AUDIODRIVER=dummy env --default-signal=HUP,INT,TERM "$binary" --windowed --seed 3 >"$work/game.log" 2>&1 &
game=$!
# The game catches stop signals from its first moment on: wait for that (a
# loaded machine may take longer than any fixed delay to get there), then
# stop it while the window and renderer are still starting.
for _ in $(seq 500); do
  mask=$(awk '/^SigCgt:/ { print $2 }' "/proc/$game/status" 2>/dev/null || true)
  [ -n "$mask" ] && (( 0x$mask & 0x4000 )) && break
  sleep 0.01
done
kill -TERM "$game"
# Start-up itself takes about half a second; the signal is seen as it ends.
wait_gone 2
[ "$took" -ge 0 ] && [ "$code" -eq 0 ] || fail "SIGTERM at start-up: exit code $code, ${took} ms"
echo "SIGTERM at start-up: left in ${took} ms with exit code $code"

if [ "$failures" -ne 0 ]; then exit 1; fi
echo "display loss check passed"
