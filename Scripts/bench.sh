#!/usr/bin/env bash
# Builds the benchmarks in build/ and prints their figures, each against a
# baseline measured in the same run: definitions read in MB/s on generated
# texts (unique and shared IDs, against the smallest text), zone memory
# against malloc on a recorded allocation pattern, and map loading in the
# stand-in game against a plain read of the same lumps (the renderer's level
# setup, which the game's map command runs as well, timed apart).
# bench.sh [defs|zone|maps|render]...  (the first three by default);
# QX_BENCH_RUNS sets the runs of each median; render is Scripts/bench-render.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
which=("$@")
[ ${#which[@]} -gt 0 ] || which=(defs zone maps)
bash Scripts/build.sh build -DQX_TESTS=ON >/dev/null  # the benchmarks are built with the tests
for bench in "${which[@]}"; do
    case $bench in
    defs) build/bench/def_read_bench 1 4 20 ;;
    zone) build/bench/z_zone_bench ;;
    maps) bash Scripts/fetch-freedoom.sh && build/bench/ex_map_bench ;;
    render) bash Scripts/bench-render.sh ;;
    *) echo "bench.sh: unknown benchmark $bench (defs, zone, maps, render)" >&2; exit 2 ;;
    esac
done
