#!/usr/bin/env bash
# Installs what is needed, builds the engine and the tests twice (plain, and
# with AddressSanitizer and UndefinedBehaviorSanitizer) with warnings as
# errors, runs every test, and checks the one-definition rule in an LTO build.
set -euo pipefail
cd "$(dirname "$0")/.."
bash Scripts/install-packages.sh
bash Scripts/fetch-freedoom.sh
jobs=$(nproc)
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy QX_REQUIRE_FREEDOOM=1
bash Scripts/build.sh build -DQX_TESTS=ON -DQX_WERROR=ON
bash Scripts/build.sh build-asan -DQX_TESTS=ON -DQX_SANITIZE=ON -DQX_WERROR=ON
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1
status=0
echo "== sanitizer build"
(cd build-asan && ctest --output-on-failure -j "$jobs") || status=1
echo "== plain build"
(cd build && ctest --output-on-failure -j "$jobs") || status=1
echo "== one-definition rule"
bash Scripts/check-odr.sh build-lto || status=1
exit $status
