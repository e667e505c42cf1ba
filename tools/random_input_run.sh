#!/usr/bin/env bash
# A bounded session of random input in a real window under Xvfb with openbox:
# `brickfall --windowed` (now and then `--windowed --daily`) with a fresh
# HOME, sent for MINUTES minutes pointer moves, clicks and holds of the three
# buttons, every key of the in-game help (F1 and its pages, P, Pause, G, M, S,
# -, +, Space, Shift, arrows, A/D), F11 and Alt+Enter, the table's keys (Up,
# Down, W, Return, Escape, letters and BackSpace for a name) and watches of
# the table's rows. Whenever the game leaves, it is started again. The random
# draws come from bash's $RANDOM with the seed printed first (SEED=N repeats
# a run's choices; the game's own timing still differs from run to run).
# Then every kept journal under that HOME (the main table's and the daily
# tables') must pass `brickfall --verify`; exit 1 when one does not, or when
# the game ended with a code other than 0.
#
#   bash tools/random_input_run.sh BINARY MINUTES [OUT_DIR]
set -euo pipefail
binary=$(realpath "${1:?usage: random_input_run.sh BINARY MINUTES [OUT_DIR]}")
minutes=${2:?usage: random_input_run.sh BINARY MINUTES [OUT_DIR]}
out=$(realpath -m "${3:-$(mktemp -d)}")
mkdir -p "$out"
home="$out/home"
rm -rf "$home"
mkdir -p "$home"
seed=${SEED:-$(( $(date +%s%N) % 1000000 ))}
echo "random input run: seed $seed, $minutes minutes, out $out"

xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
  set -u
  binary=$0 out=$1 home=$2 minutes=$3 seed=$4
  RANDOM=$seed
  openbox >/dev/null 2>&1 &
  sleep 1
  unset $(env | sed -n "s/^\\(XDG_[A-Z_]*\\)=.*/\\1/p")
  export HOME=$home USER=tester SDL_AUDIODRIVER=dummy
  deadline=$((SECONDS + minutes * 60))
  game="" window="" starts=0 bad=0
  X=0 Y=0 WIDTH=640 HEIGHT=480
  start() {
    starts=$((starts + 1))
    local args=(--windowed)
    [ $((RANDOM % 4)) = 0 ] && args+=(--daily)
    echo "$SECONDS s: start $starts: ${args[*]}" >>"$out/events"
    "$binary" "${args[@]}" >"$out/game-$starts.log" 2>&1 &
    game=$!
    window=""
    for _ in $(seq 50); do
      window=$(xdotool search --name "^Brickfall$" 2>/dev/null | head -n 1)
      [ -n "$window" ] && break
      kill -0 $game 2>/dev/null || break
      sleep 0.1
    done
    [ -n "$window" ] && xdotool windowactivate "$window" 2>/dev/null
    sleep 0.5
    place
  }
  place() {
    [ -n "$window" ] || return 0
    local geometry
    geometry=$(xdotool getwindowgeometry --shell "$window" 2>/dev/null) || return 0
    eval "$geometry"
  }
  ended() {
    local code=0
    wait $game || code=$?
    echo "$SECONDS s: game $starts left with code $code" >>"$out/events"
    if [ $code != 0 ]; then
      bad=$((bad + 1))
      echo "game $starts ended with code $code (log: $out/game-$starts.log)" >>"$out/bad-exits"
    fi
  }
  pause() { sleep "0.$(printf "%02d" $((5 + RANDOM % 45)))"; }
  # A point in the window, now and then just outside it.
  point() {
    px=$((X - 20 + RANDOM % (WIDTH + 40)))
    py=$((Y - 20 + RANDOM % (HEIGHT + 40)))
    # Full screen, the window starts at 0: xdotool takes no negative place.
    px=$((px < 0 ? 0 : px)) py=$((py < 0 ? 0 : py))
  }
  keys=(F1 Right Left p Pause g m s minus plus space Left Right Up Down a d F11 alt+Return
        w Return Up Down w BackSpace)
  holds=(Left Right a d)
  letters=(a b c d e f g h i j k l m n o p q r s t u v w x y z)
  start
  actions=0
  while [ $SECONDS -lt $deadline ]; do
    if ! kill -0 $game 2>/dev/null; then ended; start; continue; fi
    actions=$((actions + 1))
    roll=$((RANDOM % 100))
    if [ $roll -lt 30 ]; then
      point; xdotool mousemove $px $py
    elif [ $roll -lt 42 ]; then
      xdotool click $((1 + RANDOM % 3))
    elif [ $roll -lt 47 ]; then
      button=$((1 + RANDOM % 3))
      xdotool mousedown $button; point; xdotool mousemove $px $py; pause; xdotool mouseup $button
    elif [ $roll -lt 50 ]; then
      xdotool keydown shift; pause; pause; xdotool keyup shift
    elif [ $roll -lt 53 ]; then
      key=${holds[$((RANDOM % ${#holds[@]}))]}
      xdotool keydown $key; pause; pause; xdotool keyup $key
    elif [ $roll -lt 82 ]; then
      key=${keys[$((RANDOM % ${#keys[@]}))]}
      xdotool key $key
      case $key in F11|alt+Return) sleep 1; place ;; esac
    elif [ $roll -lt 90 ]; then
      xdotool type --delay 40 "${letters[$((RANDOM % 26))]}"
    elif [ $roll -lt 92 ]; then
      # A watch: W on the table, a while of it, then back.
      xdotool key w; sleep $((1 + RANDOM % 4))
      [ $((RANDOM % 2)) = 0 ] && xdotool key Right
      [ $((RANDOM % 3)) = 0 ] && xdotool key space
      sleep 1; xdotool key Escape
    elif [ $roll -lt 93 ]; then
      xdotool key Escape
    else
      # Let the game run a while (the ball falls, a game ends).
      sleep $((1 + RANDOM % 5))
    fi
    # Keep the window the one that takes the keys.
    [ $((actions % 25)) = 0 ] && [ -n "$window" ] && xdotool windowactivate "$window" 2>/dev/null
    pause
  done
  if kill -0 $game 2>/dev/null; then
    kill -TERM $game
    for _ in $(seq 30); do kill -0 $game 2>/dev/null || break; sleep 0.1; done
    kill -0 $game 2>/dev/null && { echo "game $starts still ran 3 s after SIGTERM" >>"$out/bad-exits"; kill -KILL $game; }
    ended
  fi
  echo "$actions actions, $starts launches, $bad ended badly" >"$out/summary"
' "$binary" "$out" "$home" "$minutes" "$seed"

cat "$out/summary"
status=0
if [ -s "$out/bad-exits" ]; then cat "$out/bad-exits"; status=1; fi
data="$home/.local/share/brickfall"
kept=0 verified=0
: >"$out/verify.txt"
while IFS= read -r -d '' journal; do
  kept=$((kept + 1))
  if line=$(HOME=$home "$binary" --verify "$journal" 2>&1); then
    verified=$((verified + 1))
    echo "$line" >>"$out/verify.txt"
  else
    echo "FAILED: $line" | tee -a "$out/verify.txt"
    status=1
  fi
done < <(find "$data" -name '*.rec' -type f -print0 2>/dev/null | sort -z)
echo "$kept kept journals, $verified verified"
exit $status
