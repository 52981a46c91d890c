#!/usr/bin/env bash
# Builds Vorlane and starts it in this terminal.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh $(cat scripts/build-packages.txt)
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DVORLANE_TESTS=OFF -DVORLANE_BENCH=OFF >/dev/null
cmake --build build --target vorlane
exec build/vorlane
