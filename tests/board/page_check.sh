#!/usr/bin/env bash
# The board's day page as a real browser sees it: a board on SQLite in a
# temporary folder (the stand-in game replays its journals) ranks games of
# players whose names need escaping, then headless chromium loads / and
#   - dumps the DOM it built, which must hold the rows in rank order, each
#     name as text exactly (no element made of a name), each row linking the
#     journal of its own game, the unclocked mark only where it belongs, and
#     no script at all;
#   - takes a screenshot, kept as SCREENSHOT for a person to look at.
#   bash tests/board/page_check.sh BOARD_BINARY FAKE_GAME SCREENSHOT
# Skipped (exit 77) when chromium is not installed (tools/deps.sh installs it).
set -euo pipefail
board=$1
fake_game=$2
screenshot=$3
chromium=$(command -v chromium || command -v chromium-browser || true)
if [ -z "$chromium" ]; then
  echo "SKIPPED: chromium is not installed; tools/deps.sh installs it"
  exit 77
fi
tmp=$(mktemp -d)
board_pid=
cleanup() {
  if [ -n "$board_pid" ]; then
    kill -9 "$board_pid" 2>/dev/null || true
    wait "$board_pid" 2>/dev/null || true
  fi
  [ -n "${KEEP_TMP:-}" ] || rm -rf "$tmp"
}
trap cleanup EXIT

"$board" --db "$tmp/board.sqlite" --listen 127.0.0.1:0 --game "$fake_game" --rate-posts 100000 \
  --rate-reads 100000 --verify-seconds 10 2>"$tmp/board.log" &
board_pid=$!
port=
for _ in $(seq 100); do
  port=$(sed -n 's/.*listening on 127.0.0.1 port \([0-9]*\).*/\1/p' "$tmp/board.log")
  [ -n "$port" ] && break
  sleep 0.1
done
[ -n "$port" ] || { cat "$tmp/board.log"; echo "the board did not start"; exit 1; }
api() { curl -s -m 10 "http://127.0.0.1:$port$1" "${@:2}"; }
field() { python3 -c 'import json,sys; print(json.load(sys.stdin)[sys.argv[1]])' "$1"; }

day=$(api /api/v1/day)
seed=$(echo "$day" | field seed)
token=$(echo "$day" | field token)

# A journal the stand-in game replays to SCORE and LEVEL; FRAME makes its
# input stream its own (a copy would be refused). No token: unclocked.
journal() {  # FILE SCORE LEVEL FRAME [TOKEN]
  local frames="t+16 x=$4 : 0a0b0c0d"
  {
    echo "brickfall-journal 2"
    echo "seed $seed"
    echo "player person"
    [ -n "${5:-}" ] && echo "token $5"
    echo "variables score level"
    echo "# fake score $2"
    echo "# fake level $3"
    echo "# fake ended true"
    echo "# fake fair true"
    echo "# fake game_ms 1000"
    echo "# fake digest $(printf '%s\n' "$frames" | sha256sum | cut -d' ' -f1)"
    printf '%s\n' "$frames"
  } >"$1"
}

# The players and their games: name, score, level, whether it carries a
# token. Names hold markup, entities, quotes, non-ASCII and a wide script;
# two games tie on score so the level orders them, and one player has two rows.
# The expected table is this list ordered by score, then level, then sending.
cat >"$tmp/games.txt" <<'GAMES'
<b>x</b>	4100	3	token
a&b	9000	5	token
"q'	4100	5	token
Zoë 🎮 ñ	12000	7	token
&amp;	600	1	none
<script>x	2500	2	token
﷽﷽﷽﷽﷽﷽﷽﷽﷽﷽﷽﷽﷽﷽﷽﷽	3000	2	token
Zoë 🎮 ñ	150	1	token
GAMES

declare -A keys=()
n=0
: >"$tmp/sent.txt"
while IFS=$'\t' read -r name score level clock; do
  n=$((n + 1))
  if [ -z "${keys[$name]:-}" ]; then
    body=$(python3 -c 'import json,sys; print(json.dumps({"name": sys.argv[1]}))' "$name")
    keys[$name]=$(api /api/v1/players -X POST -d "$body" | field key)
  fi
  t=$token
  [ "$clock" = none ] && t=
  journal "$tmp/g$n.rec" "$score" "$level" "$n$RANDOM" "$t"
  id=$(api /api/v1/games -X POST -H "Authorization: Bearer ${keys[$name]}" --data-binary "@$tmp/g$n.rec" | field id)
  printf '%s\t%s\t%s\t%s\t%s\t%s\n' "$n" "$id" "$name" "$score" "$level" "$clock" >>"$tmp/sent.txt"
done <"$tmp/games.txt"

