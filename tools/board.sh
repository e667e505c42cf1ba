#!/usr/bin/env bash
# Installs what is missing, builds the game and its world board, and runs a
# board (SQLite, in board.sqlite here) on 127.0.0.1:8080 until Ctrl-C. Extra
# arguments go to brickfall-board (for example --db FILE or --listen ADDR:PORT;
# the last one given wins). Builds in build/ with the same flags as tools/test.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh
bash tools/configure.sh build
ninja -C build brickfall brickfall-board
exec build/brickfall-board --db board.sqlite --listen 127.0.0.1:8080 "$@"
