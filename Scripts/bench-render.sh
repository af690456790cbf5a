#!/usr/bin/env bash
# Times the engine's frames on fixed views of freedoom2.wad at 1920 x 1080
# under the offscreen video driver, capped only at 1000 frames a second: MAP01's start, a wide
# outdoor view (MAP13) and a dense indoor view (MAP01). Each view is drawn
# with the OpenGL plug-in and then with the do-nothing plug-in (vrNull.so),
# whose frames are the engine's own processor cost. Prints per view the
# frames, the median and worst milliseconds of a whole frame, the median of
# the view's drawing alone and the triangles per frame.
# bench-render.sh [frames]  (200 by default); needs build/ (Scripts/build.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
frames=${1:-200}
build=$PWD/build
iwad=$PWD/.cache/freedoom/freedoom2.wad
[ -f "$iwad" ] || bash Scripts/fetch-freedoom.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# name, map, view (x y eye-z angle pitch; empty: the player's start)
views=(
    "map01-start|MAP01|"
    "map13-outdoor|MAP13|-2900 3000 377 0 0"
    "map01-indoor|MAP01|600 -300 41 45 0"
)
for library in vrOpenGL.so vrNull.so; do
    echo "--- $library, 1920 x 1080, $frames frames a view"
    for entry in "${views[@]}"; do
        IFS='|' read -r name map view <<<"$entry"
        commands=("refresh-rate-maximum 1000" "explorer-map $map")  # its least cap
        [ -z "$view" ] || commands+=("after 5 \"explorer-view $view\"")
        commands+=("after 10 \"explorer-bench $frames $name quit!\"")
        rm -f "$work/Quellmar.out"
        (cd "$work" && SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy "$build/quellmar" \
            -basedir "$build" -userdir "$work" -game explorer.so -gl "$library" \
            -iwad "$iwad" -window -width 1920 -height 1080 -noramp -nosound \
            -command "${commands[@]}" >/dev/null 2>&1) || true
        grep -h "^explorer-bench: " "$work/Quellmar.out" || echo "$name: no figures (see the log)"
    done
done
