#!/usr/bin/env bash
# Second build with clang, AddressSanitizer and UndefinedBehaviorSanitizer
# (any finding stops the program) in build-asan/: the whole test suite, then a
# long headless game. Leaks are reported except those listed in
# tools/lsan.supp (Mesa's own). It builds only what it runs: the test
# executables and the game (tools/fuzz.sh builds the fuzz targets it runs, in
# the same folder).
set -euo pipefail
cd "$(dirname "$0")/.."
build=build-asan
sanitize="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"

stage() { echo "== sanitize: $* ($(date +%T))"; }

stage "configure and build ($build)"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRICKFALL_WERROR=ON \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DBRICKFALL_FUZZ=ON \
  -DCMAKE_C_FLAGS="$sanitize" -DCMAKE_CXX_FLAGS="$sanitize" \
  -DCMAKE_EXE_LINKER_FLAGS="$sanitize" >/dev/null
ninja -C "$build" brickfall tests

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1"
export LSAN_OPTIONS="suppressions=$PWD/tools/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
# Mesa unloads its driver before LeakSanitizer looks, so everything the driver
# still holds shows up as leaks from "<unknown module>", which no suppression
# can name. Loaded from the start, the driver stays until the end, its memory
# stays reachable, and any report left names it (see tools/lsan.supp).
mesa=$(ls /usr/lib/*/libEGL_mesa.so.0 /usr/lib/*/dri/swrast_dri.so 2>/dev/null | tr '\n' ' ')
# libdbus likewise: SDL unloads it at its quit (see tools/lsan.supp).
dbus=$(ls /usr/lib/*/libdbus-1.so.3 2>/dev/null | tr '\n' ' ')
export LD_PRELOAD="$mesa $dbus"

stage "test suite"
# The board's API suites start the board, a PostgreSQL cluster and the game as
# its verifier, with replay limits sized for an optimised game, and its page
# check starts a browser: they run in the plain build's test stage. The
# board's own parts (tests_board) run here.
ctest --test-dir "$build" --output-on-failure -j2 --timeout 1200 -E '^Board(Api|Page)\.'


# A long game played by the built-in player.
seed=11
frames=100000
game=("$build/brickfall" --headless --autoplay --seed "$seed" --frames "$frames")
stage "long headless game: ${game[*]}"
"${game[@]}" --dump-state "$build/long-game.json"
grep -q "^{\"frames\":$frames," "$build/long-game.json"
stage "done"
