#!/usr/bin/env bash
# The Debian package as a player gets it: builds it (tools/package.sh), installs
# it with apt-get, runs the installed game from / (--version, a headless seeded
# game, --scores), starts it from its desktop entry's Exec line in a real window
# under Xvfb and screenshots it, then purges it and checks that nothing of it is
# left outside the player's home. Needs root (or sudo). A brickfall package
# installed before is purged first and the new one installed again at the end.
#
#   bash tools/package_check.sh [OUT_DIR]       (screenshot and logs; default build/package-check)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
out=$(realpath -m "${1:-build/package-check}")
rm -rf "$out"
mkdir -p "$out"
sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
# Waits for dpkg's lock rather than failing while another apt-get runs.
apt=(apt-get -y -qq -o DPkg::Lock::Timeout=600)
fail() { echo "package check: $*"; exit 1; }

bash tools/package.sh
deb=$(ls "$root"/brickfall_*.deb)

# One package check at a time on a machine: another clone's would install and
# purge the same package under this one.
exec 9>/tmp/brickfall-package-check.lock
flock 9

installed() { dpkg-query -W -f='${Status}' brickfall 2>/dev/null | grep -q "install ok installed"; }
reinstall=0
if dpkg-query -W brickfall >/dev/null 2>&1; then
  echo "package check: purging the brickfall package installed before (installed again at the end)"
  installed && reinstall=1
  $sudo "${apt[@]}" purge brickfall >/dev/null
fi

# Everything named brickfall outside the homes and scratch folders, before.
system_paths() {
  find /usr /etc /var /opt /srv -xdev \( -path /var/tmp -o -path /var/cache/apt \) -prune -o \
    -iname '*brickfall*' -print 2>/dev/null | sort
}
system_paths >"$out/before.txt"

echo "== package check: apt-get install $deb"
$sudo "${apt[@]}" install "$deb" >"$out/install.log" 2>&1 || { cat "$out/install.log"; fail "apt-get install failed"; }
installed || fail "brickfall is not installed after apt-get install"
dpkg -L brickfall >"$out/files.txt"

# The player's own folders, where the game keeps its scores and settings.
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME=$home XDG_DATA_HOME=$home/.local/share XDG_CONFIG_HOME=$home/.config

echo "== package check: the installed game from /"
cd /
version=$(/usr/games/brickfall --version)
echo "$version"
[[ $version == *"$(sed -n 's/^project(brickfall VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")"* ]] ||
  fail "--version says '$version'"
SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy /usr/games/brickfall --headless --autoplay --seed 5 \
  --frames 600 --dump-state "$out/state.json"
grep -q '^{"frames":600,' "$out/state.json" || fail "the headless game wrote no state dump"
/usr/games/brickfall --scores >"$out/scores.txt" || fail "--scores failed"
cat "$out/scores.txt"
cd "$root"

# Start the game the way a menu does: the desktop entry's Exec line, field codes
# dropped, run with a player's PATH (Debian puts /usr/games on it), in a window
# manager's session on a virtual screen.
desktop=/usr/share/applications/brickfall.desktop
exec_line=$(sed -n 's/^Exec=//p' "$desktop" | head -n 1)
[ -n "$exec_line" ] || fail "no Exec line in $desktop"
[[ $exec_line == /usr/games/brickfall ]] || fail "the entry does not start the game by its full path: Exec=$exec_line"
grep -q '^Exec=/usr/games/brickfall --daily$' "$desktop" || fail "no Daily game action in $desktop"
grep -q '^Exec=/usr/games/brickfall --high-scores$' "$desktop" || fail "no High scores action in $desktop"
command=$(sed 's/ *%[fFuUdDnNickvm]//g' <<<"$exec_line")
echo "== package check: menu entry Exec=$exec_line, under Xvfb"
xvfb-run -a -s "-screen 0 1280x800x24" env PATH=/usr/local/bin:/usr/bin:/bin:/usr/local/games:/usr/games \
  bash -c '
  set -u
  openbox >/dev/null 2>&1 &
  sleep 1
  cd "$HOME"
  SDL_AUDIODRIVER=dummy $0 >"$1/game.log" 2>&1 &
  game=$!
  for _ in $(seq 100); do xdotool search --name Brickfall >/dev/null 2>&1 && break; sleep 0.1; done
  sleep 3
  import -window root "$1/desktop.png"
  xdotool key Escape; sleep 0.3; xdotool key q
  for _ in $(seq 50); do kill -0 $game 2>/dev/null || break; sleep 0.1; done
  if kill -0 $game 2>/dev/null; then echo "brickfall did not leave on Escape"; kill $game; exit 1; fi
  wait $game || { echo "brickfall exited with $?"; cat "$1/game.log"; exit 1; }
' "$command" "$out" || fail "the game started from the menu entry failed"
# Full screen on the 1280x800 desktop: black bars left and right, the game between.
size=$(identify -format '%wx%h' "$out/desktop.png")
[ "$size" = "1280x800" ] || fail "unexpected screenshot size $size"
bar=$(convert "$out/desktop.png" -crop 100x800+0+0 -format '%[fx:maxima.intensity]' info:)
middle=$(convert "$out/desktop.png" -crop 800x800+240+0 -format '%[fx:mean]' info:)
awk -v b="$bar" -v m="$middle" 'BEGIN { exit !(b <= 0.02 && m >= 0.05) }' ||
  fail "the screenshot does not show the game (bars $bar, picture $middle): $out/desktop.png"

echo "== package check: apt-get purge"
$sudo "${apt[@]}" purge brickfall >"$out/purge.log" 2>&1 || { cat "$out/purge.log"; fail "apt-get purge failed"; }
! dpkg-query -W brickfall >/dev/null 2>&1 || fail "dpkg still knows brickfall after the purge"
left=()
while IFS= read -r path; do
  # Folders shared with other packages (/usr/games, the icon theme's) stay.
  if [ -e "$path" ] && { [ ! -d "$path" ] || [[ $path == *brickfall* ]]; }; then left+=("$path"); fi
done <"$out/files.txt"
system_paths >"$out/after.txt"
mapfile -t named < <(comm -13 "$out/before.txt" "$out/after.txt")
left+=("${named[@]}")
if ((${#left[@]})); then
  printf '  %s\n' "${left[@]}"
  fail "the purge left the files above"
fi

if ((reinstall)); then
  echo "package check: installing the new package again"
  $sudo "${apt[@]}" install "$deb" >/dev/null
fi
echo "package check passed ($out/desktop.png)"
