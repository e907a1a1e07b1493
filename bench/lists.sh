#!/usr/bin/env bash
# The lists' benchmark (bench/lists.py says what it measures), not part of CI: builds velmora
# (Release) into build-bench/ (BENCH_BUILD_DIR) and runs it on a blog of 10,000 posts, beside the
# same posts without lists and a peer site generator from Debian 12 (hugo, installed here).
#
#   bash bench/lists.sh          (some minutes; BENCH_POSTS=N for another count)
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${BENCH_BUILD_DIR:-build-bench}
bash scripts/install_deps.sh hugo time
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELMORA_BUILD_TESTS=OFF >/dev/null
cmake --build "$build_dir" -j 8 --target velmora >/dev/null
python3 bench/lists.py --velmora "$build_dir/velmora" --posts "${BENCH_POSTS:-10000}" \
  --runs "${BENCH_RUNS:-7}" --saves "${BENCH_SAVES:-20}"
