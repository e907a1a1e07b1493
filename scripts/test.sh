#!/usr/bin/env bash
# Builds velmora and runs every test: the unit tests and end-to-end cases of the normal build,
# then each further stage in scripts/test.d/ (in name order). Any failure fails the whole run.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
ctest --test-dir build --output-on-failure -j "$(nproc)"
for stage in scripts/test.d/*.sh; do
  [ -e "$stage" ] || continue
  echo "== ${stage##*/}"
  bash "$stage"
done
