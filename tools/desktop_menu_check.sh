#!/usr/bin/env bash
# Goes through the game's menu in a real X window (Xvfb 1280x960 and openbox),
# started as the desktop entry starts it (its Exec line with BINARY in place of
# the installed path, plus --windowed), three times, each time with one device:
#   mouse:      click to serve, middle click pauses, a click on the paused
#               screen opens the menu; High scores (tabs by click, right click
#               back), Play a seed... (42 on the digit buttons), Daily game,
#               Options (Reduce flashing by a click), Help (clicks turn the
#               pages), Watch the demo (a click returns), Leave;
#   keyboard:   Escape opens the menu; every item by Up/Down/Enter, a seed
#               typed, each option changed once, a key rebound, Q leaves;
#   controller: the test controller (BRICKFALL_TEST_PAD, tools/pad.sh) in the
#               menu's mode: Back opens it, the d-pad moves, A chooses, B goes
#               back; the seed 42 turned in on the d-pad; Leave with A.
# Then a full-screen pass (--fullscreen, letterboxed in 1280x960) and a pass on
# a 640x480 screen of the keyboard run's main screens, screenshots only.
# Every screen reached is kept as OUT_DIR/<run>-<screen>.png (the game's
# 640x480, cut out of the screen by the window's place). Checked: the game
# runs while it should and leaves with code 0; the menu's dark panel shows
# where the menu should and the highlight is on the row expected; the
# settings file follows the options changed; each run's --record journal and
# every journal kept with a table verify, and name the seed played last.
# All failures are listed at the end (exit 1 when there is one).
#   bash tools/desktop_menu_check.sh [BINARY [OUT_DIR]]
set -uo pipefail

if [ "${1:-}" = --inside ]; then
  inside=1
  shift
  binary=$1 out=$2 here=$3 pass=$4
else
  inside=0
  here=$(cd "$(dirname "$0")" && pwd)
  binary=$(realpath "${1:-build/brickfall}")
  out=$(realpath -m "${2:-$(mktemp -d)}")
fi

fail() { echo "menu check: $*" | tee -a "$out/failures" >&2; }

