#!/usr/bin/env bash
# Installs what is missing, builds brickfall and starts it. Extra arguments go
# to the game (for example --windowed).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
ninja -C build brickfall
exec build/brickfall "$@"
