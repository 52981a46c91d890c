#!/usr/bin/env bash
# Builds Vorlane and starts it in this terminal.
set -euo pipefail
cd "$(dirname "$0")/.."
# The packages of the test command come along in the line printed for root.
bash scripts/deps.sh $(cat scripts/build-packages.txt) -- $(cat scripts/test-packages.txt)
# A folder of its own, so switching between this and the test command never
# rebuilds what did not change.
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DVORLANE_TESTS=OFF -DVORLANE_BENCH=OFF >/dev/null
cmake --build build-release --target vorlane
exec build-release/vorlane
