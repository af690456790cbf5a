#!/usr/bin/env bash
# Installs what is needed, builds the engine and runs it with the stand-in
# game on MAP01 of freedoom2.wad: in a window when a display is present,
# otherwise as a dedicated server. The run quits by itself after 350 tics
# (10 seconds); further arguments are passed to the engine.
set -euo pipefail
cd "$(dirname "$0")/.."
bash Scripts/install-packages.sh
bash Scripts/fetch-freedoom.sh
bash Scripts/build.sh build -DQX_TESTS=OFF
iwad=$PWD/.cache/freedoom/freedoom2.wad
mode=-dedicated
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    mode=-window
fi
cd build
status=0
./quellmar -game explorer.so -iwad "$iwad" "$mode" \
    -command "explorer-map MAP01" "after 350 quit!" "$@" || status=$?
if [ -f Quellmar.out ]; then
    echo "--- the message log, build/Quellmar.out:"
    cat Quellmar.out
fi
exit $status
