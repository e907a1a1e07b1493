#!/usr/bin/env bash
# What checking every link of a batch's pages costs, beside what making them costs:
#
#     bash bench/links.sh            # about a minute on 15 cores
#     BENCH_GUMBO=1 bash bench/links.sh   # also installs libgumbo-dev to set it beside
#
# 1. A site of 10,000 pages in 100 folders, 30 links each (a stylesheet in the template; in the
#    content: ten links to other folders, ten to neighbours, some with fragments, three to the
#    page's own ids, an image with a srcset, the home page, an https and a mailto link, and on
#    one page in a hundred a link to a page that is not there), made by one velmora -b run with
#    -j as many threads as cores (BENCH_JOBS); then velmora_links_bench finds, resolves and
#    checks all their links from as many threads, and from one. The check's time is set beside
#    the batch build's: the target is at most 15%.
# 2. The same measure on the HTML files under /usr/share/doc (installed as bench/real_html.py
#    installs them when fewer than 500 are there and this runs as root).
# 3. The nearest of 100,000 names for 1,000 missing ones (the hints).
# 4. Where libgumbo-dev is installed (BENCH_GUMBO=1 installs it), Debian's HTML parser library
#    on the same pages, by bench/links_gumbo.c, and how its attribute links and ids differ from
#    velmora's on the documentation pages.
#
# Every figure is the median of BENCH_RUNS runs (default 5). Builds into build-bench/ (Release,
# no tests); works in a scratch folder under /tmp (BENCH_DIR to keep it). Not part of CI.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
build=${BENCH_BUILD_DIR:-$repo/build-bench}
jobs=${BENCH_JOBS:-$(nproc)}
runs=${BENCH_RUNS:-5}
docs=${BENCH_DOCS:-/usr/share/doc}

[ "${BENCH_GUMBO:-0}" = 1 ] && bash "$repo/scripts/install_deps.sh" libgumbo-dev
cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELMORA_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target velmora velmora_links_bench >/dev/null
velmora=$build/velmora
bench=$build/velmora_links_bench

if [ -n "${BENCH_DIR:-}" ]; then
  work=$BENCH_DIR
  mkdir -p "$work"
else
  work=$(mktemp -d /tmp/velmora-links-bench.XXXXXX)
  trap 'rm -rf "$work"' EXIT
fi

# ---------------------------------------------------------------------------------------------
# 1. The generated site.
python3 - "$work/site" <<'EOF'
import os, sys
root = sys.argv[1]
os.makedirs(f"{root}/src/pages", exist_ok=True)
os.makedirs(f"{root}/out/img", exist_ok=True)
pages = 10000
folder = lambda i: f"s{i // 100:02d}"
name = lambda i: f"p{i:05d}.html"
open(f"{root}/src/page.tpl", "w").write(
    "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
    "<title>@[Tag:title] - Bench site</title>\n<link rel=\"stylesheet\" href=\"/style.css\">\n"
    "</head>\n<body>\n@[Content:main]\n</body>\n</html>\n")
