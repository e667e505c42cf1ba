#!/usr/bin/env bash
# Measures what the game costs the machine in a real window: starts a virtual
# X server (1280x720 by default) with openbox, runs brickfall full screen,
# sweeps the pointer across the screen, and samples the game's CPU time and
# resident memory from /proc over a stretch of seconds, and the X server's CPU
# time. Repeats the run and prints each run and the median. With --peer it
# measures LBreakout2 (/usr/games/lbreakout2) the same way instead, driven
# from its menu by tools/peer.sh.
#
#   bash tools/measure_cpu.sh [options] [-- extra brickfall arguments]
#     --binary FILE   the game (default build/brickfall)
#     --runs N        runs to take the median of (default 3)
#     --seconds N     length of the measured stretch (default 10)
#     --warmup N      seconds to let the game settle before measuring (default 2)
#     --screen WxH    the virtual screen (default 1280x720)
#     --no-sweep      leave the pointer still
#     --screenshot F  a picture of the screen at the end of the first run's stretch
#     --peer          measure LBreakout2 instead; after "--" only --windowed (its
#                     640x480 window) or --fullscreen (the default)
#     --peer-at S     where the peer is measured: menu (its main menu), serve (a
#                     game, the ball resting on its paddle) or play (the default:
#                     the ball fired, and fired again when lost)
#
# Examples: the ball resting on the paddle, then a game played by the built-in player:
#   bash tools/measure_cpu.sh
#   bash tools/measure_cpu.sh -- --autoplay
# The game's own arguments follow "--"; --seed 1 is passed unless they name a
# seed, a journal to replay, a daily game or a race (the same game every time):
#   bash tools/measure_cpu.sh --no-sweep -- --replay game.rec
# The peer in play in its window, and in its menu full screen:
#   bash tools/measure_cpu.sh --peer -- --windowed
#   bash tools/measure_cpu.sh --peer --peer-at menu
set -euo pipefail
cd "$(dirname "$0")/.."

binary=build/brickfall
runs=3
seconds=10
warmup=2
screen=1280x720
sweep=1
screenshot=
peer=0
peer_at=play
while [ $# -gt 0 ]; do
  case "$1" in
    --binary) binary=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --seconds) seconds=$2; shift 2 ;;
    --warmup) warmup=$2; shift 2 ;;
    --screen) screen=$2; shift 2 ;;
    --no-sweep) sweep=0; shift ;;
    --screenshot) screenshot=$(realpath -m "$2"); shift 2 ;;
    --peer) peer=1; shift ;;
    --peer-at) peer_at=$2; peer=1; shift 2 ;;
    --) shift; break ;;
    *) echo "measure_cpu: unknown option $1" >&2; exit 2 ;;
  esac
done
game_args=("$@")
if [ "$peer" = 1 ]; then
  . "$(dirname "$0")/peer.sh"
  peer_mode=$(peer_mode_of fullscreen measure_cpu "${game_args[@]}") || exit 2
  case "$peer_at" in menu | serve | play) ;; *) echo "measure_cpu: --peer-at menu, serve or play" >&2; exit 2 ;; esac
  binary=${PEER_BINARY:-/usr/games/lbreakout2}
  label="LBreakout2, $peer_mode, $peer_at"
else
  case " ${game_args[*]-} " in *" --seed"* | *" --replay"* | *" --daily"* | *" --race"*) ;; *) game_args+=(--seed 1) ;; esac
  binary=$(realpath "$binary")
  label=${game_args[*]}
fi
[ -x "$binary" ] || { echo "measure_cpu: no game at $binary (build it first, or for --peer: apt-get install lbreakout2)" >&2; exit 1; }
for tool in xvfb-run openbox xdotool xwininfo; do
  command -v "$tool" >/dev/null || { echo "measure_cpu: $tool is missing (bash tools/deps.sh)" >&2; exit 1; }
done

