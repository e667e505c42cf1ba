#!/usr/bin/env bash
# The board's API, end to end over loopback, against one backend:
#   bash tests/board/api_test.sh sqlite|postgres BOARD_BINARY FAKE_GAME
# sqlite: a database file in a temporary folder. postgres: a temporary cluster
# (initdb and pg_ctl from /usr/lib/postgresql/15/bin) in that folder, reached
# by its socket there, listening on no TCP port, stopped at the end; skipped
# (exit 77) only when those programs are missing.
set -euo pipefail
backend=$1
board=$2
fake_game=$3
tmp=$(mktemp -d)
chmod 755 "$tmp"
pids=()
# shellcheck source=tests/board/pg_cluster.sh
source "$(dirname "$0")/pg_cluster.sh"

cleanup() {
  local pid
  for pid in "${pids[@]}"; do kill -9 "$pid" 2>/dev/null || true; done
  [ "$backend" = postgres ] && pg_cluster_stop "$tmp/pg"
  [ -n "${KEEP_TMP:-}" ] || rm -rf "$tmp"
}
trap cleanup EXIT

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
expect_eq() {  # WHAT EXPECTED ACTUAL
  if [ "$2" != "$3" ]; then fail "$1: expected [$2], got [$3]"; fi
}
expect_has() {  # WHAT NEEDLE HAYSTACK
  case "$3" in *"$2"*) ;; *) fail "$1: [$2] not in [$3]" ;; esac
}

case "$backend" in
  sqlite) db=$tmp/board.sqlite ;;
  postgres)
    if ! pg_cluster_available; then
      echo "SKIPPED: PostgreSQL 15 server programs are not installed ($PG_BIN); tools/deps.sh installs them"
      exit 77
    fi
    pg_cluster_start "$tmp/pg"
    db=$PG_URI
    ;;
  *) echo "backend: sqlite or postgres"; exit 2 ;;
esac

# start_board NAME [OPTIONS...]: starts a board, sets $port and $board_pid.
start_board() {
  local name=$1
  shift
  "$board" --db "$db" --listen 127.0.0.1:0 --game "$fake_game" --rate-posts 100000 --rate-reads 100000 \
    --verify-seconds 3 "$@" 2>>"$tmp/$name.log" &
  board_pid=$!
  pids+=("$board_pid")
  port=
  for _ in $(seq 100); do
    port=$(sed -n 's/.*listening on 127.0.0.1 port \([0-9]*\).*/\1/p' "$tmp/$name.log" | tail -n 1)
    [ -n "$port" ] && break
    sleep 0.1
  done
  [ -n "$port" ] || { cat "$tmp/$name.log"; echo "the board did not start"; exit 1; }
  : >"$tmp/$name.log.seen"
}
# Only the last board started answers: the log line of each new start names its own port.
stop_board() {
  kill "$board_pid"
  wait "$board_pid" 2>/dev/null || true
}

api() { curl -s -m 10 "http://127.0.0.1:$port$1" "${@:2}"; }
status_of() { curl -s -m 10 -o /dev/null -w '%{http_code}' "http://127.0.0.1:$port$1" "${@:2}"; }
field() { python3 -c 'import json,sys; v=json.load(sys.stdin); print(json.dumps(v.get(sys.argv[1])) if not isinstance(v.get(sys.argv[1]), str) else v[sys.argv[1]])' "$1"; }

register() { api /api/v1/players -X POST -d "{\"name\":\"$1\"}" | field key; }

