# A temporary PostgreSQL cluster for the board's tests and load measure, to be
# sourced. pg_cluster_start DIR makes and starts one in DIR (its socket there,
# no TCP port) and sets PG_URI; pg_cluster_stop DIR stops it. PostgreSQL will
# not run as root: under root the cluster belongs to nobody.
PG_BIN=/usr/lib/postgresql/15/bin
PG_RUN=()

pg_cluster_available() { [ -x "$PG_BIN/initdb" ] && [ -x "$PG_BIN/pg_ctl" ]; }

pg_cluster_start() {
  local dir=$1
  mkdir -p "$dir"
  chmod 755 "$(dirname "$dir")"
  if [ "$(id -u)" -eq 0 ]; then
    chown nobody "$dir"
    PG_RUN=(setpriv --reuid=nobody --regid=nogroup --clear-groups --)
  fi
  "${PG_RUN[@]}" "$PG_BIN/initdb" -D "$dir/data" -U board --auth=trust -E UTF8 >"$dir/../initdb.log" 2>&1 ||
    { cat "$dir/../initdb.log"; return 1; }
  "${PG_RUN[@]}" "$PG_BIN/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w \
    -o "-k $dir -c listen_addresses= -c max_connections=100" start >/dev/null
  PG_URI="postgresql:///postgres?host=$dir&user=board"
}

pg_cluster_stop() {
  local dir=$1
  if [ -f "$dir/data/postmaster.pid" ]; then
    "${PG_RUN[@]}" "$PG_BIN/pg_ctl" -D "$dir/data" -m immediate stop >/dev/null 2>&1 || true
  fi
}

# The resident memory of the cluster's processes, in kB.
pg_cluster_rss_kb() {
  local dir=$1 pid total=0
  pid=$(head -n 1 "$dir/data/postmaster.pid" 2>/dev/null) || { echo 0; return; }
  for p in $pid $(pgrep -P "$pid"); do
    total=$((total + $(awk '/^VmRSS/ {print $2}' "/proc/$p/status" 2>/dev/null || echo 0)))
  done
  echo "$total"
}
