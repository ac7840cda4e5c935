#!/usr/bin/env bash
# Scores the beat finder and the wave delineator on QT Database records: builds the optimised
# zm540vet-qtdb-eval in build/ and runs it on QTDB_DIR (NAME.hea, .dat, .q1c and .atr files).
#
# Usage: scripts/qtdb-eval.sh QTDB_DIR [--record NAME]... [--window-seconds 10|40]
#                             [--leads 1|2] [--cutoff HZ] [--csv FILE]
set -euo pipefail
[ $# -ge 1 ] || { sed -n '2,6p' "$0"; exit 2; }
dir=$(realpath "$1")
shift
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZM540_BUILD_TESTS=OFF >/dev/null
cmake --build build --target zm540vet-qtdb-eval
exec build/bin/zm540vet-qtdb-eval "$dir" "$@"
