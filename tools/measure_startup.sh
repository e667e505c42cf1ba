#!/usr/bin/env bash
# Measures how long brickfall takes from exec to its first frame on screen, in
# a real window: a virtual X server (1280x720 by default) with openbox, the
# game started with --timings --frames 3, the moment of exec handed to it to
# the microsecond (BRICKFALL_LAUNCH_NS). Repeats the run and prints each run's
# phases on one line and the median.
#
#   bash tools/measure_startup.sh [options] [-- extra brickfall arguments]
#     --binary FILE   the game (default build/brickfall)
#     --runs N        runs to take the median of (default 5)
#     --screen WxH    the virtual screen (default 1280x720)
# Example, in a window instead of full screen:
#   bash tools/measure_startup.sh -- --windowed
set -euo pipefail
cd "$(dirname "$0")/.."

binary=build/brickfall
runs=5
screen=1280x720
while [ $# -gt 0 ]; do
  case "$1" in
    --binary) binary=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --screen) screen=$2; shift 2 ;;
    --) shift; break ;;
    *) echo "measure_startup: unknown option $1" >&2; exit 2 ;;
  esac
done
binary=$(realpath "$binary")
[ -x "$binary" ] || { echo "measure_startup: no game at $binary (build it first)" >&2; exit 1; }
for tool in xvfb-run openbox; do
  command -v "$tool" >/dev/null || { echo "measure_startup: $tool is missing (bash tools/deps.sh)" >&2; exit 1; }
done

# One run: prints the phases, "name ms;" each, and last the time to the first frame shown.
one_run() {
  xvfb-run -a -s "-screen 0 ${screen}x24" bash -c '
    binary=$1; shift
    openbox >/dev/null 2>&1 &
    sleep 1
    log=$(mktemp)
    SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy} BRICKFALL_LAUNCH_NS=$(date +%s%N) \
      "$binary" --timings --frames 3 --seed 1 "$@" 2>"$log" >/dev/null || true
    sed -n -e "s/^brickfall: timings: exec to main *\([0-9.]*\) ms$/exec to main \1;/p" \
      -e "s/^brickfall: timings: \(.*[^ ]\) \{2,\}\([0-9.]*\) ms *(.*/\1 \2;/p" "$log" | tr "\n" " "
    sed -n "s/^brickfall: timings: first frame shown *\([0-9.]*\) ms since exec/=> \1/p" "$log"
    rm -f "$log"
  ' _ "$binary" "$@"
}

results=()
for i in $(seq 1 "$runs"); do
  line=$(one_run "$@")
  echo "run $i: $line"
  results+=("$(sed -n 's/.*=> \([0-9.]*\).*/\1/p' <<<"$line")")
done
printf '%s\n' "${results[@]}" | sort -n | awk -v screen="$screen" '
  { v[NR] = $1 }
  END {
    if (NR == 0 || v[1] == "") { print "measure_startup: no run showed a frame"; exit 1 }
    printf "median of %d: first frame on screen %.1f ms after exec (best %.1f, worst %.1f) [%s]\n",
      NR, v[int((NR + 1) / 2)], v[1], v[NR], screen
  }'
