#!/usr/bin/env bash
# Fails when a C++ file of the project differs from the project's .clang-format; exits 77 (CTest's skip)
# with a message when clang-format is not installed.
set -euo pipefail
cd "$1"
if ! command -v clang-format >/dev/null 2>&1; then
    echo "clang-format is not installed: the format check is skipped (scripts/setup.sh installs it)"
    exit 77
fi
mapfile -t files < <(git ls-files 'src/*.cpp' 'src/*.h' 'tests/*.cpp' 'tests/*.h' 'bench/*.cpp' 'bench/*.h' \
    'fuzz/*.cpp' 'fuzz/*.h' 2>/dev/null || find src tests bench fuzz -name '*.cpp' -o -name '*.h')
clang-format --dry-run --Werror "${files[@]}"
echo "${#files[@]} files follow .clang-format"
