#!/usr/bin/env bash
# Starts brickfall --windowed under Xvfb with openbox at several desktop sizes
# and checks that the whole window, with the frame openbox puts around it
# (_NET_FRAME_EXTENTS), is on the screen and is the largest whole scale of
# 640x480 that fits; then F11 twice (full screen and back) and the same check.
# Then a game started full screen on 1280x960 and switched to a window with F11;
# last, a demo in a window, moved, then taken over: the window stays put.
# Prints the window found at each size; a screenshot of each desktop is kept.
#
#   bash tools/desktop_window_check.sh [BINARY] [OUT_DIR]
set -euo pipefail
binary=$(realpath "${1:-build/brickfall}")
out=$(realpath -m "${2:-$(mktemp -d)}")
mkdir -p "$out"
# F11 saves the screen choice: keep it in a scratch home, not the player's.
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT

# Desktop size and the window size expected on it (openbox's frame: 1, 1, 20, 5).
cases="1280x960:640x480:windowed 2560x1440:1280x960:windowed 1920x1080:1280x960:windowed
       1366x768:640x480:windowed 1280x960:640x480:fullscreen"
status=0
for case in $cases; do
  IFS=: read -r desktop want start <<<"$case"
  log="$out/window-$desktop-$start.txt"
  xvfb-run -a -s "-screen 0 ${desktop}x24" bash -c '
    set -u
    binary=$0 out=$1 desktop=$2 log=$3
    openbox >/dev/null 2>&1 &
    sleep 1
    HOME=$4 XDG_CONFIG_HOME= XDG_DATA_HOME= SDL_AUDIODRIVER=dummy "$binary" --$5 --seed 3 \
      >"$out/game-$desktop-$5.log" 2>&1 &
    game=$!
    id=$(xdotool search --sync --onlyvisible --name "^Brickfall$" | head -1)
    sleep 1.5
    if [ "$5" = fullscreen ]; then xdotool key F11; sleep 1.5; fi
    # The client area on the screen and the frame around it: "x y w h left right top bottom".
    place() {
      local info extents
      info=$(xwininfo -id "$id")
      extents=$(xprop -id "$id" _NET_FRAME_EXTENTS | sed -e "s/.*= //" -e "s/,//g")
      echo "$(awk "/Absolute upper-left X/ { x = \$4 } /Absolute upper-left Y/ { y = \$4 }
                   /Width:/ { w = \$2 } /Height:/ { h = \$2 } END { print x, y, w, h }" <<<"$info") $extents"
    }
    echo "$5 $(place)" >"$log"
    import -window root "$out/desktop-$desktop-$5.png"
    xdotool key F11; sleep 1.5
    xdotool key F11; sleep 1.5
    echo "after-F11-twice $(place)" >>"$log"
    xdotool key Escape; sleep 0.3; xdotool key q
    for _ in $(seq 50); do kill -0 $game 2>/dev/null || break; sleep 0.1; done
    kill $game 2>/dev/null || true
  ' "$binary" "$out" "$desktop" "$log" "$home" "$start" || true
  W=${desktop%x*} H=${desktop#*x}
  while read -r when x y w h left right top bottom; do
    line="desktop $desktop, $when: window ${w}x${h} at $x,$y, frame $left,$right,$top,$bottom"
    if [ -z "${bottom:-}" ]; then
      echo "$line: FAIL (no window or no frame extents)"; status=1; continue
    fi
    fx=$((x - left)) fy=$((y - top)) fw=$((w + left + right)) fh=$((h + top + bottom))
    if [ "${w}x${h}" != "$want" ]; then
      echo "$line: FAIL (expected $want)"; status=1
    elif [ $fx -lt 0 ] || [ $fy -lt 0 ] || [ $((fx + fw)) -gt "$W" ] || [ $((fy + fh)) -gt "$H" ]; then
      echo "$line: FAIL (framed window ${fw}x${fh} at $fx,$fy is not all on the screen)"; status=1
    else
      echo "$line: ok"
    fi
  done <"$log"
done

# A demo in a window, moved by the person, then taken over with a click: the
# game taken over (like every game of a run) opens the screen again, and the
# window must stay where it is (it used to be placed again, 20 pixels higher).
xvfb-run -a -s "-screen 0 1280x960x24" bash -c '
  set -u
  binary=$0 out=$1 home=$2
  openbox >/dev/null 2>&1 &
  sleep 1
  HOME=$home XDG_CONFIG_HOME= XDG_DATA_HOME= SDL_AUDIODRIVER=dummy "$binary" --demo --windowed \
    >"$out/game-demo.log" 2>&1 &
  game=$!
  id=$(xdotool search --sync --onlyvisible --name "^Brickfall$" | head -1)
  sleep 1.5
  place() { xwininfo -id "$id" | awk "/Absolute upper-left X/ { x = \$4 } /Absolute upper-left Y/ { y = \$4 } END { print x, y }"; }
  echo "shown $(place)" >"$out/window-demo.txt"
  xdotool windowmove "$id" 200 150; sleep 1
  moved=$(place)
  echo "moved $moved" >>"$out/window-demo.txt"
  xdotool mousemove --window "$id" 320 240; sleep 0.3
  xdotool click 1; sleep 2
  echo "taken-over $(place)" >>"$out/window-demo.txt"
  kill $game 2>/dev/null || true
' "$binary" "$out" "$home" || true
moved=$(awk '/^moved/ { print $2, $3 }' "$out/window-demo.txt")
taken=$(awk '/^taken-over/ { print $2, $3 }' "$out/window-demo.txt")
if [ -z "$moved" ] || [ "$moved" != "$taken" ]; then
  echo "demo taken over: window at ${taken:-?} after the click, at ${moved:-?} before: FAIL"; status=1
else
  echo "demo taken over: window stays at $taken: ok"
fi
[ $status -eq 0 ] && echo "desktop window check passed ($out)" || echo "desktop window check failed ($out)"
exit $status
