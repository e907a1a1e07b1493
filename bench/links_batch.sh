#!/usr/bin/env bash
# What the link check costs a batch: a site of PAGES pages (default 10,000), each with 30 links
# (to other pages, some with a fragment, and to an image), built with the check (the default)
# and without it (--links=off), from scratch and again with nothing to do. Each figure is the
# median of RUNS runs (default 5). See bench/README.md.
#
#   bash bench/links_batch.sh            # VELMORA=path/to/velmora to measure another binary
set -euo pipefail
cd "$(dirname "$0")/.."
pages=${PAGES:-10000}
runs=${RUNS:-5}
if [ -z "${VELMORA:-}" ]; then
  build_dir="${VELMORA_BUILD_DIR:-build}-bench"
  cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELMORA_BUILD_TESTS=OFF \
    >/dev/null
  cmake --build "$build_dir" --target velmora >/dev/null
  VELMORA="$(pwd)/$build_dir/velmora"
fi
VELMORA=$(realpath "$VELMORA")
work=$(mktemp -d /tmp/velmora-links-bench.XXXXXX)
trap 'rm -rf "$work"' EXIT
cd "$work"
python3 - "$pages" <<'PY'
import os, sys
pages = int(sys.argv[1])
os.makedirs("src", exist_ok=True)
os.makedirs("out/img", exist_ok=True)
open("page.tpl", "w").write(
    "<html><head><link rel=stylesheet href=\"style.css\"></head><body>\n"
    "<nav><a href=\"index.html\">Home</a></nav>\n@[Content:main]\n</body></html>\n")
open("out/style.css", "w").write("body {}\n")
open("out/img/pic.png", "w").write("png")
with open("site.batch", "w") as batch:
    for p in range(pages):
        name = "index" if p == 0 else "p%05d" % p
        links = []
        for k in range(27):
            target = (p * 31 + k * 97) % pages
            tname = "index" if target == 0 else "p%05d" % target
            links.append('<a href="%s.html%s">page %d</a>' %
                         (tname, "#s1" if k % 3 == 0 else "", target))
        links.append('<img src="img/pic.png" alt="">')
        links.append('<a href="https://example.org/">out</a>')
        body = ("<body>\n<h2 id=\"s1\">Page %d</h2>\n<p>" % p + "\n".join(links) +
                "</p>\n" + "<p>Some text of the page, to give it a body.</p>\n" * 20 + "</body>\n")
        open("src/%s.html" % name, "w").write(body)
        batch.write("-o %s.html -c main=../src/%s.html\n" % (name, name))
PY
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
measure() {  # measure LABEL ARGS...: the median wall time in ms
  local label=$1
  shift
  for _ in $(seq "$runs"); do
    local start end
    start=$(date +%s%N)
    "$@" >/dev/null 2>&1 || true
    end=$(date +%s%N)
    echo $(((end - start) / 1000000))
  done | median
}
cd out
build() { rm -rf ./*.html .velmora-state && "$VELMORA" -i ../page.tpl -b ../site.batch "$@"; }
built_off=$(measure build build --links=off)
built_on=$(measure build build)
noop_off=$(measure noop "$VELMORA" -i ../page.tpl -b ../site.batch --links=off)
noop_on=$(measure noop "$VELMORA" -i ../page.tpl -b ../site.batch)
"$VELMORA" -i ../page.tpl -b ../site.batch 2>&1 | tail -n 1
printf '%-28s %8s %8s %8s\n' "$pages pages, 30 links each" "off ms" "on ms" "ratio"
printf '%-28s %8d %8d %8s\n' "batch build" "$built_off" "$built_on" \
  "$(awk -v a="$built_on" -v b="$built_off" 'BEGIN {printf "%.2f", a / b}')"
printf '%-28s %8d %8d %8s\n' "no-op batch" "$noop_off" "$noop_on" \
  "$(awk -v a="$noop_on" -v b="$noop_off" 'BEGIN {printf "%.2f", a / b}')"
