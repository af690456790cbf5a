#!/usr/bin/env bash
# Installs what is needed, builds the engine and runs it with the stand-in
# game on MAP01 of freedoom2.wad: in a window when a display is present,
# otherwise drawn off screen, with a screenshot of the view saved beside the
# message log (build/MAP01.tga). The run quits by itself after 350 tics
# (10 seconds); further arguments are passed to the engine.
set -euo pipefail
cd "$(dirname "$0")/.."
bash Scripts/install-packages.sh
bash Scripts/fetch-freedoom.sh
bash Scripts/build.sh build -DQX_TESTS=OFF
iwad=$PWD/.cache/freedoom/freedoom2.wad
shot=()
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
    shot=('after 105 "explorer-screenshot MAP01.tga"')
fi
cd build
rm -f MAP01.tga
status=0
./quellmar -game explorer.so -iwad "$iwad" -window \
    -command "explorer-map MAP01" "${shot[@]}" "after 350 quit!" "$@" || status=$?
if [ -f Quellmar.out ]; then
    echo "--- the message log, build/Quellmar.out:"
    cat Quellmar.out
fi
if [ -f MAP01.tga ]; then
    echo "--- the view of MAP01 is saved as build/MAP01.tga"
fi
exit $status
