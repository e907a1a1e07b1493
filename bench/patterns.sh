#!/usr/bin/env bash
# What finding a site's pages by pattern costs a whole batch run: a site of 10,000 pages in 100
# folders, built by "velmora -b" once from one pattern line and once from the same pages listed
# line by line, each from scratch (no pages yet) and as a no-op (every page up to date). Prints
# the median of each and the ratio pattern / listed; the target is at most 1.1.
#
#   bash bench/patterns.sh [VELMORA]      (bench/run.sh runs it too, with its binary)
#
# BENCH_RUNS sets the runs per figure (default 7), BENCH_PAGES the pages (default 10,000) and
# BENCH_JOBS velmora's -j (default: one thread a core). The scratch folder is new, under /tmp.
set -euo pipefail
cd "$(dirname "$0")/.."
velmora=${1:-${VELMORA:-build/velmora}}
velmora=$(realpath "$velmora")
runs=${BENCH_RUNS:-7}
pages=${BENCH_PAGES:-10000}
jobs=${BENCH_JOBS:-$(nproc)}
work=$(mktemp -d /tmp/velmora-patterns.XXXXXX)
trap 'rm -rf "$work"' EXIT

cd "$work"
mkdir pages
printf '<html><head><title>@[Tag:title]</title></head><body>@[Content:main]</body></html>\n' >page.tpl
folders=100
per_folder=$(((pages + folders - 1) / folders))
made=0
for ((f = 0; f < folders && made < pages; ++f)); do
  mkdir "pages/s$f"
  for ((p = 0; p < per_folder && made < pages; ++p, ++made)); do
    printf '<html><head>@[DefTag:title:Page %d]</head><body><p>page %d of folder %d</p></body></html>\n' \
      "$p" "$p" "$f" >"pages/s$f/p$p.html"
  done
done
printf -- '-c main=../pages/**.html -o **.html\n' >pattern.batch
(cd pages && find . -name '*.html' | LC_ALL=C sort | sed 's|^\./||; s|.*|-c main=../pages/& -o &|') \
  >listed.batch

now() { date +%s%N; }
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
# run KIND BATCH: the median wall time in ns of "velmora -b BATCH" in a fresh out/ (build) or in
# an out/ that the batch made already (no-op).
run() {
  local kind=$1 batch=$2 i start times=()
  rm -rf out && mkdir out
  [ "$kind" = noop ] && (cd out && "$velmora" -i ../page.tpl -b "../$batch" -j "$jobs" 2>/dev/null)
  for ((i = 0; i < runs; ++i)); do
    [ "$kind" = build ] && { rm -rf out && mkdir out; }
    start=$(now)
    (cd out && "$velmora" -i ../page.tpl -b "../$batch" -j "$jobs" 2>/dev/null)
    times+=($(($(now) - start)))
  done
  printf '%s\n' "${times[@]}" | median
}

ms() { awk -v n="$1" 'BEGIN { printf "%.1f", n / 1e6 }'; }
echo "pages found by pattern / listed line by line, $pages pages, -j $jobs, median of $runs runs:"
for kind in build noop; do
  # Alternated, so that a slow spell of the machine falls on both.
  listed=$(run "$kind" listed.batch)
  pattern=$(run "$kind" pattern.batch)
  r=$(awk -v a="$pattern" -v b="$listed" 'BEGIN { printf "%.2f", a / b }')
  verdict=$(awk -v r="$r" 'BEGIN { print (r <= 1.1) ? "met" : "missed" }')
  echo "  $kind: pattern $(ms "$pattern") ms, listed $(ms "$listed") ms: $r (target <= 1.1): $verdict"
done