# Every game decided (all of them rank).
while IFS=$'\t' read -r n id name _; do
  state=
  for _ in $(seq 150); do
    state=$(api "/api/v1/games/$id" | field state)
    [ "$state" = queued ] || break
    sleep 0.1
  done
  [ "$state" = ranked ] || { echo "game $n ($name) was not ranked: $state"; cat "$tmp/board.log"; exit 1; }
done <"$tmp/sent.txt"

browse() {
  timeout 90 "$chromium" --headless --no-sandbox --disable-gpu --disable-dev-shm-usage --no-first-run \
    --user-data-dir="$tmp/chromium" "$@" 2>>"$tmp/chromium.log"
}
browse --dump-dom "http://127.0.0.1:$port/" >"$tmp/dom.html"
mkdir -p "$(dirname "$screenshot")"
rm -f "$screenshot"
browse --hide-scrollbars --window-size=1280,900 --screenshot="$screenshot" "http://127.0.0.1:$port/" >/dev/null
[ -s "$screenshot" ] || { tail -n 20 "$tmp/chromium.log"; echo "chromium made no screenshot"; exit 1; }
echo "screenshot: $screenshot"

# Each row's journal link, fetched, must give back the journal sent for it.
python3 - "$tmp/dom.html" "$tmp/sent.txt" "$tmp/links.txt" <<'PY'
import sys
from html.parser import HTMLParser

dom_file, sent_file, links_file = sys.argv[1:4]
# The only elements the page is made of; anything else came from a name.
ALLOWED = {"html", "head", "meta", "title", "style", "body", "h1", "p", "table", "thead", "tbody",
           "tr", "th", "td", "a", "span", "nav", "small"}


class Page(HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.stray = []
        self.rows = []       # [[cell text...], [hrefs]] of the body rows
        self.in_body = False
        self.cell = None

    def handle_starttag(self, tag, attrs):
        if tag not in ALLOWED:
            self.stray.append(tag)
        if tag == "tbody":
            self.in_body = True
        elif tag == "tr" and self.in_body:
            self.rows.append([[], []])
        elif tag == "td" and self.in_body:
            self.cell = ""
        elif tag == "a" and self.in_body and self.rows:
            self.rows[-1][1].append(dict(attrs).get("href"))

    def handle_endtag(self, tag):
        if tag == "tbody":
            self.in_body = False
        elif tag == "td" and self.cell is not None:
            self.rows[-1][0].append(self.cell.strip())
            self.cell = None

    def handle_data(self, data):
        if self.cell is not None:
            self.cell += data


with open(dom_file, encoding="utf-8") as f:
    page = Page()
    page.feed(f.read())

sent = []
with open(sent_file, encoding="utf-8") as f:
    for line in f:
        n, gid, name, score, level, clock = line.rstrip("\n").split("\t")
        sent.append((int(n), int(gid), name, int(score), int(level), clock))
want = sorted(sent, key=lambda g: (-g[3], -g[4], g[0]))

problems = []
if page.stray:
    problems.append("elements the page does not make: %s" % sorted(set(page.stray)))
if len(page.rows) != len(want):
    problems.append("%d rows, %d ranked games" % (len(page.rows), len(want)))
links = []
for i, ((cells, hrefs), g) in enumerate(zip(page.rows, want), start=1):
    n, gid, name, score, level, clock = g
    if len(cells) < 5:
        problems.append("row %d has %d cells: %r" % (i, len(cells), cells))
        continue
    rank, shown_name, shown_score, shown_level, journal = cells[:5]
    expected = [str(i), name, str(score), str(level)]
    if [rank, shown_name, shown_score, shown_level] != expected:
        problems.append("row %d: %r, expected %r" % (i, [rank, shown_name, shown_score, shown_level], expected))
    href = "/api/v1/games/%d/journal" % gid
    if hrefs != [href]:
        problems.append("row %d links %r, expected [%r]" % (i, hrefs, href))
    if ("unclocked" in journal) != (clock == "none"):
        problems.append("row %d: the unclocked mark is %s" % (i, "wrong" if clock != "none" else "missing"))
    links.append("%s\t%d" % (href, n))
scores = [int(c[2]) for c, _ in page.rows if len(c) > 2 and c[2].isdigit()]
if scores != sorted(scores, reverse=True):
    problems.append("scores not descending: %r" % scores)

with open(links_file, "w") as f:
    f.write("\n".join(links) + "\n")
for p in problems:
    print("FAIL:", p)
if problems:
    sys.exit(1)
print("%d rows in rank order, every name as text" % len(page.rows))
PY

bad=0
while IFS=$'\t' read -r href n; do
  api "$href" | cmp -s - "$tmp/g$n.rec" || { echo "FAIL: $href is not the journal of game $n"; bad=1; }
done <"$tmp/links.txt"
[ "$bad" = 0 ] || exit 1
echo "every row links its own journal"
