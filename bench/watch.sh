#!/usr/bin/env bash
# The watch mode's benchmark (bench/watch.py says what it measures): the latency from a save to
# the live-reload message on sites of 1,000 and 10,000 pages, and on the 10,000-page site the
# include of 100 pages, 1,000 scripted saves and the idle processor time. Prints a table per
# site, and draws the latencies against the site's size into bench/watch-latency.svg (the data
# beside it, .tsv).
#
#   bash bench/watch.sh                 # builds velmora (Release) into build-bench if needed
#   VELMORA=path/to/velmora bash bench/watch.sh
set -euo pipefail
cd "$(dirname "$0")/.."
if [ -z "${VELMORA:-}" ]; then
  build_dir="${VELMORA_BUILD_DIR:-build}-bench"
  cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELMORA_BUILD_TESTS=OFF \
    >/dev/null
  cmake --build "$build_dir" --target velmora >/dev/null
  VELMORA="$build_dir/velmora"
fi
data=bench/watch-latency.tsv
{
  echo "# title: From a save of one content file to its live-reload message"
  echo "# note: velmora -b --serve, one save at a time; $(nproc) cores"
} >"$data"
echo "== 1,000 pages"
python3 bench/watch.py --velmora "$VELMORA" --pages 1000 --idle 10 --tsv "$data"
echo "== 10,000 pages"
python3 bench/watch.py --velmora "$VELMORA" --pages 10000 --tsv "$data"
python3 bench/plot.py "$data" bench/watch-latency.svg
