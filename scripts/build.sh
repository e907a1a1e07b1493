#!/usr/bin/env bash
# Builds velmora (and its tests) into build/ with CMake and Ninja.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install_deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build
