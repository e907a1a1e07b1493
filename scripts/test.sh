#!/usr/bin/env bash
# Builds velmora and runs every test: the unit tests and end-to-end cases of the normal build,
# then each further stage in scripts/test.d/ (in name order). Any failure fails the whole run.
# VELMORA_BUILD_DIR names the normal build's folder (default build/); stages read it too.
set -euo pipefail
cd "$(dirname "$0")/.."
export VELMORA_BUILD_DIR=${VELMORA_BUILD_DIR:-build}
bash scripts/build.sh
ctest --test-dir "$VELMORA_BUILD_DIR" --output-on-failure -j "$(nproc)"
for stage in scripts/test.d/*.sh; do
  [ -e "$stage" ] || continue
  echo "== ${stage##*/}"
  bash "$stage"
done
