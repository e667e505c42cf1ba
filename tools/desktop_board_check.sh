#!/usr/bin/env bash
# Three players and a world board on loopback, each player in a real X window
# (Xvfb 1280x960 and openbox) with a home of their own and one device:
#   ada (keyboard): plays the board's game of the day (--board URL), leaves
#       it with Escape and Q, keeps the name with Enter, says yes with Y to
#       the question before anything is sent; the game-over screen shows the
#       world rank;
#   bob (mouse): the same with clicks only, then opens "World board" in the
#       game-over menu and clicks ada's row: her game is fetched, replayed
#       here to check it, and watched in the window;
#   cleo (controller, BRICKFALL_TEST_PAD): plays and answers no with the
#       pad: nothing of hers reaches the board;
#   dora (keyboard): starts as the desktop entry does (no --board), types the
#       board's address in Options and opens its table from the menu.
# Then ada plays again while the board is killed (kill -9) in the middle of
# her game: the game waits in her data folder; she starts again with the
# board still down and plays the board's day as it was given earlier, with no
# start token; both games are sent when she starts the game once more with
# the board back (same database), the offline one ranked "unclocked". Last,
# `--board URL --scores` prints the table with her row marked.
# Checked: both games ranked (the second one "#N of 2"), bob's watch shows
# ada's game, cleo's answer kept and nothing sent, the waiting game sent at
# the next start, every program leaves with 0, the board's table in rank
# order. Screenshots: OUT_DIR/<player>-<screen>.png. Failures listed at the end.
#   bash tools/desktop_board_check.sh [BINARY [OUT_DIR]]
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

fail() { echo "board check: $*" | tee -a "$out/failures" >&2; }