# One run inside the virtual X server: prints "cpu_percent rss_mb xserver_cpu_percent".
one_run() {
  xvfb-run -a -s "-screen 0 ${screen}x24" bash -c '
    set -u
    binary=$1 seconds=$2 warmup=$3 sweep=$4 width=$5 log=$6 shot=$7 peer=$8 peer_mode=$9 peer_at=${10}
    shift 10
    openbox >/dev/null 2>&1 &
    wm=$!
    sleep 1
    if [ "$peer" = 1 ]; then
      . tools/peer.sh
      peer_home=$(mktemp -d)
      peer_binary=$binary
      peer_start "$peer_home" "$peer_mode" || exit 1
      peer_goto "$peer_at" || { peer_stop; exit 1; }
      game=$peer_pid
    else
      SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy} "$binary" "$@" >"$log" 2>&1 &
      game=$!
    fi
    # This run'"'"'s own X server: the Xvfb serving our display.
    xserver=$(pgrep -f "^Xvfb ${DISPLAY} " | head -1 || true)
    sweeper= server=
    if [ "$sweep" = 1 ]; then
      # Left and right across the whole screen, about one sweep a second.
      ( x=0; step=$((width / 25)); while :; do
          xdotool mousemove "$x" 360 2>/dev/null || exit 0
          x=$((x + step)); if [ $x -ge "$width" ] || [ $x -le 0 ]; then step=$((-step)); fi
          sleep 0.02
        done ) &
      sweeper=$!
    fi
    if [ "$peer" = 1 ] && [ "$peer_at" = play ]; then
      # A lost ball waits on the paddle to be fired again.
      ( while sleep 0.5; do peer_serve_again || exit 0; done ) &
      server=$!
    fi
    sleep "$warmup"
    ticks() { awk "{ print \$14 + \$15 }" "/proc/$1/stat" 2>/dev/null || echo 0; }
    hz=$(getconf CLK_TCK)
    start=$(date +%s.%N) g0=$(ticks $game) x0=0
    [ -n "$xserver" ] && x0=$(ticks $xserver)
    rss_max=0
    for _ in $(seq $((seconds * 4))); do
      sleep 0.25
      rss=$(awk "/^VmRSS:/ { print \$2 }" /proc/$game/status 2>/dev/null || echo 0)
      [ "${rss:-0}" -gt "$rss_max" ] && rss_max=$rss
    done
    end=$(date +%s.%N) g1=$(ticks $game) x1=0
    [ -n "$xserver" ] && x1=$(ticks $xserver)
    alive=1; kill -0 $game 2>/dev/null || alive=0
    [ -n "$shot" ] && import -window root "$shot" 2>/dev/null
    [ -n "$sweeper" ] && kill $sweeper 2>/dev/null
    [ -n "$server" ] && kill $server 2>/dev/null
    if [ "$peer" = 1 ]; then
      [ $alive = 0 ] && cp "$peer_home/peer.log" "$log"
      peer_stop
      rm -rf "$peer_home"
    else
      { xdotool key Escape; sleep 0.3; xdotool key q; } 2>/dev/null || true
      for _ in $(seq 50); do kill -0 $game 2>/dev/null || break; sleep 0.1; done
      kill $game 2>/dev/null || true
    fi
    kill $wm 2>/dev/null || true
    if [ $alive = 0 ]; then echo "measure_cpu: the game ended before the measurement did:" >&2; cat "$log" >&2; exit 1; fi
    awk -v g=$((g1 - g0)) -v x=$((x1 - x0)) -v hz=$hz -v s=$start -v e=$end -v r=$rss_max \
      "BEGIN { t = e - s; printf \"%.1f %.1f %.1f\n\", 100 * g / hz / t, r / 1024, 100 * x / hz / t }"
  ' measure "$binary" "$seconds" "$warmup" "$sweep" "${screen%x*}" "$log" "$1" "$peer" \
    "${peer_mode-}" "$peer_at" "${game_args[@]}"
}

log=$(mktemp)
trap 'rm -f "$log"' EXIT
results=()
for i in $(seq "$runs"); do
  shot=
  [ "$i" = 1 ] && shot=$screenshot
  line=$(one_run "$shot")
  read -r cpu rss xcpu <<<"$line"
  printf 'run %d: game %5.1f%% of one core, %6.1f MB resident; X server %5.1f%%\n' "$i" "$cpu" "$rss" "$xcpu"
  results+=("$line")
done
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
cpu=$(printf '%s\n' "${results[@]}" | awk '{ print $1 }' | median)
rss=$(printf '%s\n' "${results[@]}" | awk '{ print $2 }' | median)
xcpu=$(printf '%s\n' "${results[@]}" | awk '{ print $3 }' | median)
echo "median of $runs: game ${cpu}% of one core, ${rss} MB resident (peak); X server ${xcpu}%" \
     "[${screen}, ${label}]"