# journal FILE SEED SCORE LEVEL [KEY=VALUE...]: a journal the stand-in game
# replays; KEY=VALUE sets a header line (token, player) or a fake line
# (ended, fair, game_ms, act, seconds, mark, frames: the frame lines text).
journal() {
  local file=$1 seed=$2 score=$3 level=$4
  shift 4
  local token="" mark="" player=person ended=true fair=true game_ms=1000 act="" seconds="" frames="t+16 x=100 : 0a0b0c0d"
  local kv
  for kv in "$@"; do
    local k=${kv%%=*} v=${kv#*=}
    case "$k" in
      token) token=$v ;; player) player=$v ;; ended) ended=$v ;; fair) fair=$v ;;
      game_ms) game_ms=$v ;; act) act=$v ;; seconds) seconds=$v ;; frames) frames=$v ;; mark) mark=$v ;;
    esac
  done
  {
    echo "brickfall-journal 2"
    echo "seed $seed"
    echo "player $player"
    [ -n "$token" ] && echo "token $token"
    echo "variables score level"
    echo "# fake score $score"
    echo "# fake level $level"
    echo "# fake ended $ended"
    echo "# fake fair $fair"
    echo "# fake game_ms $game_ms"
    [ -n "$act" ] && echo "# fake act $act"
    [ -n "$seconds" ] && echo "# fake seconds $seconds"
    [ -n "$mark" ] && echo "# fake mark $mark"
    echo "# fake digest $(printf '%s\n' "$frames" | sha256sum | cut -d' ' -f1)"
    printf '%s\n' "$frames"
  } >"$file"
}

submit() {  # KEY FILE -> the id
  api /api/v1/games -X POST -H "Authorization: Bearer $1" --data-binary "@$2" | field id
}

# wait_decided ID: the game once it is no longer queued (its JSON).
wait_decided() {
  local body
  for _ in $(seq 150); do
    body=$(api "/api/v1/games/$1")
    case "$body" in *'"state":"queued"'*) sleep 0.1 ;; *) echo "$body"; return ;; esac
  done
  echo "$body"
}

start_board main
day=$(api /api/v1/day)
date=$(echo "$day" | field date)
seed=$(echo "$day" | field seed)
token=$(echo "$day" | field token)
expect_eq "today is the UTC date" "$(date -u +%F)" "$date"
[[ "$token" =~ ^[A-Za-z0-9._~-]{1,200}$ ]] || fail "the token has characters a journal line cannot hold: $token"
expect_eq "the seed is the same on every ask" "$seed" "$(api /api/v1/day | field seed)"

echo "== players: names and keys"
alice=$(register "Alice")
bob=$(register "bob")
[[ "$alice" =~ ^[0-9a-f]{64}$ ]] || fail "a key is 64 hex digits: $alice"
while IFS='|' read -r name want; do
  expect_eq "registering [$name]" "$want" "$(status_of /api/v1/players -X POST -d "{\"name\":\"$name\"}")"
done <<'CASES'
  alice  |409
ALICE|409
|400
   |400
seventeen chars!!|400
tab\there|400
nul\u0000x|400
sixteen chars ok|201
CASES
expect_eq "a body that is no JSON" 400 "$(status_of /api/v1/players -X POST -d 'name=x')"

echo "== a game submitted and ranked"
journal "$tmp/a.rec" "$seed" 4100 3 token="$token"
id_a=$(submit "$alice" "$tmp/a.rec")
answer=$(wait_decided "$id_a")
expect_eq "state of a good game" ranked "$(echo "$answer" | field state)"
expect_eq "its rank" 1 "$(echo "$answer" | field rank)"
expect_eq "the games ranked on its day" 1 "$(echo "$answer" | field count)"
expect_eq "its score" 4100 "$(echo "$answer" | field score)"
expect_eq "its name" Alice "$(echo "$answer" | field name)"
expect_eq "it carries a token" false "$(echo "$answer" | field unclocked)"
expect_eq "its journal comes back byte for byte" "$(sha256sum <"$tmp/a.rec")" "$(api "/api/v1/games/$id_a/journal" | sha256sum)"

echo "== a copy refused, naming who sent it first"
# The same game under another header (a token line of its own): still a copy.
sed "s/^token .*/token $(api /api/v1/day | field token)/" "$tmp/a.rec" >"$tmp/copy.rec"
answer=$(wait_decided "$(submit "$bob" "$tmp/copy.rec")")
expect_eq "state of a copy" refused "$(echo "$answer" | field state)"
expect_has "a copy names the first sender" "sent first by Alice" "$(echo "$answer" | field reason)"

