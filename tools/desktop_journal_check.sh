#!/usr/bin/env bash
# One launch, three games, each journaled on its own, in a real window under
# Xvfb with openbox, as a person would play them (--seed 3):
#   game 1: F11 twice (full screen, paused, and back; the picture whole after
#     each) and M while the ball flies; three balls lost, the offered name kept with
#     Return; W watches the new row:
#     its first frame must be on screen within a second (screenshots at about
#     0.3, 0.7 and 1.0 s); Escape back to the table, Enter plays again;
#   game 2: three balls lost, Return, W (the same first-frame check), Escape,
#     Enter;
#   game 3: a serve that scores, then the window's close: the name is asked
#     (the program still runs), a second close leaves with code 0.
# Then the table has three rows of tester; each row's kept journal verifies
# with that row's score (and "lives lost 3" for the first two games); the
# settings say "music off" and "screen window"; the watches changed no file.
#
#   bash tools/desktop_journal_check.sh [BINARY] [OUT_DIR]   (screenshots kept in OUT_DIR)
set -euo pipefail
binary=$(realpath "${1:-build/brickfall}")
out=$(realpath -m "${2:-$(mktemp -d)}")
mkdir -p "$out"
home="$out/home"
rm -rf "$home"
mkdir -p "$home"
fail() { echo "journal check: $*"; exit 1; }

xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
  set -u
  binary=$0 out=$1 home=$2
  fail() { echo "journal check: $*" >"$out/failure"; exit 1; }
  openbox >/dev/null 2>&1 &
  sleep 1
  # As a fresh account has it: no XDG_* set, so everything goes under HOME.
  unset $(env | sed -n "s/^\(XDG_[A-Z_]*\)=.*/\1/p")
  export HOME=$home USER=tester SDL_AUDIODRIVER=dummy
  "$binary" --windowed --seed 3 >"$out/game.log" 2>&1 &
  game=$!
  sleep 3
  window=$(xdotool search --sync --name "^Brickfall$" | head -n 1)
  place() {
    xdotool windowactivate --sync "$window" 2>/dev/null || true
    eval "$(xdotool getwindowgeometry --shell "$window")"
  }
  place
  running() { kill -0 $game 2>/dev/null || fail "brickfall left during $1 (log: $out/game.log)"; }
  serve() {
    xdotool mousemove $((X + WIDTH * 9 / 10)) $((Y + HEIGHT / 2))
    sleep 0.3
    xdotool click 1
    sleep 0.3
  }
  # Serve from the right end, keep the paddle at the left end until the ball is lost.
  lose_ball() {
    serve
    xdotool mousemove $((X + 2)) $((Y + HEIGHT / 2))
    sleep 9
  }
  # The HUD'"'"'s first line ("Score: N", top left) as a file; on the game-over
  # screen no HUD shows, and there the share of white pixels is 0.
  hud() {
    import -window root "$out/now.png"
    local info cx cy
    info=$(xwininfo -id "$window")
    cx=$(awk "/Absolute upper-left X/ { print \$NF }" <<<"$info")
    cy=$(awk "/Absolute upper-left Y/ { print \$NF }" <<<"$info")
    convert "$out/now.png" -crop "100x12+$cx+$cy" +repage "$out/$1"
  }
  over() {
    hud hud-now.png
    awk -v l="$(convert "$out/hud-now.png" -colorspace gray -threshold 85% -format "%[fx:mean]" info:)" \
      "BEGIN { exit !(l < 0.01) }"
  }
  # Serves from the right end until the score line changes (a game played again
  # has a seed of its own, and a ball left to fall may break nothing).
  score_some() {
    hud hud-start.png
    serve
    for n in $(seq 20); do
      sleep 1
      hud hud-now.png
      changed=$(compare -metric AE "$out/hud-start.png" "$out/hud-now.png" null: 2>&1 || true)
      if awk -v c="$changed" "BEGIN { exit !(c + 0 > 10) }"; then return 0; fi
      [ $((n % 5)) = 0 ] && serve
    done
    fail "game $1 scored nothing in 20 s"
  }
  # Balls lost until the game is over (a caught capsule may keep one a while).
  play_out() {
    for _ in 1 2 3 4 5 6 7 8; do
      lose_ball
      over && return 0
    done
    fail "game $1 was not over after eight serves ($out/now.png)"
  }
  snapshot() { (cd "$home" && find . -type f -exec md5sum {} + | sort) >"$out/$1"; }
  # W on the table, then screenshots taken about 0.3, 0.7 and 1.0 s after it; each
  # file records when its capture began and ended, in seconds after W.
  watch_row() {
    local n=$1 start
    xwininfo -id "$window" >"$out/wininfo-$n"
    import -window root "$out/table-$n.png"
    snapshot "files-before-watch-$n"
    start=$(date +%s.%N)
    xdotool key w
    for at in 0.3 0.7 1.0; do
      now=$(date +%s.%N)
      sleep "$(awk -v s="$start" -v n="$now" -v a="$at" "BEGIN { d = s + a - n; print (d > 0 ? d : 0) }")"
      begun=$(date +%s.%N)
      import -window root "$out/watch-$n-$at.png"
      ended=$(date +%s.%N)
      awk -v s="$start" -v b="$begun" -v e="$ended" "BEGIN { printf \"%.2f %.2f\n\", b - s, e - s }" \
        >"$out/watch-$n-$at.time"
    done
    sleep 0.5
    running "the watch of game $n"
    xdotool key Escape
    sleep 1.5
    running "the return from the watch of game $n"
    import -window root "$out/table-again-$n.png"
    snapshot "files-after-watch-$n"
  }
  play_again() {
    xdotool key Return
    sleep 1.5
    running "the start of game $1"
    import -window root "$out/game-$1-start.png"
  }

  # Game 1: the screen switched twice and the music turned off while the ball
  # flies; paused for the first switch, so nothing is drawn but the switch.
  serve
  xdotool key p
  sleep 0.3
  xdotool key F11
  sleep 1.5
  import -window root "$out/game-1-fullscreen.png"
  xdotool key p
  sleep 0.3
  xdotool key F11
  sleep 1.5
  place
  xwininfo -id "$window" >"$out/wininfo-window"
  import -window root "$out/game-1-window.png"
  xdotool key m
  xdotool mousemove $((X + 2)) $((Y + HEIGHT / 2))
  sleep 8
  over || play_out 1
  running "game 1"
  import -window root "$out/game-1-over.png"
  xdotool key Return
  sleep 1.5
  watch_row 1
  play_again 2

  # Game 2: points first, then the balls lost.
  score_some 2
  play_out 2
  running "game 2"
  import -window root "$out/game-2-over.png"
  xdotool key Return
  sleep 1.5
  watch_row 2
  play_again 3

  # Game 3: a serve from the right end breaks bricks; then the window is closed.
  score_some 3
  xdotool key --window "$window" alt+F4
  sleep 1
  kill -0 $game 2>/dev/null || fail "the first close left at once: the name was not asked"
  import -window root "$out/game-3-naming.png"
  xdotool key --window "$window" alt+F4
  for _ in $(seq 50); do kill -0 $game 2>/dev/null || break; sleep 0.1; done
  if kill -0 $game 2>/dev/null; then kill $game; fail "brickfall did not leave on the second close"; fi
  wait $game || fail "brickfall ended with code $? (log: $out/game.log)"
' "$binary" "$out" "$home" || { [ -f "$out/failure" ] && cat "$out/failure"; exit 1; }

scores="$home/.local/share/brickfall/scores"
[ -f "$scores" ] || fail "no table at $scores"
head -n 1 "$scores" | grep -q "^brickfall scores 3$" || fail "not a version 3 table: $(head -n 1 "$scores")"
rows=$(grep -c "	tester$" "$scores" || true)
[ "$rows" = 3 ] || fail "$rows rows of tester in the table, not 3: $(tr '\t\n' ' |' <"$scores")"

