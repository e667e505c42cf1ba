#!/usr/bin/env bash
# Watching kept games in a real window under Xvfb with openbox, as a person
# would: plays a game into the table, watches it from the game-over table (W,
# then Right twice for 4x) to its end, checks that the end shows the same
# score line as the game did, Escape back to the table, Escape to leave; then
# `--watch 1` from the command line does the same. The player's files must not
# change while watching, and `--verify` of the kept journal must pass with the
# table's score. Last, SIGTERM ends a paused `--watch`, and a paused watch from
# the game-over table of a second game (kept in the table), within two seconds.
set -euo pipefail
binary=$(realpath "${1:-build/brickfall}")
out=${2:-$(mktemp -d)}
mkdir -p "$out"
home="$out/home"
rm -rf "$home"
mkdir -p "$home"

xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
  set -u
  binary=$0 out=$1 home=$2
  openbox >/dev/null 2>&1 &
  sleep 1
  export HOME=$home XDG_DATA_HOME= XDG_CONFIG_HOME= USER=tester SDL_AUDIODRIVER=dummy
  "$binary" --windowed --seed 3 >"$out/game.log" 2>&1 &
  game=$!
  sleep 3
  window=$(xdotool search --sync --name Brickfall | head -n 1)
  xdotool windowactivate --sync "$window" 2>/dev/null || true
  eval "$(xdotool getwindowgeometry --shell "$window")"
  for life in 1 2 3; do
    xdotool mousemove $((X + WIDTH * 9 / 10)) $((Y + HEIGHT / 2))
    sleep 0.3
    xdotool click 1
    sleep 0.3
    xdotool mousemove $((X + 2)) $((Y + HEIGHT / 2))
    sleep 9
  done
  import -window root "$out/game-over.png"
  # The client area as X reports it (the window manager frame left out).
  xwininfo -id "$window" >"$out/wininfo"
  xdotool key Return
  sleep 1.5
  import -window root "$out/table.png"
  (cd "$home" && find . -type f -exec md5sum {} + | sort) >"$out/files-before"
  # Watch the new row (picked already) at 4x.
  xdotool key w
  sleep 1
  xdotool key Right
  sleep 0.2
  xdotool key Right
  sleep 2
  import -window root "$out/watching.png"
  sleep 14
  import -window root "$out/watch-end.png"
  (cd "$home" && find . -type f -exec md5sum {} + | sort) >"$out/files-after"
  sed -n 2p "$home/.local/share/brickfall/scores" >"$out/first-row"
  xdotool key Escape
  sleep 1.5
  import -window root "$out/table-again.png"
  xdotool key Escape
  for _ in $(seq 50); do kill -0 $game 2>/dev/null || break; sleep 0.1; done
  if kill -0 $game 2>/dev/null; then echo "brickfall did not leave on Escape"; kill $game; exit 1; fi
  wait $game || { echo "the game ended with an error"; cat "$out/game.log"; exit 1; }

  # From the command line.
  "$binary" --windowed --watch 1 >"$out/watch.log" 2>&1 &
  watch=$!
  sleep 3
  window=$(xdotool search --sync --name Brickfall | head -n 1)
  xdotool windowactivate --sync "$window" 2>/dev/null || true
  xdotool key Right
  sleep 0.2
  xdotool key Right
  sleep 16
  import -window root "$out/cli-watch-end.png"
  xdotool key Escape
  for _ in $(seq 50); do kill -0 $watch 2>/dev/null || break; sleep 0.1; done
  if kill -0 $watch 2>/dev/null; then echo "--watch did not leave on Escape"; kill $watch; exit 1; fi
  wait $watch || { echo "--watch ended with an error"; cat "$out/watch.log"; exit 1; }

  # Stop signals: a --watch paused by the viewer, then a watch from the game-over table of a
  # second game, paused: each ends within two seconds through the exit path, code 0.
  stopped() {
    local pid=$1 what=$2
    kill -TERM $pid
    for _ in $(seq 20); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
    if kill -0 $pid 2>/dev/null; then echo "$what: still running 2 s after SIGTERM"; kill -KILL $pid; exit 1; fi
    wait $pid || { echo "$what: ended with code $? after SIGTERM"; exit 1; }
  }
  "$binary" --windowed --watch 1 >"$out/watch-paused.log" 2>&1 &
  watch=$!
  sleep 3
  window=$(xdotool search --sync --name Brickfall | head -n 1)
  xdotool windowactivate --sync "$window" 2>/dev/null || true
  xdotool key space
  sleep 1
  stopped $watch "--watch paused"
  "$binary" --windowed --seed 4 >"$out/game2.log" 2>&1 &
  game=$!
  sleep 3
  window=$(xdotool search --sync --name Brickfall | head -n 1)
  xdotool windowactivate --sync "$window" 2>/dev/null || true
  eval "$(xdotool getwindowgeometry --shell "$window")"
  for life in 1 2 3; do
    xdotool mousemove $((X + WIDTH * 9 / 10)) $((Y + HEIGHT / 2))
    sleep 0.3
    xdotool click 1
    sleep 0.3
    xdotool mousemove $((X + 2)) $((Y + HEIGHT / 2))
    sleep 9
  done
  xdotool key Return
  sleep 1.5
  xdotool key w
  sleep 1
  xdotool key space
  sleep 1
  import -window root "$out/table-watch-paused.png"
  stopped $game "a watch from the game-over table, paused"
