#!/usr/bin/env bash
# Installs what is missing, builds brickfall and starts it. Extra arguments go
# to the game (for example --windowed). Builds in build/ with the same flags as
# tools/test.sh, so the one reuses what the other compiled.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh
bash tools/configure.sh build
ninja -C build brickfall
exec build/brickfall "$@"
