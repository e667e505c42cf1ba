#!/usr/bin/env bash
# Runs the libFuzzer targets of tests/fuzz for a while each, starting from the
# generated pictures, sounds and music. Needs the clang build folder
# tools/sanitize.sh configures (build-asan/, with -DBRICKFALL_FUZZ=ON); builds
# there the targets it runs.
#
#   bash tools/fuzz.sh [SECONDS] [--jobs N] [TARGET...]
#
# SECONDS per target (default 30); --jobs runs N targets at once (default 1).
# Each target keeps its corpus in build-asan/fuzz/<target>/corpus, so later runs
# go on from what earlier ones found. A crash, leak, timeout or sanitizer
# finding fails the run and leaves the input in build-asan/fuzz/<target>/.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BRICKFALL_FUZZ_BUILD:-build-asan}

# One line per target: its name (tests/fuzz/<name>.cpp) and the generated files
# that seed its corpus (globs under the build's data folder, or with a leading @
# under the source folder).
targets=(
  "png_decode    gfx/*.png gfx/*/*.png"
  "image_store   gfx/*.png gfx/*/*.png"
  "module_check  music/*"
  "sample_check  sound/*"
  "journal_read  @tests/replays/*.rec @tests/fuzz/seeds/journal_read/*"
  "player_files  @tests/fuzz/seeds/player_files/*"
  "board_files   @tests/fuzz/seeds/board_files/*"
)

seconds=30
jobs=1
chosen=()
while (($#)); do
  case "$1" in
    --jobs) jobs=$2; shift 2 ;;
    [0-9]*) seconds=$1; shift ;;
    *) chosen+=("$1"); shift ;;
  esac
done

export ASAN_OPTIONS="detect_leaks=1:${ASAN_OPTIONS:-}"
export LSAN_OPTIONS="suppressions=$PWD/tools/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

run_target() {
  local name=$1; shift
  local dir="$build/fuzz/$name"
  mkdir -p "$dir/corpus" "$dir/seeds"
  # Seeds: globs under the build's data folder, or under the source folder with a leading @.
  local pattern file
  for pattern in "$@"; do
    local root="$build/data"
    if [[ $pattern == @* ]]; then root=.; pattern=${pattern#@}; fi
    (cd "$root" && for file in $pattern; do
       if [ -f "$file" ]; then cp "$file" "$OLDPWD/$dir/seeds/${file//\//_}"; fi
     done)
  done
  if "$build/fuzz_$name" -max_total_time="$seconds" -print_final_stats=1 -timeout=10 \
       -rss_limit_mb=2048 -max_len=1048576 -artifact_prefix="$dir/" \
       "$dir/corpus" "$dir/seeds" >"$dir/log" 2>&1; then
    local runs cov
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$dir/log" | tail -n1)
    cov=$(grep -o 'cov: [0-9]* ft: [0-9]*' "$dir/log" | tail -n1)
    echo "fuzz $name: ${seconds} s, $runs executions, $cov, corpus $(ls "$dir/corpus" | wc -l) files"
  else
    echo "fuzz $name FAILED (see $dir/log):"
    grep -E "ERROR|SUMMARY|Test unit written" "$dir/log" | head -n 5
    return 1
  fi
}

# Build the chosen targets (and the data that seeds them) before any runs.
build_targets=(assets)
for line in "${targets[@]}"; do
  read -r name _ <<<"$line"
  if ((${#chosen[@]})) && [[ " ${chosen[*]} " != *" $name "* ]]; then continue; fi
  build_targets+=("fuzz_$name")
done
ninja -C "$build" "${build_targets[@]}"

pids=()
failed=0
for line in "${targets[@]}"; do
  read -r name patterns <<<"$line"
  if ((${#chosen[@]})) && [[ " ${chosen[*]} " != *" $name "* ]]; then continue; fi
  # shellcheck disable=SC2086
  run_target "$name" $patterns &
  pids+=($!)
  if ((${#pids[@]} >= jobs)); then
    wait "${pids[0]}" || failed=1
    pids=("${pids[@]:1}")
  fi
done
for pid in "${pids[@]}"; do wait "$pid" || failed=1; done
exit "$failed"
