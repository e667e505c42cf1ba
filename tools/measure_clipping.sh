#!/usr/bin/env bash
# Measures the game's output level through SDL's disk audio driver: plays an
# autoplay game in a window under Xvfb for a stretch of seconds, with the
# driver writing every mixed sample to a raw file, then reports the samples at
# full scale (and in how many runs), the peak, the RMS over the whole stretch,
# and the median RMS of its one-second windows (the level of ordinary passages).
#
#   bash tools/measure_clipping.sh [--binary FILE] [--data DIR] [--seconds N] [--seed N] [--keep FILE]
#   bash tools/measure_clipping.sh --analyse FILE.raw
# Defaults: build/brickfall, its data, 300 seconds, seed 5 (a game with many balls
# at once). Needs xvfb-run and python3. Run by hand.
set -euo pipefail
cd "$(dirname "$0")/.."

binary=build/brickfall
data=
seconds=300
seed=5
keep=
analyse=
while [ $# -gt 0 ]; do
  case "$1" in
    --binary) binary=$2; shift 2 ;;
    --data) data=$2; shift 2 ;;
    --seconds) seconds=$2; shift 2 ;;
    --seed) seed=$2; shift 2 ;;
    --keep) keep=$2; shift 2 ;;
    --analyse) analyse=$2; shift 2 ;;
    *) echo "measure_clipping: unknown option $1" >&2; exit 2 ;;
  esac
done

analyse() {
  # Signed 16-bit little-endian stereo at 44100 Hz, as the game opens the device.
  python3 - "$1" <<'PY'
import array, math, statistics, sys
path = sys.argv[1]
samples = array.array("h")
with open(path, "rb") as f:
    samples.frombytes(f.read())
if sys.byteorder != "little":
    samples.byteswap()
rate = 44100 * 2
full = runs = 0
previous = False
peak = 0
total = 0.0
windows = []
for start in range(0, len(samples), rate):
    block = samples[start:start + rate]
    square = 0.0
    for v in block:
        at_full = v >= 32767 or v <= -32767
        if at_full:
            full += 1
            if not previous:
                runs += 1
        previous = at_full
        a = -v if v < 0 else v
        if a > peak:
            peak = a
        square += v * v
    total += square
    if len(block) == rate:
        windows.append(math.sqrt(square / rate))
def dbfs(v):
    return 20 * math.log10(v / 32768) if v > 0 else float("-inf")
seconds = len(samples) / rate
rms = math.sqrt(total / max(1, len(samples)))
median = statistics.median(windows) if windows else 0.0
print(f"{seconds:.0f} s: {full} samples at full scale in {runs} runs; peak {peak} ({dbfs(peak):.2f} dBFS); "
      f"RMS {dbfs(rms):.2f} dBFS; median 1-s RMS {dbfs(median):.2f} dBFS")
PY
}

if [ -n "$analyse" ]; then
  analyse "$analyse"
  exit 0
fi

binary=$(realpath "$binary")
[ -n "$data" ] || data=$(dirname "$binary")/data
raw=${keep:-$(mktemp --suffix=.raw)}
xvfb-run -a -s "-screen 0 800x600x24" bash -c '
  SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$2" timeout -s INT "$3" "$0" --windowed --data "$1" \
    --autoplay --seed "$4" >/dev/null 2>&1 || true
' "$binary" "$(realpath "$data")" "$raw" "$seconds" "$seed"
analyse "$raw"
[ -n "$keep" ] || rm -f "$raw"
