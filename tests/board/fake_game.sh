#!/usr/bin/env bash
# Stands in for `brickfall --verify-json JOURNAL` in the board's tests: reads
# the journal's header like the game does, and takes what the replay would
# have found from its "# fake KEY VALUE" comment lines. The frames "replay"
# when the SHA-256 of the frame lines (every line after "variables" that is
# not a comment) is the one the "# fake digest" line names, so editing a frame
# line makes a journal fail as the game would. "# fake act" makes the replay
# crash, hang, flood its output or print nonsense.
set -u
[ "${1:-}" = "--verify-json" ] && [ -f "${2:-}" ] || exit 2
journal=$2
fake() { sed -n "s/^# fake $1 //p" "$journal" | head -n 1; }
header() { sed -n "1,/^variables/s/^$1 //p" "$journal" | head -n 1; }

case "$(fake act)" in
  crash) kill -SEGV $$ ;;
  hang) exec sleep 600 ;;
  flood) exec yes '{"verified":true}' ;;
  nonsense) echo 'this is not json'; exit 0 ;;
  slow)
    # The mark file tells the test the replay is under way.
    [ -n "$(fake mark)" ] && : >"$(fake mark)"
    sleep "$(fake seconds)"
    ;;
esac

frames=$(sed -n '/^variables/,$p' "$journal" | tail -n +2 | grep -v '^#' || true)
digest=$(printf '%s\n' "$frames" | sha256sum | cut -d' ' -f1)
verified=false
reason="the state hash differed at frame 1"
if [ "$digest" = "$(fake digest)" ]; then
  verified=true
  reason="every state hash matched"
fi
token=$(header token)
if [ -n "$token" ]; then token="\"$token\""; else token=null; fi
player=$(header player)
printf '{"verified":%s,"reason":"%s","seed":%s,"fair":%s,"player":"%s","ended":%s,"score":%s,"level":%s,"frames":%s,"game_ms":%s,"token":%s}\n' \
  "$verified" "$reason" "$(header seed)" "$(fake fair)" "${player:-unknown}" "$(fake ended)" "$(fake score)" \
  "$(fake level)" "$(printf '%s\n' "$frames" | wc -l)" "$(fake game_ms)" "$token"
[ "$verified" = true ]
