#!/usr/bin/env bash
# Races a ghost in a real X window (Xvfb 1280x960 and openbox), three times,
# each time with one device and a home of its own:
#   keyboard:   a daily game (Space serves, the arrows move), Escape and Q
#               leave with the score kept (Enter keeps the name), then on the
#               game-over screen Right gives the table the keys and R races
#               the picked row (the game just played);
#   mouse:      the same with clicks only: a middle click pauses, a click on
#               the paused screen opens the menu, Leave, a click keeps the
#               name, "Race picked row";
#   controller: the test controller (BRICKFALL_TEST_PAD, tools/pad.sh): Back
#               opens the menu, Up goes round to Leave, A keeps the name, Down
#               twice to "Race picked row", A.
# In each race the ghost is played beside the new game, which is then left
# the same way to the game-over screen that puts both side by side.
# Screenshots: OUT_DIR/<run>-<screen>.png (the game's 640x480). Checked: the
# race's HUD has the gap's plate where the plain game has none; the program
# leaves with code 0; the day's table holds both games; the raced game's kept
# journal names the first game's by its digest (a race line); both verify as
# fair games of the day's seed. Failures are listed at the end (exit 1).
#   bash tools/desktop_race_check.sh [BINARY [OUT_DIR]]
set -uo pipefail

if [ "${1:-}" = --inside ]; then
  inside=1
  binary=$2 out=$3 here=$4
else
  inside=0
  here=$(cd "$(dirname "$0")" && pwd)
  binary=$(realpath "${1:-build/brickfall}")
  out=$(realpath -m "${2:-$(mktemp -d)}")
fi

fail() { echo "race check: $*" | tee -a "$out/failures" >&2; }