echo "== refusals of what the replay finds"
# name|journal arguments|words of the reason
while IFS='|' read -r what args words; do
  # shellcheck disable=SC2086
  journal "$tmp/r.rec" "$seed" 900 1 token="$token" frames="t+16 x=$RANDOM : 01020304" $args
  [ "$what" = "wrong seed" ] && journal "$tmp/r.rec" "$((seed ^ 1))" 900 1 token="$token" frames="t+16 x=$RANDOM : 0"
  [ "$what" = "edited" ] && sed -i 's/^t+16 x=\([0-9]*\)/t+16 x=9\1/' "$tmp/r.rec"
  answer=$(wait_decided "$(submit "$bob" "$tmp/r.rec")")
  expect_eq "$what: state" refused "$(echo "$answer" | field state)"
  expect_has "$what: reason" "$words" "$(echo "$answer" | field reason)"
done <<'CASES'
wrong seed||is not the board's seed
edited||does not replay
built-in player|player=built-in|not played by a person
unfair|fair=false|not fair
not ended|ended=false|did not end
longer than its token allows|game_ms=99999999|longer than
crash|act=crash|crashed
hang|act=hang|took too long
flood|act=flood|printed too much
nonsense|act=nonsense|no readable answer
CASES
expect_eq "the board still answers after the bad replays" 200 "$(status_of /api/v1/day)"

echo "== no token, or a forged one: ranked, marked unclocked"
for t in "" "2026-01-01.1767225600000.forgedforgedforgedforgedforgedforgedforged1"; do
  journal "$tmp/u.rec" "$seed" 50 1 ${t:+token=$t} frames="t+16 x=$RANDOM : 0"
  answer=$(wait_decided "$(submit "$bob" "$tmp/u.rec")")
  expect_eq "unclocked [$t]: state" ranked "$(echo "$answer" | field state)"
  expect_eq "unclocked [$t]: marked" true "$(echo "$answer" | field unclocked)"
done

echo "== keys and names"
journal "$tmp/k.rec" "$seed" 1 1 frames="t+16 x=$RANDOM : 0"
expect_eq "no key" 401 "$(status_of /api/v1/games -X POST --data-binary "@$tmp/k.rec")"
expect_eq "an unknown key" 401 "$(status_of /api/v1/games -X POST -H "Authorization: Bearer $(printf '%064d' 7)" --data-binary "@$tmp/k.rec")"
expect_eq "a key that is no key" 401 "$(status_of /api/v1/games -X POST -H "Authorization: Bearer x" --data-binary "@$tmp/k.rec")"
expect_eq "bob's key under Alice's name" 403 "$(status_of '/api/v1/games?name=alice' -X POST -H "Authorization: Bearer $bob" --data-binary "@$tmp/k.rec")"
expect_eq "bob's key under his own name" 202 "$(status_of '/api/v1/games?name=BOB' -X POST -H "Authorization: Bearer $bob" --data-binary "@$tmp/k.rec")"

echo "== a journal over the cap is refused before it is read"
# 9 MB announced and nothing sent: the answer comes while the body never does.
expect_eq "Content-Length over the cap" 413 "$(status_of /api/v1/games -X POST -H "Authorization: Bearer $alice" \
  -H 'Content-Length: 9437184' --data-binary '' -m 5)"
head -c 9000000 /dev/zero | tr '\0' a >"$tmp/big.rec"
expect_eq "a chunked body over the cap" 413 "$(status_of /api/v1/games -X POST -H "Authorization: Bearer $alice" \
  -H 'Transfer-Encoding: chunked' --data-binary "@$tmp/big.rec" -m 30)"
expect_eq "a player body over its cap" 413 "$(status_of /api/v1/players -X POST --data-binary "@$tmp/big.rec" -m 30)"

echo "== the ranking: score, then level, then the earlier game"
carol=$(register carol)
dave=$(register dave)
ids=()
for entry in "$carol 5000 2" "$dave 5000 4" "$carol 5000 4" "$dave 9000 1"; do
  set -- $entry
  journal "$tmp/o.rec" "$seed" "$2" "$3" token="$token" frames="t+16 x=$RANDOM$RANDOM : 0"
  id=$(submit "$1" "$tmp/o.rec")
  wait_decided "$id" >/dev/null
  ids+=("$id")
