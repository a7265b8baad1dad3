#!/usr/bin/env bash
# Installs what is missing, builds and starts the program; arguments go to the program (e.g. -basepath=/path/).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
TARGET=diskarium bash scripts/build.sh
exec ./build/src/diskarium "$@"
