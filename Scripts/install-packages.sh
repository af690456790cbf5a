#!/usr/bin/env bash
# Installs the Debian packages listed in packages.txt (run as root).
set -euo pipefail
cd "$(dirname "$0")/.."
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
grep -vE '^\s*(#|$)' packages.txt | xargs apt-get install -y -qq --no-install-recommends >/dev/null
