#!/usr/bin/env bash
# A site of 10,000 Markdown pages of about 4 KB (front matter, headings, lists, a table, code)
# made by one velmora batch run, beside (not part of CI):
#   - the same site with HTML content files (each page's HTML made once by the library's own
#     renderer, with a DefTag for its title), made by the same batch run;
#   - the CommonMark library alone reading and rendering the same 10,000 files one after the
#     other in one process (velmora_markdown_bench library);
#   - a peer site generator from Debian 12 (hugo, installed here, not in CI) building the same
#     Markdown pages with a layout that writes what velmora's template writes.
# Every build starts from an empty output folder; each figure is the best of 3. The batch runs
# at its default (a page per processor) and at -j 1, which is what the library's one-process
# figure compares with.
#
#   bash bench/markdown_site.sh          (a few minutes; BENCH_PAGES=N for another count)
#
# It builds velmora and velmora_markdown_bench (Release) into build-bench/ (BENCH_BUILD_DIR).
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${BENCH_BUILD_DIR:-build-bench}
pages=${BENCH_PAGES:-10000}
bash scripts/install_deps.sh hugo
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELMORA_BUILD_TESTS=OFF >/dev/null
cmake --build "$build_dir" --target velmora velmora_markdown_bench >/dev/null
velmora=$(cd "$build_dir" && pwd)/velmora
bench=$(cd "$build_dir" && pwd)/velmora_markdown_bench
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

python3 - "$work" "$pages" <<'PYTHON'
import os, subprocess, sys
work, count = sys.argv[1], int(sys.argv[2])

def page(n):
    s = "---\ntitle: Page %d\ndate: 2024-01-01\n---\n# Page %d of the site\n\n" % (n, n)
    part = 0
    while len(s) < 4000:
        k = "%d-%d" % (n, part)
        s += "## Part %s: what it is about\n\n" % k
        s += ("Some text with *emphasis*, **strong words**, `inline code` and a "
              "[link](https://example.com/%s.html). It runs on for a while, so that the "
              "paragraph is of a usual length, with an aside (like this one).\n\n" % k)
        s += ("- the first point of %s\n- a second point, with `code`\n  - nested below it\n"
              "- [x] a task that is done\n\n1. one\n2. two\n3. three\n\n" % k)
        s += "| Name | Value | Note |\n|------|------:|:----:|\n"
        for row in range(4):
            s += "| item %d | %d | ~~old~~ new |\n" % (row, row * 17 + 3)
        s += "\n```cpp\nint main() {\n  // part %s\n  return 0;\n}\n```\n\n" % k
        part += 1
    return s

md_root = os.path.join(work, "md")
html_root = os.path.join(work, "html")
hugo_root = os.path.join(work, "hugo")
names = []
for n in range(count):
    name = "s%02d/p%05d" % (n % 100, n)
    names.append(name)
    for root in (md_root, os.path.join(hugo_root, "content")):
        path = os.path.join(root, "content", name + ".md") if root == md_root else \
            os.path.join(root, name + ".md")
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as f:
            f.write(page(n))
with open(os.path.join(work, "list.txt"), "w") as f:
    for name in names:
        f.write(os.path.join(md_root, "content", name + ".md") + "\n")
# The HTML site: each page's HTML made once by the library's renderer, its title a DefTag.
for n, name in enumerate(names):
    source = os.path.join(md_root, "content", name + ".md")
    with open(source) as f:
        body = f.read().split("---\n", 2)[2]
    html = subprocess.run(["cmark-gfm", "--unsafe", "-e", "table", "-e", "strikethrough", "-e",
                           "autolink", "-e", "tasklist", "-e", "footnotes"], input=body.encode(),
                          stdout=subprocess.PIPE, check=True).stdout.decode()
    path = os.path.join(html_root, "content", name + ".html")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write("<html><head>@[DefTag:title:Page %d]</head><body>\n%s</body></html>\n"
                % (n, html))
template = "<!DOCTYPE html>\n<html><head><title>@[Tag:title]</title></head>\n<body>\n" \
           "@[Content:main]\n</body></html>\n"
for root, ext in ((md_root, "md"), (html_root, "html")):
    with open(os.path.join(root, "page.tpl"), "w") as f:
        f.write(template)
    with open(os.path.join(root, "site.batch"), "w") as f:
        f.write("-c main=content/**.%s -o out/**.html\n" % ext)
os.makedirs(os.path.join(hugo_root, "layouts", "_default"), exist_ok=True)
with open(os.path.join(hugo_root, "layouts", "_default", "single.html"), "w") as f:
    f.write("<!DOCTYPE html>\n<html><head><title>{{ .Title }}</title></head>\n<body>\n"
            "{{ .Content }}\n</body></html>\n")
with open(os.path.join(hugo_root, "config.toml"), "w") as f:
    f.write('baseURL = "https://example.org/"\nuglyURLs = true\n'
            'disableKinds = ["taxonomy", "term", "RSS", "sitemap", "robotsTXT", "404"]\n'
            '[markup.goldmark.renderer]\nunsafe = true\n')
PYTHON
echo "$pages pages, $(find "$work/md/content" -name "*.md" -printf "%s\n" | awk "{ s += \$1 } END { print s }") bytes of Markdown"

best() { # COMMAND... : the best wall time of 3 runs, in seconds
  local best=
  for _ in 1 2 3; do
    local start end took
    start=$(date +%s.%N)
    "$@" >/dev/null 2>&1
    end=$(date +%s.%N)
    took=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }')
    if [ -z "$best" ] || awk -v t="$took" -v b="$best" 'BEGIN { exit !(t < b) }'; then best=$took; fi
  done
  echo "$best"
}
batch() { # ROOT [-j N]
  local root=$1
  shift
  rm -rf "$root/out" "$root/.velmora-state"
  (cd "$root" && "$velmora" -i page.tpl -b site.batch "$@")
}
hugo_build() {
  rm -rf "$work/hugo/public" "$work/hugo/resources"
  hugo --quiet -s "$work/hugo" -d "$work/hugo/public"
}

md=$(best batch "$work/md")
html=$(best batch "$work/html")
md1=$(best batch "$work/md" -j 1)
html1=$(best batch "$work/html" -j 1)
library=$(best "$bench" library "$work/list.txt")
hugo=$(best hugo_build)
batch "$work/md" >/dev/null 2>&1
made=$(find "$work/md/out" -name '*.html' | wc -l)
hugo_made=$(find "$work/hugo/public" -name 'p*.html' | wc -l)

echo "velmora $(nproc) threads:   Markdown $md s, HTML $html s ($made pages)"
echo "velmora -j 1:        Markdown $md1 s, HTML $html1 s"
echo "library alone, one process, one thread: $library s"
echo "hugo $(hugo version | awk '{print $2}'): $hugo s ($hugo_made pages)"
awk -v md="$md" -v md1="$md1" -v h1="$html1" -v h="$html" -v lib="$library" -v hugo="$hugo" 'BEGIN {
  printf "Markdown batch -j 1 / (HTML batch -j 1 + library): %.2f (at most 1.2)\n", md1 / (h1 + lib)
  printf "Markdown batch / (HTML batch + library), default -j: %.2f\n", md / (h + lib)
  printf "hugo / velmora Markdown batch: %.2f (HTML batch: %.2f)\n", hugo / md, hugo / h
}'
