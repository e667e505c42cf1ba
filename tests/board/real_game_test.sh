#!/usr/bin/env bash
# The board with the real game as its verifier: journals recorded headless are
# sent to a board on SQLite, which replays each with `brickfall --verify-json`
# and refuses each for what the game itself found in it.
#   bash tests/board/real_game_test.sh BOARD_BINARY GAME_BINARY
set -euo pipefail
board=$1
game=$2
tmp=$(mktemp -d)
board_pid=
cleanup() {
  [ -n "$board_pid" ] && kill -9 "$board_pid" 2>/dev/null
  rm -rf "$tmp"
}
trap cleanup EXIT
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy HOME=$tmp/home XDG_DATA_HOME= XDG_CONFIG_HOME=
mkdir "$tmp/home"

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
field() { python3 -c 'import json,sys; print(json.load(sys.stdin).get(sys.argv[1]))' "$1"; }

"$board" --db "$tmp/board.sqlite" --listen 127.0.0.1:0 --game "$game" --verify-seconds 60 2>"$tmp/board.log" &
board_pid=$!
port=
for _ in $(seq 100); do
  port=$(sed -n 's/.*listening on 127.0.0.1 port \([0-9]*\).*/\1/p' "$tmp/board.log")
  [ -n "$port" ] && break
  sleep 0.1
done
[ -n "$port" ] || { cat "$tmp/board.log"; exit 1; }
api() { curl -s -m 10 "http://127.0.0.1:$port$1" "${@:2}"; }
key=$(api /api/v1/players -X POST -d '{"name":"tester"}' | field key)

# name|the game's options|what the board says
while IFS='|' read -r what options words; do
  # shellcheck disable=SC2086
  "$game" --headless --record "$tmp/$what.rec" $options >/dev/null 2>&1 || true
  if [ "$what" = edited ]; then
    # A state hash in the middle of the game changed by hand.
    sed -i '200s/: [0-9a-f]\{8\}$/: 00000000/' "$tmp/$what.rec"
  fi
  id=$(api /api/v1/games -X POST -H "Authorization: Bearer $key" --data-binary "@$tmp/$what.rec" | field id)
  answer=
  for _ in $(seq 300); do
    answer=$(api "/api/v1/games/$id")
    case "$answer" in *'"state":"queued"'*) sleep 0.1 ;; *) break ;; esac
  done
  state=$(echo "$answer" | field state)
  reason=$(echo "$answer" | field reason)
  [ "$state" = refused ] || fail "$what: $state ($reason)"
  case "$reason" in *"$words"*) ;; *) fail "$what: [$words] not in [$reason]" ;; esac
  api "/api/v1/games/$id/journal" | cmp -s - "$tmp/$what.rec" || fail "$what: the journal came back changed"
done <<'CASES'
no serve, no end|--daily --frames 300|the game did not end
the built-in player|--daily --autoplay --frames 600|not played by a person
a free seed|--seed 7 --frames 300|not fair
edited|--daily --frames 300|does not replay
CASES

if [ "$failures" -ne 0 ]; then
  tail -n 30 "$tmp/board.log"
  exit 1
fi
echo "all passed"