if [ "$inside" = 0 ]; then
  [ -x "$binary" ] || { echo "board check: no program at $binary" >&2; exit 1; }
  [ -x "$(dirname "$binary")/brickfall-board" ] || { echo "board check: no brickfall-board beside $binary" >&2; exit 1; }
  mkdir -p "$out"
  rm -rf "$out"/*.png "$out"/*.log "$out"/home-* "$out"/pad "$out"/failures "$out"/board.sqlite*
  started=$(date +%s)
  timeout 600 xvfb-run -a -s "-screen 0 1280x960x24" bash "$0" --inside "$binary" "$out" "$here" ||
    fail "the passes ended early"
  echo "board check: $(($(date +%s) - started)) s, screenshots in $out"
  if [ -s "$out/failures" ]; then
    echo "board check failed: $(wc -l <"$out/failures") problem(s), listed above"
    exit 1
  fi
  echo "board check: both games ranked, one watched from the board, a no kept, a waiting game sent"
  exit 0
fi

board_bin=$(dirname "$binary")/brickfall-board
data=$(dirname "$binary")/data
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
url=http://127.0.0.1:$port
board_pid=
start_board() {
  "$board_bin" --db "$out/board.sqlite" --listen "127.0.0.1:$port" --game "$binary" 2>>"$out/board.log" &
  board_pid=$!
  for _ in $(seq 100); do
    curl -s -m 1 "$url/api/v1/day" >/dev/null && return 0
    sleep 0.1
  done
  fail "the board did not start (log: $out/board.log)"
  return 1
}
game="" window="" X=0 Y=0 player=""
cleanup() {
  [ -n "$game" ] && kill -9 "$game" 2>/dev/null
  [ -n "$board_pid" ] && kill "$board_pid" 2>/dev/null
}
trap cleanup EXIT
api() { curl -s -m 10 "$url$1"; }
field() { python3 -c 'import json,sys; print(json.load(sys.stdin).get(sys.argv[1]))' "$1"; }

openbox >/dev/null 2>&1 &
sleep 1
start_board || exit 1

start() {
  player=$1
  shift
  local home="$out/home-$player"
  mkdir -p "$home"
  HOME=$home XDG_DATA_HOME= XDG_CONFIG_HOME= USER=$player SDL_AUDIODRIVER=dummy \
    "$binary" --data "$data" --windowed "$@" >>"$out/$player.log" 2>&1 &
  game=$!
  window=$(timeout 20 xdotool search --sync --onlyvisible --name "^Brickfall$" | head -1)
  [ -n "$window" ] || { fail "$player: no window"; return 1; }
  sleep 1.5
  local info
  info=$(xwininfo -id "$window")
  X=$(awk '/Absolute upper-left X/ { print $4 }' <<<"$info")
  Y=$(awk '/Absolute upper-left Y/ { print $4 }' <<<"$info")
  xdotool windowactivate --sync "$window" >/dev/null 2>&1 || true
}
shot() { sleep 0.3; import -window root -crop "640x480+$X+$Y" +repage "$out/$player-$1.png"; }
click() { xdotool mousemove $((X + $1)) $((Y + $2)) click "${3:-1}"; sleep "${4:-0.6}"; }
pad() { for p in "$@"; do bash "$here/pad.sh" "$out/pad" press "$p"; sleep 0.4; done; }
alive() { kill -0 "$game" 2>/dev/null || { fail "$player: the game is gone at $1 (log: $out/$player.log)"; return 1; }; }
# Waits for a line in the player's log (at most $2 seconds).
wait_log() {
  local i
  for i in $(seq $((${2:-20} * 4))); do
    grep -q -- "$1" "$out/$player.log" && return 0
    sleep 0.25
  done
  return 1
}
leaves() {
  local i
  for i in $(seq 20); do kill -0 "$game" 2>/dev/null || break; sleep 0.5; done
  if kill -0 "$game" 2>/dev/null; then
    fail "$player: the game did not leave"
    kill -9 "$game"
  fi
  wait "$game"
  local code=$?
  [ "$code" = 0 ] || fail "$player: the game left with $code (log: $out/$player.log)"
  game=""
}
# A few seconds of play with the player's device, so that something scores.
play() {
  local i
  case $player in
  # Each device serves twice: a ball lost early is served again (three balls
  # last the few seconds).
  ada)
    for i in $(seq 8); do [ "$i" = 1 ] || [ "$i" = 5 ] && xdotool key space; xdotool keydown Left; sleep 0.3; xdotool keyup Left; xdotool keydown Right; sleep 0.3; xdotool keyup Right; done ;;
  bob)
    for i in $(seq 50); do
      xdotool mousemove $((X + 120 + (i * 37) % 400)) $((Y + 400))
      [ "$i" = 1 ] || [ "$i" = 25 ] && xdotool click 1
      sleep 0.1
    done ;;
  cleo)
    for i in $(seq 6); do [ "$i" = 1 ] || [ "$i" = 4 ] && pad a; bash "$here/pad.sh" "$out/pad" axis leftx -30000; sleep 0.4; bash "$here/pad.sh" "$out/pad" axis leftx 30000; sleep 0.4; done
    bash "$here/pad.sh" "$out/pad" axis leftx 0 ;;
  esac
}
# From play to the name entry and past it, the score kept.
to_game_over() {
  case $player in
  ada) xdotool key Escape; sleep 0.8; xdotool key q; sleep 1.2; xdotool key Return ;;
  # A middle click pauses, a click opens the menu; with a board its rows are
  # 22 pixels from 90: Leave is the eleventh. A click keeps the name.
  bob) click 320 240 2 0.8; click 320 240 1 0.8; click 320 $((90 + 22 * 10 + 11)) 1 1.2; click 320 240 1 ;;
  # Back opens the menu, Up goes round to Leave, A leaves, A keeps the name.
  cleo) pad back dpup a; sleep 0.8; pad a ;;
  esac
  sleep 1.5
}

# --- ada: keyboard, says yes ---
start ada --board "$url" || exit 1
play
shot play
alive "play" || exit 1
to_game_over
shot ask
alive "the question" || exit 1
xdotool key y
wait_log "ranked #1 of 1 today" 30 || fail "ada: her game was not ranked (log: $out/ada.log)"
sleep 1
shot over
xdotool key Escape
leaves
grep -q "^board $url yes [0-9a-f]* ada$" "$out/home-ada/.config/brickfall/boards" ||
  fail "ada: her boards file does not keep her yes and name"
[ "$(stat -c %a "$out/home-ada/.config/brickfall/boards")" = 600 ] || fail "ada: her boards file is not hers alone"
grep -q "^board $url$" "$out/home-ada/.config/brickfall/settings" || fail "ada: the board was not kept in her settings"

# --- bob: mouse, says yes, watches ada's game from the board ---
start bob --board "$url" || exit 1
play
alive "play" || exit 1
to_game_over
shot ask
click 320 332 1 1
wait_log "ranked #[12] of 2 today" 30 || fail "bob: his game was not ranked second of two (log: $out/bob.log)"
sleep 1
shot over
# The game-over menu's rows are 26 pixels from 112: World board is the fifth.
click 112 $((112 + 26 * 4 + 13)) 1 2
shot table
ada_rank=$(api "/api/v1/days/$(date -u +%F)?top=10" |
  python3 -c 'import json,sys; print([r["rank"] for r in json.load(sys.stdin)["rows"] if r["name"] == "ada"][0])')
click 320 $((122 + 24 * (ada_rank - 1) + 8)) 1 4
shot watch
alive "the watch" || exit 1
# The watch of a board game names it as the world's, and it plays: two shots differ.
sleep 1
shot watch-later
[ "$(compare -metric AE "$out/bob-watch.png" "$out/bob-watch-later.png" null: 2>&1)" != 0 ] ||
  fail "bob: the watched game does not move"
xdotool key Escape
sleep 1.5
shot back
xdotool key Escape
sleep 1
# Leave: the last of eleven rows.
click 112 $((112 + 26 * 10 + 13)) 1 1
leaves

# --- cleo: controller, says no ---
rm -f "$out/pad"
touch "$out/pad"
BRICKFALL_TEST_PAD=$out/pad start cleo --board "$url" || exit 1
play
alive "play" || exit 1
to_game_over
shot ask
pad dpdown a
sleep 2
shot over
pad b
sleep 0.5
xdotool key Escape
leaves
grep -q "^board $url no$" "$out/home-cleo/.config/brickfall/boards" || fail "cleo: her no was not kept"
grep -q "board: sent\|knows you as" "$out/cleo.log" && fail "cleo: something was sent after a no"
[ -z "$(find "$out/home-cleo/.local/share/brickfall/unsent" -type f ! -name day 2>/dev/null)" ] || fail "cleo: games wait to be sent after a no"

# --- ada again: the board dies during her game; the game waits, then goes ---
start ada --board "$url" || exit 1
play
kill -9 "$board_pid"
wait "$board_pid" 2>/dev/null
board_pid=
to_game_over
wait_log "it waits to be sent at the next start" 20 || fail "ada: no word that her game waits"
shot waits
xdotool key Escape
leaves
# With the board still down she starts again: the day's game as the board
# gave it earlier, played without a start token.
start ada --board "$url" || exit 1
wait_log "its game of today as it gave it earlier" 10 || fail "ada: no offline game of the board's day"
play
to_game_over
wait_log "it waits to be sent at the next start" 20 || fail "ada: no word that her offline game waits"
xdotool key Escape
leaves
waiting=$(find "$out/home-ada/.local/share/brickfall/unsent" -type f ! -name day | wc -l)
[ "$waiting" = 2 ] || fail "ada: $waiting games wait to be sent, not 2"
start_board || exit 1
start ada --board "$url" || exit 1
wait_log "sent a game that waited" 20 || fail "ada: the waiting games were not sent at the start"
xdotool key Escape
sleep 0.8
xdotool key q
leaves
waiting=$(find "$out/home-ada/.local/share/brickfall/unsent" -type f ! -name day | wc -l)
[ "$waiting" = 0 ] || fail "ada: $waiting games still wait after they were sent"

# --- dora: a desktop start without --board, the board set in Options by keyboard ---
start dora || exit 1
# Escape: the menu (no board yet: Options is the seventh row); the board's
# address is the fifteenth option, typed on its own screen.
xdotool key Escape; sleep 0.8
for _ in $(seq 6); do xdotool key Down; done
xdotool key Return; sleep 0.6
for _ in $(seq 14); do xdotool key Down; done
xdotool key Return; sleep 0.6
xdotool type --delay 30 "127.0.0.1:$port"
shot address
xdotool key Return; sleep 0.8
shot options
grep -q "^board $url$" "$out/home-dora/.config/brickfall/settings" || fail "dora: the board typed in Options was not kept"
# Back in the menu the board's two rows follow the daily game: its table.
xdotool key Escape; sleep 0.6
for _ in $(seq 4); do xdotool key Down; done
xdotool key Return; sleep 2
shot table
alive "the board's table" || exit 1
xdotool key Escape; sleep 0.5
xdotool key Escape; sleep 0.8
xdotool key Escape; sleep 0.8
xdotool key q
leaves

# The table: four games of two players, best first, as the API and --scores
# give it; the one played offline is the one marked unclocked.
for _ in $(seq 60); do
  count=$(api "/api/v1/days/$(date -u +%F)?top=10" | field count)
  [ "$count" = 4 ] && break
  sleep 0.5
done
[ "$count" = 4 ] || fail "the board ranked $count games, not 4"
api "/api/v1/days/$(date -u +%F)?top=10" | python3 -c '
import json, sys
rows = json.load(sys.stdin)["rows"]
scores = [r["score"] for r in rows]
assert scores == sorted(scores, reverse=True), scores
assert sorted({r["name"] for r in rows}) == ["ada", "bob"], rows
assert sum(r["unclocked"] for r in rows) == 1, rows
' || fail "the board's table is not both players' games, best first, one unclocked"
HOME=$out/home-ada XDG_DATA_HOME= XDG_CONFIG_HOME= "$binary" --board "$url" --scores >"$out/scores.txt" 2>&1 ||
  fail "--board --scores failed: $(cat "$out/scores.txt")"
grep -q "^World board 127.0.0.1:$port, .*: 4 games ranked" "$out/scores.txt" && grep -q "ada .*<- you" "$out/scores.txt" ||
  fail "--board --scores: $(cat "$out/scores.txt")"
exit 0
