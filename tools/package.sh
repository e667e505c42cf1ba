#!/usr/bin/env bash
# Builds the Debian package brickfall_<version>_<arch>.deb in this folder from
# a clean build of a copy of the sources (debhelper, debian/), then checks it
# with lintian (no errors allowed) and its AppStream metadata and desktop entry
# with their validators.
#
#   bash tools/package.sh          then   sudo apt-get install ./brickfall_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
bash tools/deps.sh

version=$(sed -n 's/^project(brickfall VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
changelog=$(sed -n '1s/^brickfall (\([^)]*\)).*/\1/p' debian/changelog)
if [ "$version" != "$changelog" ]; then
  echo "package: CMakeLists.txt says version $version, debian/changelog $changelog"
  exit 1
fi

# A copy of the sources as git sees them (tracked and new files, not ignored
# ones such as build folders), so the package builds from nothing left over.
work=$root/build-deb
src=$work/brickfall-$version
rm -rf "$work"
mkdir -p "$src"
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  git ls-files -z --cached --others --exclude-standard |
    while IFS= read -r -d '' f; do [ -e "$f" ] && printf '%s\0' "$f"; done |
    tar --null -T - -cf - | tar -xf - -C "$src"
else
  tar --exclude='./build*' --exclude='./*.deb' -cf - . | tar -xf - -C "$src"
fi

echo "== package: building brickfall $version"
(cd "$src" && DEB_BUILD_OPTIONS="parallel=$(nproc) nocheck" \
   dpkg-buildpackage --build=binary --no-sign >"$work/build.log" 2>&1) || {
  tail -n 40 "$work/build.log"
  echo "package: dpkg-buildpackage failed (whole log in $work/build.log)"
  exit 1
}
arch=$(dpkg --print-architecture)
deb=brickfall_${version}_${arch}.deb
cp "$work/$deb" "$root/$deb"

echo "== package: lintian"
lintian --fail-on error --info --display-info "$root/$deb" | tee "$work/lintian.log"

echo "== package: AppStream metadata and desktop entry"
appstreamcli validate --no-net "$src"/debian/brickfall/usr/share/metainfo/*.metainfo.xml
desktop-file-validate "$src/debian/brickfall/usr/share/applications/brickfall.desktop"

echo "== package: $deb"
dpkg-deb --info "$root/$deb" | sed -n 's/^ \(Depends\|Installed-Size\):/  \1:/p'
