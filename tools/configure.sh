#!/usr/bin/env bash
# Configures a build folder the way play.sh and test.sh both build: Ninja,
# RelWithDebInfo, warnings as errors, ccache when installed (CMakeLists.txt).
# One folder, one set of flags: whichever of the two runs first compiles the
# game, the other reuses it.
#
#   bash tools/configure.sh [BUILD_DIR [CMAKE_ARGS...]]      (default build/)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
shift $(($# > 0 ? 1 : 0))
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRICKFALL_WERROR=ON "$@" >/dev/null