if [ "$inside" = 0 ]; then
  [ -x "$binary" ] || { echo "race check: no program at $binary" >&2; exit 1; }
  mkdir -p "$out"
  rm -rf "$out"/*.png "$out"/*.log "$out"/home-* "$out"/pad "$out"/failures
  started=$(date +%s)
  xvfb-run -a -s "-screen 0 1280x960x24" bash "$0" --inside "$binary" "$out" "$here" ||
    fail "the passes ended early"
  echo "race check: $(($(date +%s) - started)) s, screenshots in $out"
  if [ -s "$out/failures" ]; then
    echo "race check failed: $(wc -l <"$out/failures") problem(s), listed above"
    exit 1
  fi
  echo "race check: every pass raced its ghost"
  exit 0
fi

openbox >/dev/null 2>&1 &
sleep 1
data=$(dirname "$binary")/data
game="" window="" X=0 Y=0 run=""
start() {
  run=$1
  shift
  local home="$out/home-$run"
  mkdir -p "$home"
  HOME=$home XDG_DATA_HOME= XDG_CONFIG_HOME= USER=tester SDL_AUDIODRIVER=dummy \
    "$binary" --data "$data" --windowed --daily "$@" >"$out/$run.log" 2>&1 &
  game=$!
  window=$(timeout 15 xdotool search --sync --onlyvisible --name "^Brickfall$" | head -1)
  [ -n "$window" ] || { fail "$run: no window"; return 1; }
  sleep 1.5
  local info
  info=$(xwininfo -id "$window")
  X=$(awk '/Absolute upper-left X/ { print $4 }' <<<"$info")
  Y=$(awk '/Absolute upper-left Y/ { print $4 }' <<<"$info")
  xdotool windowactivate --sync "$window" >/dev/null 2>&1 || true
}
shot() { sleep 0.3; import -window root -crop "640x480+$X+$Y" +repage "$out/$run-$1.png"; }
mean() { convert "$out/$run-$1.png" -crop "$2" +repage -format "%[fx:mean]" info:; }
click() { xdotool mousemove $((X + $1)) $((Y + $2)) click "${3:-1}"; sleep "${4:-0.5}"; }
pad() { for p in "$@"; do bash "$here/pad.sh" "$out/pad" press "$p"; sleep 0.35; done; }
alive() { kill -0 "$game" 2>/dev/null || { fail "$run: the game is gone at $1 (log: $out/$run.log)"; return 1; }; }
# Play for a few seconds with the run's device, so that something scores.
play() {
  local i
  case $run in
  keyboard)
    xdotool key space
    for i in $(seq 8); do xdotool keydown Left; sleep 0.3; xdotool keyup Left; xdotool keydown Right; sleep 0.3; xdotool keyup Right; done ;;
  mouse)
    click 320 400 1 0.2
    for i in $(seq 50); do xdotool mousemove $((X + 120 + (i * 37) % 400)) $((Y + 400)); sleep 0.1; done ;;
  pad)
    pad a
    for i in $(seq 6); do bash "$here/pad.sh" "$out/pad" axis leftx -30000; sleep 0.4; bash "$here/pad.sh" "$out/pad" axis leftx 30000; sleep 0.4; done
    bash "$here/pad.sh" "$out/pad" axis leftx 0 ;;
  esac
}
# From play to the game-over screen, the score kept under the offered name.
to_table() {
  case $run in
  keyboard) xdotool key Escape; sleep 0.8; xdotool key q; sleep 1; shot "$1-name"; xdotool key Return ;;
  mouse) click 320 240 2 0.8; click 320 240 1 0.8; click 320 $((98 + 26 * 8 + 13)) 1 1; shot "$1-name"; click 320 240 1 ;;
  pad) pad back; pad dpup; pad a; sleep 0.5; shot "$1-name"; pad a ;;
  esac
  sleep 1.5
  shot "$1-over"
}
race_row() {
  case $run in
  keyboard) xdotool key Right; sleep 0.4; xdotool key r ;;
  mouse) click 112 $((112 + 26 + 13)) 1 ;;
  pad) pad dpdown dpdown a ;;
  esac
  sleep 2.5
}
pass() {
  start "$@" || return
  play
  shot plain
  alive "the first game" || return
  to_table first
  alive "the first game-over screen" || return
  race_row
  alive "the race" || return
  play
  shot race
  sleep 2
  shot race-later
  # The gap to the ghost stands on a plate under the lives in a race only.
  local plain raced
  plain=$(mean plain 100x16+2+32)
  raced=$(mean race 100x16+2+32)
  awk -v a="$plain" -v b="$raced" 'BEGIN { d = a - b; exit !(d > 0.02 || d < -0.02) }' ||
    fail "$run: no gap to the ghost in the HUD (plain $plain, race $raced)"
  to_table race
  case $run in
  keyboard) xdotool key Escape ;;
  mouse) click 112 $((112 + 26 * 9 + 13)) 1 ;;
  pad) pad a ;;
  esac
  local code
  for i in $(seq 20); do kill -0 "$game" 2>/dev/null || break; sleep 0.5; done
  if kill -0 "$game" 2>/dev/null; then
    fail "$run: the game did not leave"
    kill "$game"
  fi
  wait "$game"
  code=$?
  [ "$code" = 0 ] || fail "$run: the game left with code $code (log: $out/$run.log)"
  local day table rows first second digest
  day=$(ls "$out/home-$run/.local/share/brickfall/daily/" 2>/dev/null | head -1)
  table=$out/home-$run/.local/share/brickfall/daily/$day/scores
  rows=$(grep -c $'\t' "$table" 2>/dev/null)
  [ "${rows:-0}" = 2 ] || { fail "$run: the day's table has ${rows:-no} rows, not 2 ($table)"; return; }
  # The first game is the one marked first of the day (column 7).
  first=$(awk -F'\t' '$7 == 1 { print $5 }' "$table")
  second=$(awk -F'\t' '$7 == 0 { print $5 }' "$table")
  local games=$out/home-$run/.local/share/brickfall/daily/$day/games
  digest=$(awk -F'\t' '$7 == 1 { print $8 }' "$table")
  grep -q "^race $digest\$" "$games/$second.rec" ||
    fail "$run: the raced game's journal does not name the first game's ($digest)"
  for g in "$first" "$second"; do
    local verdict
    verdict=$("$binary" --data "$data" --verify-json "$games/$g.rec")
    grep -q '"verified":true' <<<"$verdict" && grep -q '"fair":true' <<<"$verdict" ||
      fail "$run: $g does not verify as a fair game: $verdict"
  done
}

pass keyboard
pass mouse
: >"$out/pad"
BRICKFALL_TEST_PAD="$out/pad" pass pad
exit 0