words = "Words of a generated page that stand for an article of ordinary length. " * 4
batch = []
for i in range(pages):
    nav = "".join(f'<li><a href="../{folder(s * 100)}/{name(s * 100)}">Section {s}</a></li>\n'
                  for s in range(10))
    near = []
    for k in range(1, 11):
        j = (i // 100) * 100 + (i + k) % 100
        frag = f"#sec{k % 3 + 1}" if k % 2 else ""
        near.append(f'<a href="{name(j)}{frag}">page {j}</a>')
    if i % 100 == 7:
        near[3] = '<a href="p99999.html">a page that is not there</a>'
    body = (f"<header><a href=\"../index.html\">Home</a></header>\n<nav><ul>\n{nav}</ul></nav>\n"
            f"<main>\n<h1 id=\"top-title\">Page {i}</h1>\n"
            f"<p id=\"sec1\">{words}{' '.join(near[:4])} <a href=\"#sec2\">below</a></p>\n"
            f"<p id=\"sec2\">{words}{' '.join(near[4:7])} <a href=\"#sec3\">below</a></p>\n"
            f"<p id=\"sec3\">{words}{' '.join(near[7:])} <a href=\"#sec1\">above</a></p>\n"
            f"<img src=\"/img/pic{i % 10}.png\" srcset=\"/img/pic{i % 10}.png 1x, "
            f"/img/pic{i % 10}@2x.png 2x\" alt=\"\">\n"
            f"<p><a href=\"https://example.org/\">elsewhere</a> "
            f"<a href=\"mailto:someone@example.org\">mail</a></p>\n</main>\n")
    src = f"src/pages/{i:05d}.html"
    open(f"{root}/{src}", "w").write(
        f"<html><head>@[DefTag:title:Page {i}]</head>\n<body>\n{body}</body></html>\n")
    batch.append(f"-o {folder(i)}/{name(i)} -c main=../{src}\n")
open(f"{root}/out/pages.batch", "w").write("".join(batch))
open(f"{root}/out/style.css", "w").write("body { margin: 0 }\n")
open(f"{root}/out/index.html", "w").write("<!DOCTYPE html><title>Home</title><p>Home</p>\n")
for k in range(10):
    for suffix in ("", "@2x"):
        open(f"{root}/out/img/pic{k}{suffix}.png", "wb").write(b"")
EOF

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
ms_of() { # COMMAND...: the command's wall time in ms
  local start end
  start=$(date +%s%N)
  "$@" >/dev/null
  end=$(date +%s%N)
  echo $(((end - start) / 1000))e-3 | awk '{ printf "%.1f\n", $1 }'
}

site=$work/site/out
cd "$site"
build_once() {
  rm -rf s[0-9][0-9]
  "$velmora" -i ../src/page.tpl -b pages.batch -j "$jobs"
}
build_once >/dev/null  # warms the caches, and leaves the pages for the check
batch_ms=$(for _ in $(seq "$runs"); do ms_of build_once; done | median)
cd "$repo"

echo "machine: $(nproc) cores, $(uname -sr)"
echo "site: 10,000 pages of 30 links, velmora -b -j $jobs: $batch_ms ms (median of $runs)"
check_line=$("$bench" --threads "$jobs" --runs "$runs" "$site")
echo "  check, $jobs threads: $check_line"
check_ms=$(echo "$check_line" | sed -n 's/.*threads: \([0-9.]*\) ms.*/\1/p')
echo "  check, 1 thread:   $("$bench" --threads 1 --runs "$runs" "$site")"
awk -v c="$check_ms" -v b="$batch_ms" \
  'BEGIN { printf "  check / batch build: %.1f%% (target <= 15%%)\n", 100 * c / b }'

# ---------------------------------------------------------------------------------------------
# 2. The documentation pages.
count=$(find "$docs" \( -name '*.html' -o -name '*.htm' \) -type f | wc -l)
if [ "$count" -lt 500 ] && [ "$(id -u)" = 0 ] && command -v apt-get >/dev/null; then
  packages=$(python3 -c "import ast, re, sys
text = open(sys.argv[1]).read()
print(' '.join(ast.literal_eval(re.search(r'DOC_PACKAGES = (\[.*?\])', text, re.S).group(1))))" \
    "$repo/bench/real_html.py")
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $packages \
    >/dev/null 2>&1 || true
fi
echo "documentation pages under $docs:"
echo "  check, $jobs threads: $("$bench" --threads "$jobs" --runs "$runs" "$docs")"
echo "  check, 1 thread:   $("$bench" --threads 1 --runs "$runs" "$docs")"

# ---------------------------------------------------------------------------------------------
# 3. Hints.
echo "$("$bench" --hints 100000)"

# ---------------------------------------------------------------------------------------------
# 4. Debian's HTML parser library, where it is installed.
if [ -f /usr/include/gumbo.h ]; then
  gumbo=$work/links_gumbo
  cc -O2 -std=c11 -o "$gumbo" "$repo/bench/links_gumbo.c" /usr/lib/x86_64-linux-gnu/libgumbo.a \
    -lpthread
  echo "libgumbo (parse and walk the tree; no resolution, no CSS):"
  echo "  site, $jobs threads: $("$gumbo" --threads "$jobs" --runs "$runs" "$site")"
  echo "  site, 1 thread:   $("$gumbo" --threads 1 --runs "$runs" "$site")"
  echo "  documentation, $jobs threads: $("$gumbo" --threads "$jobs" --runs "$runs" "$docs")"
  echo "  documentation, 1 thread:   $("$gumbo" --threads 1 --runs "$runs" "$docs")"
  "$bench" --dump "$docs" >"$work/ours.txt"
  "$gumbo" --dump "$docs" >"$work/gumbo.txt"
  python3 - "$work/ours.txt" "$work/gumbo.txt" <<'EOF'
import collections, sys
def pages(path):
    found, page = {}, None
    for line in open(path, "rb"):
        line = line.rstrip(b"\n")
        if line.startswith(b"page "):
            page = line[5:]
            found[page] = collections.Counter()
        elif line.startswith(b"id "):
            found[page][line] = 1  # an id is one, however often it is written
        else:
            found[page][line] += 1
    return found
ours, theirs = pages(sys.argv[1]), pages(sys.argv[2])
same = [p for p in ours if ours[p] == theirs.get(p)]
lines = sum(sum(c.values()) for c in ours.values())
print(f"  attribute links and ids of {len(ours)} documentation pages ({lines} in all): "
      f"{len(same)} pages alike")
shown = 0
for page in sorted(ours):
    if ours[page] == theirs.get(page):
        continue
    only_ours = ours[page] - theirs.get(page, collections.Counter())
    only_theirs = theirs.get(page, collections.Counter()) - ours[page]
    print(f"    {page.decode(errors='replace')}: {sum(only_ours.values())} only velmora's, "
          f"{sum(only_theirs.values())} only gumbo's")
    for line in list(only_ours)[:2]:
        print(f"      velmora: {line.decode(errors='replace')[:110]}")
    for line in list(only_theirs)[:2]:
        print(f"      gumbo:   {line.decode(errors='replace')[:110]}")
    shown += 1
    if shown == 12:
        print("    ...")
        break
EOF
else
  echo "libgumbo-dev is not installed (BENCH_GUMBO=1 installs it): not set beside"
fi