# The picture after each switch is whole: no black inside it (the field is
# never black). Full screen: 640x480 at 2x, letterboxed on the 1280x1024 desktop.
black() { convert "$1" -crop "$2" +repage -colorspace gray -threshold 1% -negate -format '%[fx:mean]' info:; }
read -r X Y W H < <(awk '/Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF }
  /^ *Width/ { w = $NF } /^ *Height/ { h = $NF } END { print x, y, w, h }' "$out/wininfo-window")
for shot in "game-1-fullscreen.png 1280x960+0+32" "game-1-window.png ${W}x${H}+$X+$Y"; do
  read -r file area <<<"$shot"
  share=$(black "$out/$file" "$area")
  awk -v b="$share" 'BEGIN { exit !(b < 0.02) }' || fail "$file: $share of the picture is black after F11 ($out/$file)"
done

settings="$home/.config/brickfall/settings"
grep -qx "music off" "$settings" || fail "the settings do not say music off: $(tr '\n' '|' <"$settings")"
grep -qx "screen window" "$settings" || fail "the settings do not say screen window: $(tr '\n' '|' <"$settings")"

# The watches changed no file.
for n in 1 2; do
  cmp -s "$out/files-before-watch-$n" "$out/files-after-watch-$n" ||
    fail "files changed while watching game $n: $(diff "$out/files-before-watch-$n" "$out/files-after-watch-$n" | tr '\n' ' ')"
done

# The first frame of each watch: the window's picture differs from the table's
# and the REPLAY label (top middle, white text) is lit where the table is dark.
summary=""
for n in 1 2; do
  read -r X Y W H < <(awk '/Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF }
    /^ *Width/ { w = $NF } /^ *Height/ { h = $NF } END { print x, y, w, h }' "$out/wininfo-$n")
  client="${W}x${H}+$X+$Y"
  label="$((200 * W / 640))x$((16 * H / 480))+$((X + 220 * W / 640))+$((Y + 1 * H / 480))"
  convert "$out/table-$n.png" -crop "$client" +repage "$out/table-$n-client.png"
  # The share of the label region's pixels that are white text.
  lit() { convert "$1" -crop "$label" +repage -colorspace gray -threshold 85% -format '%[fx:mean]' info:; }
  lit=$(lit "$out/table-$n.png")
  awk -v l="$lit" 'BEGIN { exit !(l < 0.01) }' || fail "the table before watch $n already lights the label region ($lit)"
  first=""
  for at in 0.3 0.7 1.0; do
    shot="$out/watch-$n-$at.png"
    convert "$shot" -crop "$client" +repage "$out/watch-$n-$at-client.png"
    changed=$(compare -metric AE -fuzz 10% "$out/table-$n-client.png" "$out/watch-$n-$at-client.png" null: 2>&1 || true)
    lit=$(lit "$shot")
    read -r begun ended <"$out/watch-$n-$at.time"
    if awk -v c="$changed" -v l="$lit" -v w="$W" -v h="$H" \
      'BEGIN { exit !(c ~ /^[0-9.e+]+( |$)/ && c + 0 > w * h / 20 && l >= 0.05) }'; then
      [ -n "$first" ] || first="$begun-$ended s"
    elif [ "$at" = 1.0 ]; then
      fail "watch $n: the game is not on screen 1 s after W (capture $begun-$ended s: $changed pixels changed, label $lit; $shot)"
    fi
  done
  summary+="watch $n: first frame on screen in the capture taken $first after W"$'\n'
done

# Each row's kept journal verifies with that row's score; the two games that
# lost their three balls say so. Game 3 is the row kept last: its journal's name
# (YYYYMMDD-HHMMSS-PID-COUNT) has the highest count of the launch.
last=$(awk -F'\t' 'NR > 1 && $9 == "tester" { print $5 }' "$scores" | sort -t- -k4,4n | tail -n 1)
while IFS=$'\t' read -r score level _ seed id _ _ _ name; do
  [ "$name" = tester ] || continue
  journal="$home/.local/share/brickfall/games/$id.rec"
  [ -f "$journal" ] || fail "the row of score $score names $id, but $journal is missing"
  verified=$(HOME=$home "$binary" --verify "$journal" 2>&1) || fail "--verify failed: $verified"
  echo "$verified" | grep -q ", score $score, level $level, " || fail "--verify differs from the row (score $score, level $level): $verified"
  echo "$verified" | grep -q ": seed $seed, " || fail "--verify differs from the row's seed $seed: $verified"
  if [ "$id" != "$last" ]; then
    echo "$verified" | grep -q ", lives lost 3, " || fail "a game that lost its three balls verifies otherwise: $verified"
  fi
  summary+="$verified"$'\n'
done < <(tail -n +2 "$scores")
printf '%s' "$summary"
echo "journal check passed ($out)"
