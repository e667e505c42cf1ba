# Drives LBreakout2 (Debian's /usr/games/lbreakout2, an SDL 1.2 game drawn in
# software), the game measure_cpu.sh and measure_latency.sh compare ours with
# when given --peer. Sourced by their scripts inside the virtual X server
# (DISPLAY set, openbox running); not run on its own.
#
# The peer shows a 640x480 picture: in a window, or full screen centred on the
# screen with black borders (SDL 1.2 does not scale). Its menu is clicked at
# fixed places of that picture; its buttons are read as held state, so every
# click is held for a tenth of a second. With the pointer grabbed it reads
# relative motion and puts the pointer back in the middle of its picture after
# every move, so any warp moves its paddle by the warp's distance from there.

peer_binary=${PEER_BINARY:-/usr/games/lbreakout2}
peer_pid=

# peer_mode_of DEFAULT SCRIPT [ARGS...]: the peer's mode (window or
# fullscreen) from the game arguments given to SCRIPT, DEFAULT without any;
# the peer takes no others. Also sourced outside the X server for this.
peer_mode_of() {
  local mode=$1 script=$2 arg
  shift 2
  for arg in "$@"; do
    case "$arg" in
      --windowed) mode=window ;;
      --fullscreen) mode=fullscreen ;;
      *) echo "$script: the peer takes only --windowed or --fullscreen, not $arg" >&2; return 2 ;;
    esac
  done
  echo "$mode"
}

# peer_start HOME MODE: writes the peer's settings into the throw-away HOME
# (MODE window or fullscreen; sound on, played into SDL's dummy driver as our
# game's is) and starts it, leaving its process id in peer_pid and its picture's
# top-left corner on the root window in peer_x and peer_y.
peer_start() {
  local home=$1 mode=$2 fullscreen=0 log=$1/peer.log
  [ "$mode" = fullscreen ] && fullscreen=1
  mkdir -p "$home/.lgames"
  # One setting a line, name and value split by the byte 0xbb; the rest default.
  printf '@\nsound\xbb1\nfullscreen\xbb%s\n' "$fullscreen" >"$home/.lgames/lbreakout2.conf"
  # Without SDL_VIDEODRIVER the peer may fall back to drawing text in the terminal.
  HOME=$home SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy "$peer_binary" >"$log" 2>&1 </dev/null &
  peer_pid=$!
  local id=
  for _ in $(seq 100); do
    id=$(xdotool search --onlyvisible --name '^LBreakout2$' 2>/dev/null | head -1) && [ -n "$id" ] && break
    sleep 0.1
  done
  if [ -z "$id" ]; then
    echo "peer: no LBreakout2 window within 10 s:" >&2; cat "$log" >&2; return 1
  fi
  sleep 1.5
  if [ "$fullscreen" = 1 ]; then
    local size
    size=$(xwininfo -root | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w, h }')
    peer_x=$(( (${size% *} - 640) / 2 )) peer_y=$(( (${size#* } - 480) / 2 ))
  else
    peer_x=$(xwininfo -id "$id" | awk '/Absolute upper-left X/ { print $4 }')
    peer_y=$(xwininfo -id "$id" | awk '/Absolute upper-left Y/ { print $4 }')
  fi
}

# peer_click X Y: a left click held 0.1 s at X Y of the peer's picture.
peer_click() {
  xdotool mousemove $((peer_x + $1)) $((peer_y + $2))
  sleep 0.2
  xdotool mousedown 1; sleep 0.1; xdotool mouseup 1
}

# peer_goto STATE: from the main menu to STATE: menu (stays), serve (a game of
# the original levels, the ball resting on the paddle once the level's title
# has faded) or play (that ball fired).
peer_goto() {
  case "$1" in
    menu) return 0 ;;
    serve | play) ;;
    *) echo "peer: unknown state $1 (menu, serve or play)" >&2; return 1 ;;
  esac
  peer_click 181 270  # Local Game
  sleep 1
  peer_click 181 279  # Start Original Set
  sleep 6             # the level's title shows for about five seconds
  [ "$1" = play ] && peer_click 320 400
  return 0
}

# peer_serve_again: in play, fires a ball that was lost, with the key Y (the
# peer's fire key, held 0.1 s); when every life is lost, the same key answers
# yes to a continue, and the game goes on. A key, not a click: the peer lets the
# pointer go during that question, and a click outside its window would take
# the focus from it, which pauses it.
peer_serve_again() {
  xdotool keydown y 2>/dev/null && sleep 0.1 && xdotool keyup y 2>/dev/null
}

# peer_stop: ends the peer (it saves its settings on the way out).
peer_stop() {
  [ -n "$peer_pid" ] || return 0
  kill "$peer_pid" 2>/dev/null || true
  for _ in $(seq 30); do kill -0 "$peer_pid" 2>/dev/null || break; sleep 0.1; done
  kill -9 "$peer_pid" 2>/dev/null || true
  wait "$peer_pid" 2>/dev/null || true
}

# The paddle's rows in the peer's picture (under the resting ball, above the
# bottom edge), for measure_latency.sh.
peer_paddle_top=442
peer_paddle_rows=14
