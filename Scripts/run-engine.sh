#!/usr/bin/env bash
# Installs what is needed, builds the engine and runs it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash Scripts/install-packages.sh
bash Scripts/fetch-freedoom.sh
bash Scripts/build.sh build -DQX_TESTS=OFF
cd build
exec ./quellmar "$@"