done
table=$(api "/api/v1/days/$date?top=5&around=alice")
order=$(echo "$table" | python3 -c 'import json,sys; print(" ".join(str(r["id"]) for r in json.load(sys.stdin)["rows"]))')
expect_eq "rows in order" "${ids[3]} ${ids[1]} ${ids[2]} ${ids[0]} $id_a" "$order"
expect_eq "the count of ranked games" 8 "$(echo "$table" | field count)"
around=$(echo "$table" | python3 -c 'import json,sys; print(" ".join(r["name"]+":"+str(r["rank"]) for r in json.load(sys.stdin)["around"]))')
expect_has "the rows around alice hold her row" "Alice:5" "$around"
expect_eq "the day's seed stays hidden while it is today" null "$(echo "$table" | field seed)"
# Yesterday's stays hidden too (a game begun with its token still counts); the day before's shows.
expect_eq "the seed of yesterday" null "$(api "/api/v1/days/$(date -u -d yesterday +%F)" | field seed)"
[[ "$(api "/api/v1/days/$(date -u -d '2 days ago' +%F)" | field seed)" =~ ^[0-9]+$ ]] ||
  fail "the seed of the day before yesterday is shown"
expect_eq "a rank as the game sees it" 2 "$(api "/api/v1/games/${ids[1]}" | field rank)"
expect_eq "of the games that day" 8 "$(api "/api/v1/games/${ids[1]}" | field count)"
expect_has "the days" "\"count\":8,\"date\":\"$date\"" "$(api /api/v1/days)"
expect_eq "a day that has not come" 404 "$(status_of /api/v1/days/2999-01-01)"
expect_eq "a day that is no day" 404 "$(status_of /api/v1/days/2026-02-30)"
expect_eq "an unknown game" 404 "$(status_of /api/v1/games/999999)"

echo "== names in the page are escaped"
evil=$(register '<b>&\"x'"'"'</b>')
journal "$tmp/e.rec" "$seed" 7 1 frames="t+16 x=$RANDOM : 0"
wait_decided "$(submit "$evil" "$tmp/e.rec")" >/dev/null
page=$(api /)
expect_has "the name escaped" "&lt;b&gt;&amp;&quot;x&#39;&lt;/b&gt;" "$page"
case "$page" in *'<b>&'*) fail "the raw name is in the page" ;; esac
expect_has "rows link their journals" "href=\"/api/v1/games/$id_a/journal\"" "$page"
expect_eq "a past day page" 200 "$(status_of /days/2020-01-01)"
expect_eq "a path in no route" 404 "$(status_of '/nowhere/%3Cscript%3E%22%0a%01')"

echo "== kill -9 of the board while games arrive: nothing acknowledged is lost, and a restart resumes the queue"
stop_board
start_board queued --verifiers 0
: >"$tmp/acked"
(
  for i in $(seq 200); do
    journal "$tmp/q$i.rec" "$seed" "$i" 1 frames="t+16 x=$i$RANDOM : q"
    out=$(curl -s -m 5 "http://127.0.0.1:$port/api/v1/games" -X POST -H "Authorization: Bearer $dave" \
      --data-binary "@$tmp/q$i.rec" -w ' %{http_code}' || true)
    case "$out" in *' 202') echo "${out%% *}" | field id >>"$tmp/acked" ;; esac
  done
) &
sender=$!
for _ in $(seq 300); do [ "$(wc -l <"$tmp/acked")" -ge 10 ] && break; sleep 0.05; done
kill -9 "$board_pid"
wait "$sender" || true
acked=$(wc -l <"$tmp/acked")
[ "$acked" -ge 10 ] || fail "too few games were sent before the kill: $acked"
start_board resumed --verifiers 2
lost=0
while read -r id; do
  state=$(wait_decided "$id" | field state)
  [ "$state" = ranked ] || { lost=$((lost + 1)); echo "game $id: $state"; }
done <"$tmp/acked"
expect_eq "acknowledged games lost or not ranked after the kill" 0 "$lost"
stop_board

echo "== kill -9 of a verifier in the middle of a replay: its claim runs out and another takes the game"
start_board nover --verifiers 0
journal "$tmp/s.rec" "$seed" 321 2 token="$(api /api/v1/day | field token)" act=slow seconds=2 frames="t+16 x=$RANDOM : s"
slow_id=$(submit "$dave" "$tmp/s.rec")
"$board" verify --db "$db" --game "$fake_game" --claim-seconds 3 --verify-seconds 10 2>>"$tmp/verifier1.log" &
verifier=$!
pids+=("$verifier")
for _ in $(seq 50); do
  grep -q "verifying games" "$tmp/verifier1.log" && break
  sleep 0.1
