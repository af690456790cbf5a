#!/usr/bin/env bash
# Builds everything, the tests too, with link-time optimisation, where -Wodr
# reports a type or function defined twice with two meanings; with warnings
# as errors such a report fails the build: check-odr.sh [DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
bash Scripts/build.sh "${1:-build-lto}" -DQX_LTO=ON -DQX_WERROR=ON
