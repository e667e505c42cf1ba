#!/usr/bin/env bash
# Measures the world board on loopback, on SQLite and (when its programs are
# installed) on a temporary PostgreSQL cluster: reads a second with their
# median and 99th percentile at 50 and 500 readers (as fast as answered, and
# paced at 5,000 a second), journals verified a minute (with the stand-in game
# of the tests, and with the real game's 10-minute games when it is built),
# the real verifier alone on a 10-minute game (its time, frames a second per
# core and memory), and each process's memory. Bounded: each read run lasts
# SECONDS, every count is fixed, every wait has an end.
#   bash tools/board_load.sh [BUILD_DIR [SECONDS]]          (default build/, 5)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
seconds=${2:-5}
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
cleanup() {
  [ -n "$board_pid" ] && kill -9 "$board_pid" 2>/dev/null
  pg_cluster_stop "$tmp/pg"
  rm -rf "$tmp"
}
trap cleanup EXIT
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy HOME=$tmp/home XDG_DATA_HOME= XDG_CONFIG_HOME=
mkdir "$tmp/home"
field() { python3 -c 'import json,sys; print(json.load(sys.stdin).get(sys.argv[1]))' "$1"; }
kb() { awk "/^$2/ {print \$2}" "/proc/$1/status"; }

start_board() {  # DB GAME LOG
  "$board" --db "$1" --listen 127.0.0.1:0 --game "$2" --rate-reads 0 --rate-posts 0 --verifiers 2 2>"$3" &
  board_pid=$!
  port=
  for _ in $(seq 100); do
    port=$(sed -n 's/.*listening on 127.0.0.1 port \([0-9]*\).*/\1/p' "$3")
    [ -n "$port" ] && break
    sleep 0.1
  done
  [ -n "$port" ] || { cat "$3"; exit 1; }
}
stop_board() {
  kill "$board_pid"
  wait "$board_pid" 2>/dev/null || true
  board_pid=
}
api() { curl -s -m 10 "http://127.0.0.1:$port$1" "${@:2}"; }

# verify_rate COUNT KEY FILE-PATTERN: sends COUNT journals (FILE-PATTERN with
# %d for the number), waits for all to be decided, prints the rate.
verify_rate() {
  local count=$1 key=$2 pattern=$3 what=$4 ids=() id start end
  start=$(date +%s.%N)
  for i in $(seq "$count"); do
    # shellcheck disable=SC2059
    ids+=("$(api /api/v1/games -X POST -H "Authorization: Bearer $key" --data-binary "@$(printf "$pattern" "$i")" | field id)")
  done
  for id in "${ids[@]}"; do
    for _ in $(seq 1200); do
      case "$(api "/api/v1/games/$id")" in *'"state":"queued"'*) sleep 0.1 ;; *) break ;; esac
    done
  done
  end=$(date +%s.%N)
  python3 -c "import sys; n=int(sys.argv[1]); s=float(sys.argv[3])-float(sys.argv[2]); print(f'  {n} journals ({sys.argv[4]}) sent and decided in {s:.1f} s: {60*n/s:.0f} a minute, 2 verifiers')" \
    "$count" "$start" "$end" "$what"
}

measure() {  # BACKEND DB
  local backend=$1 db=$2 date seed key
  echo "== $backend"
  start_board "$db" "$fake" "$tmp/$backend.log"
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
  verify_rate 100 "$key" "$tmp/fake%d.rec" "stand-in game"
  for readers in 50 500; do
    for path in "/api/v1/days/$date?top=20" "/"; do
      printf '  %-28s ' "$path"
      "$load" "http://127.0.0.1:$port$path" "$readers" "$seconds" 2
      printf '  %-28s ' "$path"
      "$load" "http://127.0.0.1:$port$path" "$readers" "$seconds" 2 5000
    done
  done
  echo "  board memory: resident $(kb "$board_pid" VmRSS) kB, peak $(kb "$board_pid" VmHWM) kB"
  stop_board
  if [ -x "$real" ]; then
    start_board "$db" "$(realpath "$real")" "$tmp/$backend-real.log"
    key=$(api /api/v1/players -X POST -d '{"name":"real player"}' | field key)
    # The 10-minute games made below, by the built-in player: each is
    # replayed in full before it is refused (only a person's game ranks).
    verify_rate 20 "$key" "$tmp/long%d.rec" "real game, 10 minutes = 36,000 frames each"
    echo "  board memory: resident $(kb "$board_pid" VmRSS) kB, peak $(kb "$board_pid" VmHWM) kB"
    stop_board
  fi
  if [ "$backend" = postgres ]; then echo "  PostgreSQL's processes: resident $(pg_cluster_rss_kb "$tmp/pg") kB in all"; fi
}

if [ -x "$real" ]; then
  # Twenty 10-minute games (36,000 frames at 60 a second), each its own seed.
  for i in $(seq 20); do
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

measure sqlite "$tmp/board.sqlite"
if pg_cluster_available; then
  pg_cluster_start "$tmp/pg"
  measure postgres "$PG_URI"
else
  echo "== postgres: skipped, its server programs are not installed"
fi
