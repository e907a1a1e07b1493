#!/usr/bin/env bash
# What the Markdown module costs, beside the CommonMark library alone (not part of CI):
#   1. the library's own pathological inputs (test/pathological_tests.py of its source package)
#      through its command-line renderer: the library's pass or fail, and each input's time at
#      its size and at four times it (the input four times over: linear is about 4);
#   2. inputs that make a careless parser slow, each at two sizes 4x apart, through the module
#      and through the library alone: the growth of the time, and of the instructions counted by
#      callgrind (which the machine's load does not change);
#   3. 10,000 Markdown files of about 4 KB in one process, the module against the library alone,
#      on one thread and on eight (the library's inline parsing runs one thread at a time);
#   4. a 200 MB Markdown file through each: time and peak memory.
#
#   bash bench/markdown.sh        (about five minutes on 15 cores; BENCH_QUICK=1 skips 2's counts)
#
# It builds velmora_markdown_bench (Release) into build-bench/ (BENCH_BUILD_DIR) and fetches
# the library's source package into it (scripts/lib/cmark_source.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${BENCH_BUILD_DIR:-build-bench}
quick=${BENCH_QUICK:-0}
bash scripts/install_deps.sh valgrind
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELMORA_BUILD_TESTS=OFF >/dev/null
cmake --build "$build_dir" --target velmora_markdown_bench >/dev/null
bash scripts/lib/cmark_source.sh "$build_dir/cmark-gfm"
bench="$build_dir/velmora_markdown_bench"
tests="$build_dir/cmark-gfm/source/test"

echo "== the library's pathological inputs ($(cmark-gfm --version | head -n 1))"
(cd "$tests" && python3 pathological_tests.py --program cmark-gfm | tail -n 1)
python3 - "$tests" <<'PYTHON'
import re, subprocess, sys, time
sys.path.insert(0, sys.argv[1])
sys.argv = sys.argv[:1]
from pathological_tests import pathological

def seconds(text):
    best = None
    for _ in range(3):
        start = time.perf_counter()
        subprocess.run(["cmark-gfm", "--unsafe", "-e", "table"], input=text.encode(),
                       stdout=subprocess.DEVNULL, check=True)
        took = time.perf_counter() - start
        best = took if best is None else min(best, took)
    return best

for name, (text, regex) in pathological.items():
    one, four = seconds(text), seconds(text * 4)
    print("%-36s %9d bytes %8.1f ms, x4 %8.1f ms: growth %.2f"
          % (name, len(text.encode()), one * 1e3, four * 1e3, four / one))
PYTHON

echo
echo "== growing inputs through the module and the library alone (time: best of 3)"
"$bench" grow
if [ "$quick" != 1 ]; then
  echo
  echo "== the same inputs at 20,000 and 80,000: instructions (callgrind), growth (linear: 4)"
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  count() { # NAME N WHO
    valgrind --tool=callgrind --callgrind-out-file="$work/out" "$bench" input "$1" "$2" "$3" \
      >/dev/null 2>"$work/log"
    sed -n 's/^==[0-9]*== Collected : //p' "$work/log"
  }
  "$bench" inputs | while IFS= read -r name; do
    line=$(printf '%-31s' "$name")
    for who in module library; do
      small=$(count "$name" 20000 "$who")
      large=$(count "$name" 80000 "$who")
      line+=$(awk -v w="$who" -v s="$small" -v l="$large" \
        'BEGIN { printf "  %s %.0fM, %.2f", w, l / 1e6, l / s }')
    done
    echo "$line"
  done
fi

echo
echo "== 10,000 files of about 4 KB, in one process (best of 5), on one thread and on 8"
"$bench" files 10000
"$bench" files 10000 8

echo
echo "== a 200 MB file"
"$bench" big 200 library
"$bench" big 200 module