if [ "$inside" = 0 ]; then
  [ -x "$binary" ] || { echo "menu check: no program at $binary" >&2; exit 1; }
  entry=$(dirname "$binary")/brickfall.desktop
  [ -f "$entry" ] || entry=build/brickfall.desktop
  [ -f "$entry" ] || { echo "menu check: no desktop entry beside $binary" >&2; exit 1; }
  mkdir -p "$out"
  rm -rf "$out"/*.png "$out"/*.rec "$out"/*.log "$out"/*.verify "$out"/home-* "$out"/pad "$out"/failures "$out"/notes "$out"/exec
  # The entry's main Exec line, its program replaced by BINARY (field codes dropped).
  exec_line=$(sed -n '0,/^Exec=/s/^Exec=//p' "$entry")
  read -ra words <<<"$exec_line"
  [ "${#words[@]}" -ge 1 ] || { echo "menu check: no Exec line in $entry" >&2; exit 1; }
  words[0]=$binary
  printf '%s\n' "${words[@]}" | grep -v '^%[a-zA-Z]$' >"$out/exec"
  started=$(date +%s)
  xvfb-run -a -s "-screen 0 1280x960x24" bash "$0" --inside "$binary" "$out" "$here" main ||
    fail "the 1280x960 passes ended early"
  xvfb-run -a -s "-screen 0 640x480x24" bash "$0" --inside "$binary" "$out" "$here" small ||
    fail "the 640x480 pass ended early"
  echo "menu check: $(($(date +%s) - started)) s, screenshots in $out"
  if [ -s "$out/failures" ]; then
    echo "menu check failed: $(wc -l <"$out/failures") problem(s), listed above"
    exit 1
  fi
  echo "menu check passed"
  exit 0
fi

# ---- Inside the X server --------------------------------------------------
mapfile -t command <"$out/exec"
daily=$(date -u +%Y%m%d)
openbox >/dev/null 2>&1 &
sleep 1

run=""      # the run's name, the screenshots' prefix
game=""     # the game's process id
window=""   # its window
X=0 Y=0     # the window's place on the screen

# Starts the game for run $1 with the entry's command and more arguments.
start() {
  # A game left behind by a run that stopped early goes first.
  if [ -n "$game" ] && kill -0 "$game" 2>/dev/null; then kill "$game"; wait "$game"; fi
  run=$1
  shift
  local home="$out/home-$run"
  mkdir -p "$home"
  HOME=$home XDG_DATA_HOME= XDG_CONFIG_HOME= USER=tester SDL_AUDIODRIVER=dummy \
    "${command[@]}" "$@" >"$out/$run.log" 2>&1 &
  game=$!
  window=$(timeout 15 xdotool search --sync --onlyvisible --name "^Brickfall$" | head -1)
  [ -n "$window" ] || { fail "$run: no window"; return 1; }
  sleep 1.5
  place
}
place() {
  local info
  info=$(xwininfo -id "$window" 2>/dev/null) || return 0
  X=$(awk '/Absolute upper-left X/ { print $4 }' <<<"$info")
  Y=$(awk '/Absolute upper-left Y/ { print $4 }' <<<"$info")
}
# After the screen switched back to a window the window manager may still be
# placing it: its place is read once it holds still, and it has the keys again.
settle() {
  local i x y
  for i in $(seq 15); do
    place
    x=$X y=$Y
    sleep 0.3
    place
    [ "$X $Y" = "$x $y" ] && break
  done
  xdotool windowactivate --sync "$window" >/dev/null 2>&1 || true
}
settings() { cat "$out/home-$run/.config/brickfall/settings" 2>/dev/null; }
alive() { kill -0 "$game" 2>/dev/null || { fail "$run: the game is gone at $1 (log: $out/$run.log)"; return 1; }; }
# The game's 640x480 as run-NAME.png.
# A black picture is a fault of its own; the whole screen is kept beside it then.
shot() {
  import -window root -crop "640x480+$X+$Y" +repage "$out/$run-$1.png"
  if [ "$(convert "$out/$run-$1.png" -format "%[fx:maxima]" info:)" = 0 ]; then
    import -window root "$out/$run-$1-screen.png"
    fail "$run-$1: the game's picture is black (the whole screen: $run-$1-screen.png; window $(xdotool getwindowgeometry "$window" 2>&1 | tr '\n' ' '))"
  fi
}
# The whole screen, for the full-screen and small passes.
screen() { import -window root "$out/$run-$1.png"; }
mean() { convert "$out/$run-$1.png" -crop "$2" +repage -format "%[fx:mean${3:-}]" info:; }
# The menu's panel darkens the middle of the screen; the game's field does not.
dark() {
  local m
  m=$(mean "$1" 300x240+170+100)
  awk -v m="$m" 'BEGIN { exit !(m < 0.2) }' || fail "$run-$1: no menu panel in the middle (mean $m)"
}
# Not the menu: the middle of the screen differs from the run's menu shot.
not_menu() {
  local ref="$out/$run-menu.png" d
  # The game's HUD shows: a game, whatever its level looks like (a dark level
  # can differ from the menu's dark panel in few pixels).
  hud "$1" && return 0
  [ -f "$ref" ] || return 0
  convert "$ref" -crop 300x240+170+100 +repage "$out/cmp-a.png"
  convert "$out/$run-$1.png" -crop 300x240+170+100 +repage "$out/cmp-b.png"
  d=$(compare -metric AE -fuzz 12% "$out/cmp-a.png" "$out/cmp-b.png" null: 2>&1)
  d=${d%% *}
  [ "${d%.*}" -gt 30000 ] 2>/dev/null || fail "$run-$1: the menu is still there (only $d of 72000 pixels differ from $run-menu.png)"
  rm -f "$out/cmp-a.png" "$out/cmp-b.png"
}
# The HUD's "Score: N" in white at the top left: a game is shown.
hud() {
  local w
  w=$(convert "$out/$run-$1.png" -crop 100x12+0+0 +repage -colorspace gray -threshold 85% -format "%[fx:mean]" info:)
  awk -v w="$w" 'BEGIN { exit !(w > 0.01) }'
}
# The highlighted row of a list: rows of HEIGHT from TOP, the bar's blue under the text.
highlighted() {  # screen top height count
  highlighted_at "$1" 215 "$2" "$3" "$4"
}
highlighted_at() {  # screen left top height count
  local i b
  for ((i = 0; i < $5; i++)); do
    b=$(mean "$1" "160x4+$2+$(($3 + $4 * i + $4 - 7))" .b)
    awk -v b="$b" 'BEGIN { exit !(b > 0.35) }' && { echo $i; return; }
  done
  echo -1
}
main_row() {  # screen expected-row (of the menu in play: Resume .. Leave)
  local got
  got=$(highlighted "$1" 98 26 9)
  [ "$got" = "$2" ] || fail "$run-$1: the highlight is on row $got of the menu, not $2"
}
# Waits for the game to leave; its code must be 0.
leaves() {
  local i
  for i in $(seq 60); do kill -0 "$game" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$game" 2>/dev/null; then
    fail "$run: the game did not leave after $1"
    shot not-left
    kill "$game"
    wait "$game"
    return 1
  fi
  wait "$game"
  local code=$?
  [ "$code" = 0 ] || fail "$run: the game left with code $code"
}
# A journal verifies (exit 0) and its line names the seed.
verifies() {  # file seed
  local line
  line=$(SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy timeout 60 "$binary" --verify "$1" 2>&1) ||
    { fail "$run: $1 does not verify: $line"; return; }
  echo "$line" >>"$out/$run.verify"
  [ -z "${2:-}" ] || grep -qE "seed $2( \(fair levels\))?," <<<"$line" || fail "$run: $1 is not of seed $2: $line"
}
kept_journals() {
  local file
  while IFS= read -r file; do verifies "$file" ""; done < <(find "$out/home-$run" -name '*.rec' -type f)
}
changed() {  # settings line expected
  settings | grep -qx "$1" || fail "$run: the settings have no \"$1\" line after the change"
}

# ---- The mouse -------------------------------------------------------------
mouse_run() {
  start mouse --windowed --record "$out/mouse.rec" || return
  at() { xdotool mousemove $((X + $1)) $((Y + $2)); sleep 0.15; }
  click() { at "$1" "$2"; xdotool click "${3:-1}"; sleep "${4:-0.5}"; }
  # The menu in play: a middle click pauses, a left click opens it (the
  # menu takes no click in its first 0.6 s).
  menu() { at 320 300; xdotool click 2; sleep 0.4; [ -n "${1:-}" ] && shot "$1"; xdotool click 1; sleep 0.8; }
  row() { click 320 $((111 + 26 * $1)) 1 "${2:-0.5}"; }
  shot start
  # Three seconds of play: the ball most often breaks a brick, so the new game
  # chosen later comes by the name screen and the game-over table.
  click 320 300 1 3
  shot served
  menu paused
  alive "the menu" || return
  shot menu
  dark menu
  not_menu served
  row 4
  shot scores
  click 320 84
  shot scores-daily
  # The tab is a bright bar behind the second label only.
  local second first
  second=$(mean scores-daily 60x16+290+76 .b) first=$(mean scores-daily 60x16+130+76 .b)
  awk -v s="$second" -v f="$first" 'BEGIN { exit !(s > 0.35 && f < 0.35) }' ||
    fail "mouse-scores-daily: the daily tab is not the one lit (blue $second, the main tab's $first)"
  click 320 300 3
  shot scores-back
  main_row scores-back 4
  row 3
  shot seed
  # The digit buttons: "0".."9", "-", "<" from x 108, 36 px each, at y 290..314.
  click $((108 + 36 * 4 + 18)) 302 1 0.3
  click $((108 + 36 * 2 + 18)) 302 1 0.3
  shot seed-42
  click 320 334 1 1
  alive "the seed's game" || return
  # The game served before may have scored: a new game enters it first, with
  # the name screen (a click keeps the name), then the game-over table, where
  # "Play again" follows. Clicked until the table or a game (its HUD) shows.
  local clicks=0
  while :; do
    shot seed-chosen
    hud seed-chosen && break
    # The game-over menu: its dark left panel (below its items) and its first row lit.
    if awk -v m="$(mean seed-chosen 160x40+30+370)" 'BEGIN { exit !(m < 0.2) }' &&
      [ "$(highlighted_at seed-chosen 30 112 26 1)" = 0 ]; then
      shot seed-table
      click 112 125 1 1
      break
    fi
    [ $clicks -lt 4 ] || { fail "mouse: the name screen took no click"; break; }
    clicks=$((clicks + 1))
    sleep 1
    click 320 240 1 0.8
  done
  [ "$clicks" -le 1 ] || echo "mouse: the name screen took $clicks clicks" | tee -a "$out/notes"
  shot seed-game
  not_menu seed-game
  menu seed-paused
  shot seed-menu
  row 2 1
  shot daily-game
  not_menu daily-game
  menu
  shot daily-menu
  row 6
  shot options
  local before
  before=$(settings)
  # The options' rows are 22 pixels high from 72; Back is the seventeenth.
  row_options() { click 320 $((83 + 22 * $1)) 1 0.5; }
  row_options 9
  shot options-flashing
  changed "reduce-flashing on"
  [ "$(settings)" != "$before" ] || fail "mouse: the settings file did not change"
  row_options 16
  shot options-back
  main_row options-back 6
  row 7
  shot help-1
  click 320 240 1 0.4
  shot help-2
  click 320 240 1 0.4
  shot help-3
  click 320 240 3
  shot help-back
  main_row help-back 7
  row 5 2
  alive "the demo" || return
  shot demo
  not_menu demo
  click 320 240 1 0.8
  shot demo-back
  dark demo-back
  row 8 1
  if kill -0 "$game" 2>/dev/null; then
    # A score that makes the table asks for a name first: a click keeps it.
    shot name
    sleep 1
    click 320 240 1 0.5
  fi
  leaves "Leave" || return
  verifies "$out/mouse.rec" "$daily"
  kept_journals
}

# ---- The keyboard ----------------------------------------------------------
keyboard_run() {
  start keyboard --windowed --record "$out/keyboard.rec" || return
  key() { xdotool key --delay 80 "$@"; sleep 0.4; }
  shot start
  key Escape
  shot menu
  dark menu
  main_row menu 0
  key Down Down Return
  sleep 0.5
  shot daily-game
  not_menu daily-game
  key Escape
  shot daily-menu
  key Down Down Down Return
  shot seed
  xdotool type --delay 100 42
  sleep 0.3
  shot seed-42
  key Return
  sleep 0.5
  alive "the seed's game" || return
  shot seed-game
  not_menu seed-game
  key Escape
  shot seed-menu
  key Down Down Down Down Return
  shot scores
  key Right
  shot scores-daily
  key Escape
  shot scores-back
  main_row scores-back 4
  key Down Return
  sleep 1.5
  alive "the demo" || return
  shot demo
  not_menu demo
  key x
  sleep 0.4
  shot demo-back
  dark demo-back
  main_row demo-back 5
  key Down Return
  shot options
  local before
  before=$(settings)
  # Right changes each option once; at their top the volumes and the game's
  # speed go down with Left instead. The screen goes full and back.
  key Right            # music
  key Down Left        # music volume
  key Down Right       # effects
  key Down Left        # effects volume
  key Down Left        # master volume
  key Down Right       # screen: full
  sleep 1
  screen options-full
  changed "screen full"
  key Right            # screen: window
  sleep 1
  settle
  key Down Right       # mouse sensitivity
  key Down Right       # mouse mode
  key Down Right       # paddle speed
  key Down Right       # reduce flashing
  key Down Right       # capsule marks
  key Down Right       # high-contrast HUD
  key Down Left        # game speed
  key Down Right       # a daily game races the best of the day
  key Down             # the world board's address (its own screen)
  shot options-changed
  local line
  for line in "music off" "effects off" "music-volume 90" "effects-volume 90" "volume 90" "screen window" \
    "mouse-sensitivity 125" "mouse-mode relative" "paddle-speed 110" "reduce-flashing on" \
    "capsule-marks on" "high-contrast-hud on" "assist 90" "race-best off"; do
    changed "$line"
  done
  [ "$(settings)" != "$before" ] || fail "keyboard: the settings file did not change"
  key Down Return
  shot keys
  key Return
  shot keys-press
  key o
  shot keys-pause-o
  changed "key-pause O"
  key Escape
  shot keys-back
  key Escape
  shot options-back
  main_row options-back 6
  key Down Return
  shot help-1
  key Right
  shot help-2
  key Right
  shot help-3
  key Escape
  shot help-back
  main_row help-back 7
  key q
  if kill -0 "$game" 2>/dev/null; then
    shot name
    key Escape
  fi
  leaves "Q" || return
  verifies "$out/keyboard.rec" 42
  kept_journals
}

# ---- The controller --------------------------------------------------------
pad_run() {
  : >"$out/pad"
  BRICKFALL_TEST_PAD="$out/pad" start pad --windowed --record "$out/pad.rec" || return
  pad() {
    local b
    for b in "$@"; do bash "$here/pad.sh" "$out/pad" press "$b"; sleep 0.25; done
    sleep 0.3
  }
  # Parked in the middle of the window and never clicked: the mouse takes nothing over.
  xdotool mousemove $((X + 320)) $((Y + 240))
  sleep 0.3
  shot start
  pad back
  alive "the menu" || return
  shot menu
  dark menu
  main_row menu 0
  pad dpdown dpdown dpdown dpdown a
  shot scores
  pad dpright
  shot scores-daily
  pad b
  shot scores-back
  main_row scores-back 4
  pad dpdown dpdown a
  shot options
  pad dpright
  shot options-music
  changed "music off"
  pad b
  shot options-back
  main_row options-back 6
  pad dpdown a
  shot help-1
  pad dpright
  shot help-2
  pad b
  shot help-back
  main_row help-back 7
  pad dpup dpup a
  sleep 1.5
  alive "the demo" || return
  shot demo
  not_menu demo
  pad a
  shot demo-back
  dark demo-back
  pad dpup dpup a
  shot seed
  # Up turns the last digit, Right adds one: 4, 40, 42.
  pad dpup dpup dpup dpup dpright dpup dpup
  shot seed-42
  pad a
  sleep 0.5
  alive "the seed's game" || return
  shot seed-game
  not_menu seed-game
  pad back
  shot seed-menu
  # Up from Resume goes round to Leave.
  pad dpup
  shot leave
  main_row leave 8
  pad a
  if kill -0 "$game" 2>/dev/null; then
    shot name
    pad b
  fi
  leaves "Leave" || return
  grep -q 'test controller attached' "$out/pad.log" || fail "pad: no test controller ($out/pad.log)"
  verifies "$out/pad.rec" 42
  kept_journals
}

# ---- Screenshots only: full screen, and a 640x480 screen -------------------
screens_run() {  # name, arguments
  start "$@" || return
  key() { xdotool key --delay 80 "$@"; sleep 0.5; }
  screen start
  key Escape
  screen menu
  key Down Down Down Return
  screen seed
  key Escape Down Return
  screen scores
  key Escape Down Down Return
  screen options
  key Escape Down Return
  screen help
  key Escape q
  kill -0 "$game" 2>/dev/null && key Escape
  leaves "Q"
}

# The "Seed N" line of the menu in play is the same picture in each run that played 42.
same_seed_line() {
  local a="$out/keyboard-seed-menu.png" b
  [ -f "$a" ] || return
  for b in "$out/mouse-seed-menu.png" "$out/pad-seed-menu.png"; do
    [ -f "$b" ] || continue
    local differ
    convert "$a" -crop 240x16+200+372 +repage "$out/seed-line-a.png"
    convert "$b" -crop 240x16+200+372 +repage "$out/seed-line-b.png"
    differ=$(compare -metric AE -fuzz 10% "$out/seed-line-a.png" "$out/seed-line-b.png" null: 2>&1)
    [ "${differ%% *}" = 0 ] || fail "$(basename "$b"): the game after choosing the seed 42 is not of seed 42 (its seed line is not the keyboard run's; $differ pixels differ)"
  done
}

if [ "$pass" = main ]; then
  mouse_run
  keyboard_run
  pad_run
  same_seed_line
  screens_run fullscreen --fullscreen
else
  screens_run small --windowed
fi
exit 0
