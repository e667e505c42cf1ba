#!/usr/bin/env bash
# Installs what is missing, builds everything with warnings as errors and runs
# every test headless (offscreen video, dummy audio), then a real-window check
# under Xvfb.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRICKFALL_WERROR=ON >/dev/null
ninja -C build
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
ctest --test-dir build --output-on-failure -j2 --timeout 600
unset SDL_VIDEODRIVER SDL_AUDIODRIVER
bash tools/desktop_check.sh build/brickfall
bash tools/desktop_play_check.sh build/brickfall