' "$binary" "$out" "$home"

scores="$home/.local/share/brickfall/scores"
head -n 1 "$scores" | grep -q "^brickfall scores 3$" || { echo "watch check: not a version 3 table"; exit 1; }
[ "$(grep -c "	tester$" "$scores")" = 2 ] || { echo "watch check: the second game is not in the table"; cat "$scores"; exit 1; }
game=$(cut -f5 "$out/first-row")
score=$(cut -f1 "$out/first-row")
journal="$home/.local/share/brickfall/games/$game.rec"
[ -f "$journal" ] || { echo "watch check: the row names $game, but $journal is missing"; exit 1; }
cmp -s "$out/files-before" "$out/files-after" || { echo "watch check: files changed while watching"; diff "$out/files-before" "$out/files-after"; exit 1; }
verified=$(HOME=$home "$binary" --verify "$journal") || { echo "watch check: --verify failed: $verified"; exit 1; }
echo "$verified" | grep -q "score $score," || { echo "watch check: --verify gives another score than $score: $verified"; exit 1; }
# The score line ("Score N   Level L", 16 game pixels high at y 212) of the
# game's own game-over screen and of the watched game's end: the same pixels.
read -r X Y W H < <(awk '/Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF }
  /^ *Width/ { w = $NF } /^ *Height/ { h = $NF } END { print x, y, w, h }' "$out/wininfo")
crop="$((W))x$((16 * H / 480))+$X+$((Y + 212 * H / 480))"
for end in watch-end cli-watch-end; do
  # Cropped into files: ImageMagick's policy refuses /dev/fd, and its error read as 0 pixels.
  convert "$out/game-over.png" -crop "$crop" +repage "$out/game-over-score.png"
  convert "$out/$end.png" -crop "$crop" +repage "$out/$end-score.png"
  difference=$(compare -metric AE -fuzz 3% "$out/game-over-score.png" "$out/$end-score.png" null: 2>&1 || true)
  awk -v d="$difference" -v e="$end" 'BEGIN { if (d !~ /^[0-9.e+]+( |$)/ || d + 0 > 50) { print "watch check: the score line of " e " differs (" d " pixels)"; exit 1 } }'
done
# "REPLAY  name  score  speed" at the top of the watched game's end, between the HUD's
# score and level, not on the table.
label="$((200 * W / 640))x$((16 * H / 480))+$((X + 220 * W / 640))+$((Y + 1 * H / 480))"
for end in watch-end cli-watch-end; do
  shown=$(convert "$out/$end.png" -crop "$label" -format '%[fx:maxima.intensity]' info:)
  awk -v s="$shown" -v e="$end" 'BEGIN { if (s < 0.9) { print "watch check: no REPLAY label on " e; exit 1 } }'
done
shown=$(convert "$out/table-again.png" -crop "$label" -format '%[fx:maxima.intensity]' info:)
awk -v s="$shown" 'BEGIN { if (s > 0.5) { print "watch check: the REPLAY label stays on the table"; exit 1 } }'
# Back on the table after Escape.
back=$(compare -metric AE -fuzz 10% "$out/table.png" "$out/table-again.png" null: 2>&1 || true)
awk -v b="$back" 'BEGIN { if (b + 0 > 20000) { print "watch check: not back on the table (" b " pixels differ)"; exit 1 } }'
echo "watch check passed ($out; $verified)"
