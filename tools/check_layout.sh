#!/usr/bin/env bash
# Checks the include graph between the rooms of src/: every #include "..." runs
# downwards (or stays in its own room), and no two rooms include each other.
# The order, from the bottom: platform, support, state, levels and entities,
# game, player, app, and main.cpp at the top. board/ (the world board's server)
# stands apart above them all: it includes only itself, and nothing outside it
# includes it (it runs the game as a separate program, never links it).
#   bash tools/check_layout.sh [SRC_DIR]
set -euo pipefail
src=${1:-"$(dirname "$0")/../src"}
cd "$src"

rank_of() {
  case "$1" in
    platform) echo 0 ;;
    support) echo 1 ;;
    state) echo 2 ;;
    levels | entities) echo 3 ;;
    game) echo 4 ;;
    player) echo 5 ;;
    app) echo 6 ;;
    .) echo 7 ;;  # main.cpp
    board) echo 8 ;;
    *) echo -1 ;;
  esac
}

status=0
declare -A edges=()
while IFS= read -r file; do
  from=${file%%/*}
  [ "$from" = "$file" ] && from=.
  from_rank=$(rank_of "$from")
  if [ "$from_rank" -lt 0 ]; then
    echo "check_layout: $file is in a folder with no place in the order: $from"
    status=1
    continue
  fi
  while IFS= read -r target; do
    to=${target%%/*}
    [ "$to" = "$target" ] && to=.
    [ "$to" = "$from" ] && continue
    to_rank=$(rank_of "$to")
    if [ "$from" = board ] || [ "$to" = board ]; then
      echo "check_layout: $file includes $target: board/ and the game include nothing of each other"
      status=1
    elif [ "$to_rank" -lt 0 ]; then
      echo "check_layout: $file includes $target, outside every room"
      status=1
    elif [ "$to_rank" -gt "$from_rank" ]; then
      echo "check_layout: $file includes $target: $from/ may not reach up into $to/"
      status=1
    fi
    edges["$from>$to"]=1
  done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file")
done < <(find . -type f \( -name '*.h' -o -name '*.cpp' \) | sed 's#^\./##' | sort)

# Rooms on one floor may use each other one way only.
for edge in "${!edges[@]}"; do
  from=${edge%%>*}
  to=${edge##*>}
  if [[ -n ${edges["$to>$from"]:-} && "$from" < "$to" ]]; then
    echo "check_layout: $from/ and $to/ include each other"
    status=1
  fi
done

[ "$status" -eq 0 ] && echo "check_layout: every include runs downwards"
exit "$status"