done
sleep 1
kill -9 "$verifier"
expect_eq "the game is still queued after the verifier died" queued "$(api "/api/v1/games/$slow_id" | field state)"
"$board" verify --db "$db" --game "$fake_game" --claim-seconds 30 --verify-seconds 10 2>>"$tmp/verifier2.log" &
pids+=("$!")
answer=$(wait_decided "$slow_id")
for _ in $(seq 5); do
  case "$answer" in *queued*) answer=$(wait_decided "$slow_id") ;; esac
done
expect_eq "the game left by the dead verifier" ranked "$(echo "$answer" | field state)"
stop_board

echo "== a board stopped in the middle of a replay gives the game back to the queue"
start_board stopping --verifiers 1 --verify-seconds 60
journal "$tmp/t.rec" "$seed" 654 2 act=slow seconds=30 mark="$tmp/replaying" frames="t+16 x=$RANDOM : t"
stopped_id=$(submit "$dave" "$tmp/t.rec")
for _ in $(seq 100); do [ -e "$tmp/replaying" ] && break; sleep 0.1; done
[ -e "$tmp/replaying" ] || fail "the slow replay did not start"
kill "$board_pid"
for _ in $(seq 100); do kill -0 "$board_pid" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$board_pid" 2>/dev/null; then fail "the board did not stop within 10 s of SIGTERM"; fi
wait "$board_pid" 2>/dev/null || true

echo "== rate limits"
start_board limited --verifiers 0 --rate-posts 2 --rate-reads 5
expect_eq "the game the stopped board was replaying" queued "$(api "/api/v1/games/$stopped_id" | field state)"
codes=""
for _ in 1 2 3; do codes+="$(status_of /api/v1/players -X POST -d '{"name":"r'"$RANDOM"'"}') "; done
expect_eq "posts over the limit" "201 201 429 " "$codes"
codes=""
for _ in $(seq 30); do codes+="$(status_of /api/v1/day) "; done
expect_has "reads over the limit" "429" "$codes"
# Each from an address of its own by its header: without --trust-proxy they
# share the one bucket the reads above emptied.
codes=""
for i in $(seq 10); do codes+="$(status_of /api/v1/day -H "X-Forwarded-For: 203.0.113.$i") "; done
expect_has "forwarded addresses not believed without --trust-proxy" "429" "$codes"
stop_board

echo "== behind a proxy: each forwarded address has its own limit"
start_board proxied --verifiers 0 --rate-posts 2 --rate-reads 5 --trust-proxy
codes=""
for from in 203.0.113.1 203.0.113.1 203.0.113.1 203.0.113.2 "203.0.113.2, 203.0.113.3"; do
  codes+="$(status_of /api/v1/players -X POST -H "X-Forwarded-For: $from" -d '{"name":"p'"$RANDOM$RANDOM"'"}') "
done
expect_eq "posts counted by the proxy's last address" "201 201 429 201 201 " "$codes"
# The line is written once the answer has gone: it may come a moment later.
logged=no
for _ in $(seq 50); do
  grep -q '^[0-9T:.-]*Z 203\.0\.113\.3 "POST"' "$tmp/proxied.log" && { logged=yes; break; }
  sleep 0.1
done
expect_eq "the log names the forwarded address" yes "$logged"
stop_board

echo "== the request log: one line per request, outside strings quoted"
# The path arrives decoded: its quote, line feed and control byte are escaped on its one line.
line=$(grep -a -F '"/nowhere/<script>\"\x0a\x01"' "$tmp/main.log" | head -n 1)
[[ "$line" =~ ^[0-9T:.-]+Z\ 127\.0\.0\.1\ \"GET\"\ .*\ 404\ [0-9]+\ [0-9.]+ms$ ]] ||
  fail "a log line: [$line]"

if [ "$failures" -ne 0 ]; then
  echo "$failures failed ($backend)"
  for f in "$tmp"/*.log; do echo "--- $f"; tail -n 20 "$f"; done
  exit 1
fi
echo "all passed ($backend)"
