#!/usr/bin/env bash
# Configures and builds into build/ (or $BUILD_DIR); extra arguments go to CMake's configure step.
# $TARGET builds one target only (the program alone, for example).
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${BUILD_DIR:-build}
cmake -S . -B "$build_dir" -G Ninja "$@" >/dev/null
if [ -n "${TARGET:-}" ]; then
    cmake --build "$build_dir" --parallel "$(nproc)" --target "$TARGET"
else
    cmake --build "$build_dir" --parallel "$(nproc)"
fi
