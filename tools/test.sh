#!/usr/bin/env bash
# Installs what is missing, builds everything with warnings as errors and runs
# every test headless (offscreen video, dummy audio) and each benchmark briefly,
# then the real-window checks under Xvfb, the Debian package built, installed,
# played and purged, then the sanitizer build with its tests and a long game,
# and half a minute of each fuzz target. build/ is the folder play.sh builds in,
# with the same flags (tools/configure.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
stage() { echo "== test.sh: $1 (at ${SECONDS} s)"; }
stage "packages"
bash tools/deps.sh
stage "layout"
bash tools/check_layout.sh
stage "build"
bash tools/configure.sh build
ninja -C build
stage "tests"
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
ctest --test-dir build --output-on-failure -j2 --timeout 600
# Every benchmark once, briefly: they must still build and run (no timing is checked).
for bench in build/bench_*; do
  [ -x "$bench" ] || continue
  "$bench" --benchmark_min_time=0.01 >/dev/null || { echo "benchmark failed: $bench"; exit 1; }
done
unset SDL_VIDEODRIVER SDL_AUDIODRIVER
stage "desktop check"
bash tools/desktop_check.sh build/brickfall
stage "desktop play check"
bash tools/desktop_play_check.sh build/brickfall
stage "desktop keys check"
bash tools/desktop_keys_check.sh build/brickfall
stage "desktop window check"
bash tools/desktop_window_check.sh build/brickfall
stage "desktop scores check"
bash tools/desktop_scores_check.sh build/brickfall
bash tools/desktop_watch_check.sh build/brickfall
stage "desktop journal check"
# It plays a game out by losing each ball on purpose; under a heavy load a
# serve's click has once gone unseen (eight serves left the game running): a
# failed run is told and run once more.
if ! bash tools/desktop_journal_check.sh build/brickfall; then
  echo "desktop journal check failed once; running it again"
  bash tools/desktop_journal_check.sh build/brickfall
fi
stage "desktop leave check"
bash tools/desktop_leave_check.sh build/brickfall
stage "desktop pad check"
bash tools/desktop_pad_check.sh build/brickfall
stage "desktop menu check"
# The menu from a desktop-entry start with the mouse, the keyboard and a
# controller alone. A run has once (in about ten) seen every later shot of
# its window black after the screen switched back from full screen (the
# window was likely still being placed when its place was read; the check now
# waits for it to hold still); a failed run is told and run once more.
if ! bash tools/desktop_menu_check.sh build/brickfall build/menu-check; then
  echo "desktop menu check failed once (screenshots in build/menu-check); running it again"
  bash tools/desktop_menu_check.sh build/brickfall build/menu-check-again
fi
stage "desktop race check"
# A daily game raced from its table with the keyboard, the mouse and a controller alone.
if ! bash tools/desktop_race_check.sh build/brickfall build/race-check; then
  echo "desktop race check failed once (screenshots in build/race-check); running it again"
  bash tools/desktop_race_check.sh build/brickfall build/race-check-again
fi
stage "desktop board check"
# Three players and a board on loopback: two games ranked, one watched from
# the board, a no kept, a game sent at the next start (keyboard, mouse, pad).
if ! bash tools/desktop_board_check.sh build/brickfall build/board-check; then
  echo "desktop board check failed once (screenshots in build/board-check); running it again"
  bash tools/desktop_board_check.sh build/brickfall build/board-check-again
fi
stage "desktop seed check"
bash tools/desktop_seed_check.sh build/brickfall 5
stage "display loss check"
bash tools/display_loss_check.sh build/brickfall
stage "measuring scripts"
# Each measuring script once, briefly, on our game: it must run to its figures
# (none of them is checked; they are read by people, side by side with the peer).
# The replay is stopped before its end; a copy of the journal keeps anything a
# run might leave beside it out of tests/replays/.
smoke_home=$(mktemp -d)
cp tests/replays/autoplay-23.rec "$smoke_home/"
HOME=$smoke_home XDG_DATA_HOME= XDG_CONFIG_HOME= bash tools/measure_cpu.sh --runs 1 --seconds 2 --warmup 1 \
  -- --replay "$smoke_home/autoplay-23.rec" | tee "$smoke_home/cpu.txt"
grep -q '^median of 1: game' "$smoke_home/cpu.txt" || { echo "measure_cpu.sh printed no figures"; exit 1; }
bash tools/measure_latency.sh build/brickfall 5 | tee "$smoke_home/latency.txt"
grep -q '^latency over [0-9]* moves: median' "$smoke_home/latency.txt" || { echo "measure_latency.sh printed no figures"; exit 1; }
bash tools/measure_latency.sh --in-play build/brickfall 5 | tee "$smoke_home/latency.txt"
grep -q '^latency over [0-9]* moves: median' "$smoke_home/latency.txt" || { echo "measure_latency.sh --in-play printed no figures"; exit 1; }
rm -rf "$smoke_home"
stage "package check"
bash tools/package_check.sh
stage "sanitizer build and tests"
bash tools/sanitize.sh
stage "fuzz smoke runs"
bash tools/fuzz.sh 30
stage "all passed"
