#!/usr/bin/env bash
# Measures the world board on loopback, on SQLite and (when its programs are
# installed) on a temporary PostgreSQL cluster: reads a second with their
# median and 99th percentile at 50 and 500 readers (as fast as answered, and
# paced at 5,000 a second), journals verified a minute (with the stand-in game
# of the tests, and with the real game's 10-minute games when it is built),
# the real verifier alone on a 10-minute game (its time, frames a second per
# core and memory), and each process's memory. Bounded: each read run lasts
# SECONDS, every count is fixed, every wait has an end.
#   bash tools/board_load.sh [BUILD_DIR [SECONDS [sqlite|postgres|both]]]
#                                                  (default build/, 5, both)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
seconds=${2:-5}
backends=${3:-both}
long_games=40
board=$build/brickfall-board
load=$build/board_load
fake=$PWD/tests/board/fake_game.sh
real=$build/brickfall
for f in "$board" "$load"; do
  [ -x "$f" ] || { echo "board_load: build $f first (ninja -C $build brickfall-board board_load)"; exit 1; }
done
# shellcheck source=tests/board/pg_cluster.sh
source tests/board/pg_cluster.sh
tmp=$(mktemp -d)
board_pid=
verifier=
cleanup() {
  [ -n "$verifier" ] && kill -9 "$verifier" 2>/dev/null
  [ -n "$board_pid" ] && kill -9 "$board_pid" 2>/dev/null
  pg_cluster_stop "$tmp/pg"
  rm -rf "$tmp"
}
trap cleanup EXIT
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy HOME=$tmp/home XDG_DATA_HOME= XDG_CONFIG_HOME=
mkdir "$tmp/home"
field() { python3 -c 'import json,sys; print(json.load(sys.stdin).get(sys.argv[1]))' "$1"; }
kb() { awk "/^$2/ {print \$2}" "/proc/$1/status"; }

start_board() {  # DB LOG: a board with no verifier of its own
  "$board" --db "$1" --listen 127.0.0.1:0 --rate-reads 0 --rate-posts 0 --verifiers 0 2>"$2" &
  board_pid=$!
  port=
  for _ in $(seq 100); do
    port=$(sed -n 's/.*listening on 127.0.0.1 port \([0-9]*\).*/\1/p' "$2")
    [ -n "$port" ] && break
    sleep 0.1
  done
  [ -n "$port" ] || { cat "$2"; exit 1; }
}
stop_board() {
  kill "$board_pid"
  wait "$board_pid" 2>/dev/null || true
  board_pid=
}
api() { curl -s -m 10 "http://127.0.0.1:$port$1" "${@:2}"; }
now() { date +%s.%N; }
# A rate from a count and two times: "COUNT START END" -> a minute's worth.
per_minute() { awk -v n="$1" -v a="$2" -v b="$3" 'BEGIN { printf "%.1f s: %.0f a minute", b - a, 60 * n / (b - a) }'; }

# send_all COUNT KEY FILE-PATTERN: sends COUNT journals (FILE-PATTERN with %d
# for the number) to the board, which queues them; sets ids.
send_all() {
  local count=$1 key=$2 pattern=$3 start i answer
  ids=()
  start=$(now)
  for i in $(seq "$count"); do
    # shellcheck disable=SC2059
    answer=$(api /api/v1/games -X POST -H "Authorization: Bearer $key" --data-binary "@$(printf "$pattern" "$i")")
    ids+=("$(echo "$answer" | sed -n 's/.*"id":\([0-9]*\).*/\1/p')")
  done
  echo "  $count journals sent and stored in $(per_minute "$count" "$start" "$(now)") (one curl after another)"
}

# verify_all DB GAME WHAT FRAMES: a verifier process of 2 workers takes the
# queued games; the time until every one of ids is decided (at most 10
# minutes), the rate, the replays' CPU time and the verifier's own memory.
verify_all() {
  local db=$1 game=$2 what=$3 frames=$4 start end id ticks cpu until
  start=$(now)
  "$board" verify --db "$db" --game "$game" --verifiers 2 2>>"$tmp/verify.log" &
  verifier=$!
  until=$((SECONDS + 600))
  for id in "${ids[@]}"; do
    while [ "$SECONDS" -lt "$until" ]; do
      case "$(api "/api/v1/games/$id")" in *'"state":"queued"'*) sleep 0.05 ;; *) break ;; esac
    done
  done
  end=$(now)
  [ "$SECONDS" -lt "$until" ] || echo "  (gave up waiting after 10 minutes: the figure below is wrong)"
  # The CPU time of the replays the verifier waited for (utime and stime of its children).
  ticks=$(awk '{print $16 + $17}' "/proc/$verifier/stat")
  cpu=$(awk -v t="$ticks" -v hz="$(getconf CLK_TCK)" 'BEGIN { printf "%.2f", t / hz }')
  echo "  ${#ids[@]} journals ($what) verified by 2 workers in $(per_minute "${#ids[@]}" "$start" "$end");" \
    "the replays took $cpu s of CPU$(if [ "$frames" -gt 0 ] && [ "$ticks" -gt 0 ]; then
      awk -v f="$((frames * ${#ids[@]}))" -v c="$cpu" 'BEGIN { printf " = %.0f frames a second per core", f / c }'; fi);" \
    "verifier memory: peak $(kb "$verifier" VmHWM) kB"
  kill "$verifier"
  wait "$verifier" 2>/dev/null || true
  verifier=
}

