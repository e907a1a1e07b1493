#!/usr/bin/env bash
# Builds velmora (and its tests) with CMake and Ninja into build/, or into the folder that
# VELMORA_BUILD_DIR names.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${VELMORA_BUILD_DIR:-build}
bash scripts/install_deps.sh
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build_dir"
