#!/usr/bin/env bash
# Configures and builds one tree: build.sh DIR [extra CMake options...]
set -euo pipefail
cd "$(dirname "$0")/.."
dir=$1
shift
cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
cmake --build "$dir"
