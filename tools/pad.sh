#!/usr/bin/env bash
# Appends one command to the test controller's script, the file a game started
# with BRICKFALL_TEST_PAD=FILE reads as it runs (one line, written at once):
#   bash tools/pad.sh FILE press a|b|x|y|start|back|dpup|dpdown|dpleft|dpright
#   bash tools/pad.sh FILE down NAME      (held until: up NAME)
#   bash tools/pad.sh FILE axis leftx|lefty|righttrigger -32768..32767
set -euo pipefail
if [ $# -lt 2 ]; then
  echo "usage: bash tools/pad.sh FILE press|down|up NAME, or FILE axis AXIS VALUE" >&2
  exit 2
fi
file=$1
shift
# Only a regular file: appending to a FIFO with no reader would wait for ever.
if [ -e "$file" ] && [ ! -f "$file" ]; then
  echo "pad.sh: $file is no regular file" >&2
  exit 1
fi
printf '%s\n' "$*" >>"$file"
