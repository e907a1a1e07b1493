#!/usr/bin/env bash
# Builds velmora (and its tests) with CMake and Ninja into build/, or into the folder that
# VELMORA_BUILD_DIR names. Installs what is missing first (scripts/install_deps.sh); every step
# shows its output, so a first run on a fresh machine says what it is doing. VELMORA_WERROR=ON
# (as the test command sets it) makes every compiler warning an error.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${VELMORA_BUILD_DIR:-build}
bash scripts/install_deps.sh
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release ${VELMORA_WERROR:+-DVELMORA_WERROR=$VELMORA_WERROR}
cmake --build "$build_dir"
