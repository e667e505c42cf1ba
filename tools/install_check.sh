#!/usr/bin/env bash
# Installs a built tree into a scratch prefix and checks that the installed
# game starts from an unrelated folder and finds its data, and that the
# desktop entry, icon and man page are where desktops and man look for them.
set -euo pipefail
build=$(realpath "${1:-build}")
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
for f in bin/brickfall share/brickfall/gfx/special/paddle.png share/applications/brickfall.desktop \
         share/icons/hicolor/256x256/apps/brickfall.png share/icons/hicolor/16x16/apps/brickfall.png \
         share/man/man6/brickfall.6 share/metainfo/invalid.brickfall.brickfall.metainfo.xml \
         bin/brickfall-board share/man/man6/brickfall-board.6; do
  [ -e "$prefix/$f" ] || { echo "install check: $f was not installed"; exit 1; }
done
[ ! -e "$prefix/share/brickfall/.stamp" ] || { echo "install check: build stamp installed"; exit 1; }
# The entry names the binary by its full path (the prefix the build was
# configured for), for the game and for each of its actions.
entry="$prefix/share/applications/brickfall.desktop"
[ "$(grep -c '^Exec=/.*/brickfall\( --daily\| --high-scores\)\?$' "$entry")" = 3 ] ||
  { echo "install check: the desktop entry's Exec lines are not full paths:"; grep '^Exec=' "$entry"; exit 1; }
grep -q '^Actions=daily-game;high-scores;$' "$entry" || { echo "install check: no desktop actions"; exit 1; }
if command -v desktop-file-validate >/dev/null; then desktop-file-validate "$entry"; fi
cd /
SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy "$prefix/bin/brickfall" --headless --seed 3 --frames 5 \
  --dump-state "$prefix/state.json"
grep -q '"frames":5' "$prefix/state.json" || { echo "install check: no state dump"; exit 1; }
# The installed board finds the installed game beside it, to replay journals with.
"$prefix/bin/brickfall-board" --db "$prefix/board.sqlite" --listen 127.0.0.1:0 --verifiers 0 2>"$prefix/board.log" &
board=$!
for _ in $(seq 50); do grep -q "listening" "$prefix/board.log" && break; sleep 0.1; done
kill "$board"
wait "$board" || true
grep -q "game \"$prefix/bin/brickfall\"" "$prefix/board.log" ||
  { echo "install check: the board does not replay with the game beside it:"; cat "$prefix/board.log"; exit 1; }
echo "install check passed"
