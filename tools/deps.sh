#!/usr/bin/env bash
# Installs the Debian packages brickfall needs to build, run and test (only the
# missing ones; safe to run again). Debian 12.
set -euo pipefail

packages=(
  # build (ccache: a rebuild compiles only what changed, across clones too)
  cmake ninja-build pkg-config g++ ccache
  # the Debian package (tools/package.sh) and its checks
  dpkg-dev debhelper lintian appstream desktop-file-utils
  # the sanitizer and fuzzing build (tools/sanitize.sh, tools/fuzz.sh): clang with
  # its AddressSanitizer, UBSan and libFuzzer runtimes, llvm-symbolizer for stacks
  clang libclang-rt-dev llvm
  # libraries
  libsdl2-dev libsdl2-mixer-dev libopenmpt-dev libpng-dev zlib1g-dev libvorbis-dev
  libgl-dev libegl-dev libgl1-mesa-dri libegl-mesa0 libglx-mesa0
  # the world board (src/board): HTTP server, JSON, SQLite, PostgreSQL client,
  # OpenSSL; libcurl for its load measure; PostgreSQL server programs and curl
  # for its API tests (tests/board); the game's board client uses libcurl and
  # nlohmann-json too
  libmicrohttpd-dev nlohmann-json3-dev libsqlite3-dev libpq-dev libssl-dev libcurl4-openssl-dev
  postgresql curl
  # the board's day page loaded and drawn in a real browser (tests/board/page_check.sh)
  chromium
  # the latency measuring tool (tools/latency)
  libx11-dev
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev
  # the small HTTP server the board client's tests talk to
  libmicrohttpd-dev
  # real-window checks and listening
  xvfb xauth xdotool x11-utils imagemagick openbox openmpt123 sox
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  sudo=""
  if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
