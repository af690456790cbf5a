#!/usr/bin/env bash
# Fetches the free game data (freedoom1.wad, freedoom2.wad, freedm.wad) from
# Debian's packages into .cache/freedoom/. The packages are only unpacked,
# never installed.
set -euo pipefail
cd "$(dirname "$0")/.."
dest=.cache/freedoom
if [ -f "$dest/freedoom2.wad" ] && [ -f "$dest/freedoom1.wad" ] && [ -f "$dest/freedm.wad" ]; then
    exit 0
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$work" && apt-get download freedoom freedm >/dev/null 2>&1)
mkdir -p "$dest"
for deb in "$work"/*.deb; do
    dpkg-deb -x "$deb" "$work/root"
done
find "$work/root" -name '*.wad' -exec cp {} "$dest/" \;
ls "$dest"/*.wad >/dev/null