measure() {  # BACKEND DB
  local backend=$1 db=$2 date seed key
  echo "== $backend"
  start_board "$db" "$tmp/$backend.log"
  date=$(api /api/v1/day | field date)
  seed=$(api /api/v1/day | field seed)
  echo "  load average before: $(cut -d' ' -f1-3 /proc/loadavg) (other work on the machine skews every figure)"
  # 100 players, each with a ranked game (the stand-in game replays them).
  for i in $(seq 100); do
    key=$(api /api/v1/players -X POST -d "{\"name\":\"player $i\"}" | field key)
    frames="t+16 x=$i : 0"
    {
      printf 'brickfall-journal 2\nseed %s\nplayer person\nvariables a\n' "$seed"
      printf '# fake score %d\n# fake level %d\n# fake ended true\n# fake fair true\n# fake game_ms 1000\n' \
        "$((i * 37 % 5000))" "$((i % 7))"
      printf '# fake digest %s\n%s\n' "$(printf '%s\n' "$frames" | sha256sum | cut -d' ' -f1)" "$frames"
    } >"$tmp/fake$i.rec"
  done
  send_all 100 "$key" "$tmp/fake%d.rec"
  verify_all "$db" "$fake" "the stand-in game, a shell script" 0
  for readers in 50 500; do
    for path in "/api/v1/days/$date?top=20" "/"; do
      printf '  %-28s ' "$path"
      "$load" "http://127.0.0.1:$port$path" "$readers" "$seconds" 2
      printf '  %-28s ' "$path"
      "$load" "http://127.0.0.1:$port$path" "$readers" "$seconds" 2 5000
    done
  done
  echo "  board memory: resident $(kb "$board_pid" VmRSS) kB, peak $(kb "$board_pid" VmHWM) kB"
  if [ -x "$real" ]; then
    key=$(api /api/v1/players -X POST -d '{"name":"real player"}' | field key)
    # The 10-minute games made below, by the built-in player: each is
    # replayed in full before it is refused (only a person's game ranks).
    send_all "$long_games" "$key" "$tmp/long%d.rec"
    verify_all "$db" "$(realpath "$real")" "the real game, 10 minutes = 36,000 frames each" 36000
  fi
  stop_board
  if [ "$backend" = postgres ]; then echo "  PostgreSQL's processes: resident $(pg_cluster_rss_kb "$tmp/pg") kB in all"; fi
}

if [ -x "$real" ]; then
  # 10-minute games (36,000 frames at 60 a second), each its own seed.
  for i in $(seq "$long_games"); do
    timeout 120 "$real" --headless --autoplay --seed "$i" --frames 36000 --record "$tmp/long$i.rec" >/dev/null 2>&1 || true
  done
  echo "== the verifier alone: brickfall --verify-json on a 10-minute game, 5 runs one after another"
  python3 - "$real" "$tmp/long1.rec" <<'PY'
import json, resource, statistics, subprocess, sys, time
game, journal = sys.argv[1:3]
walls = []
for _ in range(5):
    t = time.monotonic()
    out = subprocess.run([game, "--verify-json", journal], capture_output=True, timeout=120)
    walls.append(time.monotonic() - t)
use = resource.getrusage(resource.RUSAGE_CHILDREN)
cpu = (use.ru_utime + use.ru_stime) / 5
frames = json.loads(out.stdout)["frames"]
print(f"  {frames} frames: {statistics.median(walls):.3f} s wall (median; slowest {max(walls):.3f} s), "
      f"{cpu:.3f} s CPU = {frames / cpu:,.0f} frames a second per core; peak memory {use.ru_maxrss} kB")
PY
fi

if [ "$backends" != postgres ]; then measure sqlite "$tmp/board.sqlite"; fi
if [ "$backends" = sqlite ]; then
  :
elif pg_cluster_available; then
  pg_cluster_start "$tmp/pg"
  measure postgres "$PG_URI"
else
  echo "== postgres: skipped, its server programs are not installed"
fi
