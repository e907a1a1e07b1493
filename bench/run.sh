#!/usr/bin/env bash
# velmora's benchmarks: each figure is the median of several runs, set beside a floor that is
# measured in the same run on the same machine, as a ratio. See bench/README.md.
#
#   bash bench/run.sh            # everything (three to eight minutes on 15 cores, by load)
#   BENCH_QUICK=1 bash bench/run.sh   # fewer runs, the 1,000-page site only, smaller inputs
#
# The same sites are also built by one velmora process in batch mode (-b, one line per page),
# with one thread and with one a core, beside the one-process-per-page build and the batch's two
# floors (bench/write_floor.c, from as many threads): the build floor reads each page's content
# file whole and writes the page through a temporary file and a rename; the no-op floor
# examines each page and its content file and reads the content file whole. Then a table of
# pathological inputs, each at two sizes 4x apart, says how time grows with the input.
#
# VELMORA names the binary to measure; by default the script builds one (Release, no tests)
# into "${VELMORA_BUILD_DIR:-build}-bench". BENCH_RUNS sets the number of runs per figure
# (BENCH_PATHOLOGICAL_RUNS those of the pathological inputs, default 9), BENCH_DIR the scratch
# folder (by default a new one under /tmp, removed at the end; the pathological inputs take up
# to 2.3 GB there for a while, 1.1 GB of content files and as much of pages).
#
# The site figures also go, as time per page, into a data file of "SERIES<TAB>PAGES<TAB>MS"
# rows, and bench/plot.py draws every series of it: BENCH_PLOT names the SVG file (default
# bench/site-per-page.svg), and the data is kept beside it (the same name ending in .tsv). To
# plot another series, append its rows with per_page (below) and it is drawn too; a name
# holding "floor" is drawn dashed.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$(pwd)

bash scripts/install_deps.sh time make file >/dev/null
command -v cc >/dev/null || bash scripts/install_deps.sh gcc >/dev/null

if [ -z "${VELMORA:-}" ]; then
  build_dir="${VELMORA_BUILD_DIR:-build}-bench"
  cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELMORA_BUILD_TESTS=OFF \
    >/dev/null
  cmake --build "$build_dir" --target velmora >/dev/null
  VELMORA="$repo/$build_dir/velmora"
fi
VELMORA=$(realpath "$VELMORA")

quick=${BENCH_QUICK:-0}
runs=${BENCH_RUNS:-$([ "$quick" = 1 ] && echo 3 || echo 7)}
jobs=$(nproc)
if [ -n "${BENCH_DIR:-}" ]; then
  work=$BENCH_DIR
  mkdir -p "$work"
else
  work=$(mktemp -d /tmp/velmora-bench.XXXXXX)
  trap 'rm -rf "$work"' EXIT
fi

# ---------------------------------------------------------------------------------------------
# Tools built here: a timer that starts a command N times without a shell and prints each
# run's wall time in nanoseconds ("{}" in an argument becomes the run's number; its source is
# bench/spawn_timer.c), and the statically linked "hello" that is the floor of starting a
# process.
printf '#include <stdio.h>\nint main(void) { puts("hello"); return 0; }\n' >"$work/hello.c"
# Not a floor of the targets but the cost of what a tiny page cannot skip: reading the template
# and writing the page through a temporary file and a rename (velmora keeps a page whole).
cat >"$work/page_writer.c" <<'EOF'
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>
int main(int argc, char** argv) {
  char text[4096], temporary[256];
  int in = open(argv[1], O_RDONLY);
  ssize_t size = read(in, text, sizeof text);
  close(in);
  snprintf(temporary, sizeof temporary, ".%s.tmp", argv[2]);
  int out = open(temporary, O_WRONLY | O_CREAT | O_EXCL, 0666);
  if (out < 0 || size < 0 || write(out, text, size) != size) return 1;
  close(out);
  return rename(temporary, argv[2]) != 0;
}
EOF
cc -O2 -o "$work/spawn_timer" "$repo/bench/spawn_timer.c"
cc -O2 -static -o "$work/hello" "$work/hello.c"
cc -O2 -static -o "$work/page_writer" "$work/page_writer.c"
# The floors of a batch: the pages of a list of sizes, names and content files, in threads.
cc -O2 -pthread -o "$work/write_floor" "$repo/bench/write_floor.c"
timer=$work/spawn_timer
# Figures by pages, and the batch's by "PAGES,THREADS".
declare -A build_of noop_of big_of batch_of batch_floor_of batch_noop_of batch_noop_floor_of \
  batch_peak_of
# The batch runs with one thread, and with one a core (where there are more cores than one).
thread_counts=(1)
[ "$jobs" -gt 1 ] && thread_counts+=("$jobs")

# Median of the numbers on standard input.
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
# Nanoseconds as milliseconds, and a ratio, for the report.
ms() { awk -v n="$1" 'BEGIN { printf "%.3f", n / 1e6 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
# "1 thread", "15 threads".
threads() { if [ "$1" = 1 ]; then echo "1 thread"; else echo "$1 threads"; fi; }
# "met" or "missed": whether a figure as the report shows it is at most its target.
verdict() { awk -v v="$1" -v t="$2" 'BEGIN { print (v + 0 <= t + 0) ? "met" : "missed" }'; }
# Wall time of one run of a command in nanoseconds (for runs of a tenth of a second and more,
# where starting the clock through the shell does not count).
time_once() {
  local start end
  start=$(date +%s%N)
  "$@" >/dev/null 2>&1
  end=$(date +%s%N)
  echo $((end - start))
}

report=$work/report.txt
: >"$report"
line() { printf '%s\n' "$*" | tee -a "$report"; }

plot_svg=${BENCH_PLOT:-$repo/bench/site-per-page.svg}
case $plot_svg in /*) ;; *) plot_svg=$repo/$plot_svg ;; esac
plot_data=$work/site-per-page.tsv
: >"$plot_data"
# One row of the plot's data: SERIES PAGES NANOSECONDS (for the whole site).
per_page() { awk -v s="$1" -v p="$2" -v n="$3" 'BEGIN { printf "%s\t%d\t%.4f\n", s, p, n / p / 1e6 }' >>"$plot_data"; }

line "machine: $(nproc) cores, $(uname -sr), $(awk -F': ' '/model name/ { print $2; exit }' /proc/cpuinfo)"
line "velmora: ${VELMORA#"$repo"/} ($(file -b "$VELMORA" | grep -o '[a-z]* linked' | head -1))"
line "runs per figure: $runs (tiny page: $((runs * 200)) starts)"
line ""

# ---------------------------------------------------------------------------------------------
# 1. The process floor: a tiny page, made anew by every run, against the static hello.
mkdir -p "$work/tiny"
cd "$work/tiny"
printf '<!DOCTYPE html>\n<html><head><title>Tiny</title></head>\n<body><p>@[RelativeURL]</p></body>\n</html>\n' >tiny.tpl
: >hello.times
: >velmora.times
: >writer.times
: >batch.times
for round in $(seq "$runs"); do
  # A batch file of one line per start, each naming a new page, as -o does for the run above.
  for i in $(seq 0 199); do printf -- '-o b%s_%s.html\n' "$round" "$i" >"b${round}_$i.batch"; done
  "$timer" 200 "$work/hello" >>hello.times
  "$timer" 200 "$VELMORA" -i tiny.tpl -o "p${round}_{}.html" >>velmora.times
  "$timer" 200 "$VELMORA" -i tiny.tpl -b "b${round}_{}.batch" >>batch.times
  "$timer" 200 "$work/page_writer" tiny.tpl "w${round}_{}.html" >>writer.times
done
[ -s b1_0.html ] && [ -s "b${runs}_199.html" ] || { echo "velmora -b made no tiny page" >&2; exit 1; }
tiny_hello=$(median <hello.times)
tiny_velmora=$(median <velmora.times)
tiny_writer=$(median <writer.times)
tiny_batch=$(median <batch.times)
line "tiny page:   velmora $(ms "$tiny_velmora") ms, static hello $(ms "$tiny_hello") ms," \
  "ratio $(ratio "$tiny_velmora" "$tiny_hello") (target <= 1.2)"
line "             static C page writer $(ms "$tiny_writer") ms, ratio to hello" \
  "$(ratio "$tiny_writer" "$tiny_hello"); velmora to it $(ratio "$tiny_velmora" "$tiny_writer")"
tiny_batch_ratio=$(ratio "$tiny_batch" "$tiny_velmora")
line "             batch of one page (-b, one line) $(ms "$tiny_batch") ms, ratio to the one-page run" \
  "$tiny_batch_ratio (target <= 1.1)"
rm -f p*.html w*.html b*.html b*.batch

# ---------------------------------------------------------------------------------------------
# 2. The byte floor: a page from a large template with a tag every 4 KB, against cat of the
#    same file into a file; the page's peak memory. Half the size shows the growth.
make_big_template() { # SIZE_MB FILE
  python3 - "$1" "$2" <<'EOF'
import sys
size = int(sys.argv[1]) * 1024 * 1024
tag = "@[Tag:title]"
text = ("Plain text of a large page, copied to the output unchanged. " * 80)
chunk = text[: 4096 - len(tag) - 1] + "\n" + tag
with open(sys.argv[2], "w") as f:
    f.write("<html><head>@[DefTag:title:Big page]</head>\n<body>\n")
    for _ in range(size // 4096):
        f.write(chunk)
    f.write("</body></html>\n")
EOF
}
mkdir -p "$work/big"
cd "$work/big"
for size in 100 200; do
  make_big_template "$size" "big$size.tpl"
  : >velmora.times
  : >cat.times
  for _ in $(seq "$runs"); do
    rm -f page.html copy.html
    time_once "$VELMORA" -i "big$size.tpl" -o page.html >>velmora.times
    time_once sh -c "cat big$size.tpl >copy.html" >>cat.times
  done
  [ -s page.html ] || { echo "velmora made no page from big$size.tpl" >&2; exit 1; }
  big_velmora=$(median <velmora.times)
  big_of[$size]=$big_velmora
  big_cat=$(median <cat.times)
  line "$size MB page: velmora $(ms "$big_velmora") ms, cat $(ms "$big_cat") ms," \
    "ratio $(ratio "$big_velmora" "$big_cat") (target <= 2)"
  rm -f page.html copy.html
  if [ "$size" = 200 ]; then
    peak_kb=$(/usr/bin/time -f %M "$VELMORA" -i big200.tpl -o page.html 2>&1 >/dev/null | tail -1)
    template_kb=$(($(stat -c %s big200.tpl) / 1024))
    line "$size MB page: peak memory $((peak_kb / 1024)) MB ($peak_kb KB) = template" \
      "$template_kb KB + $((peak_kb - template_kb)) KB (target <= template + 4096 KB)"
  fi
  rm -f page.html copy.html "big$size.tpl"
done

# ---------------------------------------------------------------------------------------------
# 3. Generated sites: a ~200-entry menu three levels deep, a header and a footer include, a
#    meta-tag title and a section, one content file per page. Built with make -j, then again
#    with nothing changed; floors are cp of the same pages and /bin/true, one process per page
#    under the same make with the same parallelism. Then the same pages made by one velmora -b
#    run, with -j 1 and with -j as many as the cores, against the build floor of as many
#    threads and the make build, and again with nothing changed, against the no-op floor.
make_site() { # PAGES FOLDER
  python3 - "$1" "$2" <<'EOF'
import os, sys
pages, root = int(sys.argv[1]), sys.argv[2]
os.makedirs(f"{root}/src/tpl", exist_ok=True)
os.makedirs(f"{root}/src/pages", exist_ok=True)
name = lambda i: f"p{i:05d}"
# 10 sections, 4 subsections each, 4 pages below each subsection: 210 entries.
menu, i = [], 0
for a in range(10):
    menu.append(f"Section {a}//{name(i)}.html"); i += 1
    for b in range(4):
        menu.append(f"\tPart {a}.{b}//{name(i)}.html"); i += 1
        for c in range(4):
            menu.append(f"\t\tPage {a}.{b}.{c}//{name(i)}.html"); i += 1
open(f"{root}/src/menu.txt", "w").write("\n".join(menu) + "\n")
styles = {"N": "", "H": ' class="open"', "L": ' class="path"', "S": ' class="current"'}
lines = []
for s, cls in styles.items():
    for level in (1, 2, 3):
        lines.append(f'{s}{level}: <li class="l{level}"><a{cls} href="/@[MenuLink]">@[MenuTitle]</a></li>')
open(f"{root}/src/menu.tpl", "w").write("\n".join(lines) + "\n")
open(f"{root}/src/tpl/page.tpl", "w").write(
    "<!DOCTYPE html>\n<html>\n<head>\n<title>@[Tag:title] - Bench site</title>\n"
    "@[Include:head.html]\n</head>\n<body>\n@[Include:header.html]\n<nav><ul>\n@[Menu]\n</ul></nav>\n"
    "@[If:notice]<p class=\"notice\">@[Tag:notice]</p>@[End]\n"
    "<main>\n@[Content:main]\n</main>\n@[Include:footer.html]\n</body>\n</html>\n")
open(f"{root}/src/tpl/head.html", "w").write('<meta charset="utf-8">\n<link rel="stylesheet" href="/style.css">\n')
open(f"{root}/src/tpl/header.html", "w").write('<header><a href="/p00000.html">Bench site</a> @[RelativeURL]</header>\n')
open(f"{root}/src/tpl/footer.html", "w").write("<footer>Made with velmora.</footer>\n")
para = "<p>" + "Words of a generated page that stand for an article of ordinary length. " * 12 + "</p>\n"
for p in range(pages):
    notice = "@[DefTag:notice:This page has a notice.]" if p % 10 == 0 else ""
    open(f"{root}/src/pages/{name(p)}.html", "w").write(
        f"<html><head>@[DefTag:title:Page {p}]{notice}</head>\n<body>\n<h1>Page {p}</h1>\n"
        + para * 3 + "</body></html>\n")
EOF
  cat >"$2/Makefile" <<'EOF'
# Builds every page of the generated site into this folder (the site's root).
#   make            velmora runs for every page and skips those that are up to date
#   make DEPS=1     make reads velmora's dependency files and starts it only when needed
#   make copies     the cp floor, make trues: the /bin/true floor
MAKEFLAGS += --no-builtin-rules
.SUFFIXES:
VELMORA ?= velmora
PAGES := $(patsubst src/pages/%,%,$(wildcard src/pages/*.html))
MENU := -m src/menu.txt -mt src/menu.tpl

.PHONY: all copies trues FORCE
all: $(PAGES)
ifeq ($(DEPS),1)
$(PAGES): %.html: src/pages/%.html
	$(VELMORA) -i src/tpl/page.tpl -o $@ $(MENU) -c main=src/pages/$*.html -d $*.d
-include $(PAGES:.html=.d)
else
$(PAGES): %.html: FORCE
	$(VELMORA) -i src/tpl/page.tpl -o $@ $(MENU) -c main=src/pages/$*.html
endif

copies: $(addprefix copy/,$(PAGES))
copy/%.html: FORCE
	cp $*.html $@

trues: $(addprefix true/,$(PAGES))
true/%.html: FORCE
	/bin/true
EOF
}

sizes=(1000 10000)
[ "$quick" = 1 ] && sizes=(1000)

for pages in "${sizes[@]}"; do
  site=$work/site$pages
  make_site "$pages" "$site"
  cd "$site"
  mk=(make -s -j"$jobs" VELMORA="$VELMORA")
  "${mk[@]}" >/dev/null 2>&1 # one build to warm the caches and to have pages for cp
  # The batch: one line per page, the common options on the command line (the threads are
  # added to it). The floors take pages of the sizes of those velmora made, each with its
  # content file: a line "SIZE PAGE CONTENT" per page.
  awk -v n="$pages" 'BEGIN { for (i = 0; i < n; ++i)
    printf "-o p%05d.html -c main=src/pages/p%05d.html\n", i, i }' >pages.batch
  batch=("$VELMORA" -i src/tpl/page.tpl -m src/menu.txt -mt src/menu.tpl -b pages.batch)
  stat -c '%s %n' p*.html >pages.sizes
  awk '{ print $1, $2, "src/pages/" $2 }' pages.sizes >pages.list
  made_by_make=$(cat p*.html | md5sum)
  for j in "${thread_counts[@]}"; do
    rm -f p*.html
    said=$("${batch[@]}" -j "$j" 2>&1 >/dev/null | tail -1) || true
    [ "$said" = "$pages pages: $pages made, 0 up to date, 0 failed" ] ||
      { echo "velmora -b -j $j on the site of $pages pages: $said" >&2; exit 1; }
    [ "$(cat p*.html | md5sum)" = "$made_by_make" ] ||
      { echo "velmora -b -j $j made other pages than make did" >&2; exit 1; }
    said=$("${batch[@]}" -j "$j" 2>&1 >/dev/null | tail -1) || true
    [ "$said" = "$pages pages: 0 made, $pages up to date, 0 failed" ] ||
      { echo "velmora -b -j $j again on the site of $pages pages: $said" >&2; exit 1; }
  done
  : >build.times
  : >noop.times
  : >cp.times
  : >true.times
  for j in "${thread_counts[@]}"; do
    : >"batch-j$j.times"
    : >"batch_noop-j$j.times"
    : >"floor-j$j.times"
    : >"noop_floor-j$j.times"
  done
  for _ in $(seq "$runs"); do
    rm -f p*.html
    time_once "${mk[@]}" all >>build.times
    time_once "${mk[@]}" all >>noop.times
    rm -rf copy && mkdir copy
    time_once "${mk[@]}" copies >>cp.times
    time_once "${mk[@]}" trues >>true.times
    for j in "${thread_counts[@]}"; do
      rm -f p*.html
      "$timer" 1 "${batch[@]}" -j "$j" >>"batch-j$j.times"
      "$timer" 1 "${batch[@]}" -j "$j" >>"batch_noop-j$j.times"
      rm -f p*.html
      "$timer" 1 "$work/write_floor" build "$j" pages.list >>"floor-j$j.times"
      "$timer" 1 "$work/write_floor" noop "$j" pages.list >>"noop_floor-j$j.times"
    done
  done
  stat -c '%s %n' p*.html | cmp -s - pages.sizes ||
    { echo "the build floor wrote other sizes than velmora" >&2; exit 1; }
  rm -f p*.html
  peak_kb=$(/usr/bin/time -f %M "${batch[@]}" -j "$jobs" 2>&1 >/dev/null | tail -1)
  build=$(median <build.times)
  noop=$(median <noop.times)
  cp_floor=$(median <cp.times)
  true_floor=$(median <true.times)
  for j in "${thread_counts[@]}"; do
    batch_of[$pages,$j]=$(median <"batch-j$j.times")
    batch_noop_of[$pages,$j]=$(median <"batch_noop-j$j.times")
    batch_floor_of[$pages,$j]=$(median <"floor-j$j.times")
    batch_noop_floor_of[$pages,$j]=$(median <"noop_floor-j$j.times")
  done
  batch_peak_of[$pages]=$peak_kb
  build_of[$pages]=$build
  noop_of[$pages]=$noop
  line "site of $pages pages, make -j$jobs:"
  line "  build $(ms "$build") ms, cp per page $(ms "$cp_floor") ms," \
    "ratio $(ratio "$build" "$cp_floor") (target <= 1.0)"
  line "  no-op rebuild $(ms "$noop") ms, /bin/true per page $(ms "$true_floor") ms," \
    "ratio $(ratio "$noop" "$true_floor") (target <= 1.5)"

  # The same no-op rebuild when make reads velmora's dependency files.
  rm -f p*.html
  "${mk[@]}" DEPS=1 all >/dev/null 2>&1
  : >deps.times
  for _ in $(seq "$runs"); do
    time_once "${mk[@]}" DEPS=1 all >>deps.times
  done
  deps=$(median <deps.times)
  started=$(make -n -j"$jobs" VELMORA="$VELMORA" DEPS=1 all 2>/dev/null | grep -c "$VELMORA" || true)
  line "  no-op rebuild with dependency files $(ms "$deps") ms ($started velmora processes)," \
    "against velmora's own check $(ms "$noop") ms: ratio $(ratio "$deps" "$noop")"
  per_page "velmora build, one process per page" "$pages" "$build"
  per_page "cp per page (floor of the build)" "$pages" "$cp_floor"
  per_page "velmora no-op rebuild, one process per page" "$pages" "$noop"
  per_page "/bin/true per page (floor of the no-op)" "$pages" "$true_floor"
  per_page "no-op rebuild, make reads -d files" "$pages" "$deps"

  # The targets are the 10,000-page site's; the 1,000-page site shows the same ratios.
  at=""
  [ "$pages" = 10000 ] || at=" at 10,000 pages"
  line "site of $pages pages, one velmora -b run:"
  # The floor ratios' targets are those of a batch with a thread a core, as it runs by default.
  target_at() { [ "$1" = "$jobs" ] && echo "target <= $2$at" || echo "one thread; no target"; }
  for j in "${thread_counts[@]}"; do
    b=${batch_of[$pages,$j]} f=${batch_floor_of[$pages,$j]}
    line "  -j $j: batch build $(ms "$b") ms, build floor ($(threads "$j")) $(ms "$f") ms," \
      "ratio $(ratio "$b" "$f") ($(target_at "$j" 1.3))"
  done
  for j in "${thread_counts[@]}"; do
    b=${batch_noop_of[$pages,$j]} f=${batch_noop_floor_of[$pages,$j]}
    line "  -j $j: batch no-op rebuild $(ms "$b") ms, no-op floor ($(threads "$j")) $(ms "$f") ms," \
      "ratio $(ratio "$b" "$f") ($(target_at "$j" 3))"
  done
  batch_build=${batch_of[$pages,$jobs]}
  batch_noop=${batch_noop_of[$pages,$jobs]}
  if [ "$jobs" -gt 1 ]; then
    line "  -j $jobs against -j 1: batch build $(ratio "$batch_build" "${batch_of[$pages,1]}")," \
      "build floor $(ratio "${batch_floor_of[$pages,$jobs]}" "${batch_floor_of[$pages,1]}");" \
      "batch no-op rebuild $(ratio "$batch_noop" "${batch_noop_of[$pages,1]}")," \
      "no-op floor $(ratio "${batch_noop_floor_of[$pages,$jobs]}" "${batch_noop_floor_of[$pages,1]}")" \
      "(faster with more threads: below 1; target <= 1$at)"
  fi
  line "  -j $jobs: batch build $(ms "$batch_build") ms, one process per page (make build)" \
    "$(ms "$build") ms, ratio $(ratio "$batch_build" "$build") (target <= 0.5$at)"
  line "  -j $jobs: batch no-op rebuild $(ms "$batch_noop") ms, one process per page (make no-op)" \
    "$(ms "$noop") ms, ratio $(ratio "$batch_noop" "$noop") (target <= 0.1$at)"
  line "  -j $jobs: batch build peak memory $((peak_kb / 1024)) MB ($peak_kb KB) (target <= 64 MB$at)"
  per_page "velmora -b batch build, -j $jobs" "$pages" "$batch_build"
  per_page "build floor of the batch ($jobs threads)" "$pages" "${batch_floor_of[$pages,$jobs]}"
  [ "$jobs" -gt 1 ] && per_page "velmora -b batch build, -j 1" "$pages" "${batch_of[$pages,1]}"
  per_page "velmora -b batch no-op rebuild, -j $jobs" "$pages" "$batch_noop"
  per_page "no-op floor of the batch ($jobs threads)" "$pages" \
    "${batch_noop_floor_of[$pages,$jobs]}"
  cd "$work"
  rm -rf "$site"
done

# ---------------------------------------------------------------------------------------------
# 4. Pathological inputs (bench/pathological.sh): each at two sizes 4x apart, how time grows.
pathological_results=$work/pathological.vars
while IFS= read -r pathological_line; do line "$pathological_line"; done < <(BENCH_QUICK=$quick \
  BENCH_DIR=$work BENCH_PATHOLOGICAL_RESULTS=$pathological_results \
  bash "$repo/bench/pathological.sh" "$VELMORA")
[ -s "$pathological_results" ] || { echo "bench/pathological.sh gave no figures" >&2; exit 1; }
# The growth of each input (growth_of), their order and labels, and the large batch's memory.
source "$pathological_results"

line "growth: 200 MB / 100 MB page $(ratio "${big_of[200]}" "${big_of[100]}") (linear: 2)"
if [ "${#sizes[@]}" -gt 1 ]; then
  line "growth: 10,000 / 1,000 pages: build $(ratio "${build_of[10000]}" "${build_of[1000]}")," \
    "no-op rebuild $(ratio "${noop_of[10000]}" "${noop_of[1000]}"), batch build" \
    "$(ratio "${batch_of[10000,$jobs]}" "${batch_of[1000,$jobs]}"), its build floor" \
    "$(ratio "${batch_floor_of[10000,$jobs]}" "${batch_floor_of[1000,$jobs]}"), batch no-op" \
    "rebuild $(ratio "${batch_noop_of[10000,$jobs]}" "${batch_noop_of[1000,$jobs]}") (linear: 10)"
fi

# The batch mode's targets, met or missed, as the figures above show them.
line "batch mode targets:"
# With BENCH_QUICK=1 the 1,000-page site stands in for the 10,000-page one, and says so.
at_pages=10000
[ -n "${batch_of[10000,1]:-}" ] || at_pages=1000
site="10,000-page batch"
[ "$at_pages" = 10000 ] || site="1,000-page batch (BENCH_QUICK=1)"
# The floor ratios' targets are those of a batch as it runs by default, with a thread a core;
# with one thread the batch does the same work on one core, shown beside them.
floor_ratio() { # WHAT THREADS RATIO TARGET
  if [ "$2" = "$jobs" ]; then
    line "  $site $1 -j $2 / $1 floor: $3 (target <= $4): $(verdict "$3" "$4")"
  else
    line "  $site $1 -j $2 / $1 floor: $3 (one thread; the target is at -j $jobs)"
  fi
}
for j in "${thread_counts[@]}"; do
  floor_ratio build "$j" "$(ratio "${batch_of[$at_pages,$j]}" "${batch_floor_of[$at_pages,$j]}")" 1.3
done
for j in "${thread_counts[@]}"; do
  floor_ratio no-op "$j" \
    "$(ratio "${batch_noop_of[$at_pages,$j]}" "${batch_noop_floor_of[$at_pages,$j]}")" 3
done
if [ "$jobs" -gt 1 ]; then
  r=$(ratio "${batch_of[$at_pages,$jobs]}" "${batch_of[$at_pages,1]}")
  line "  $site build -j $jobs / -j 1: $r (target <= 1): $(verdict "$r" 1)"
  r=$(ratio "${batch_noop_of[$at_pages,$jobs]}" "${batch_noop_of[$at_pages,1]}")
  line "  $site no-op -j $jobs / -j 1: $r (target <= 1): $(verdict "$r" 1)"
fi
r=$(ratio "${batch_of[$at_pages,$jobs]}" "${build_of[$at_pages]}")
line "  $site build / one process per page: $r (target <= 0.5): $(verdict "$r" 0.5)"
r=$(ratio "${batch_noop_of[$at_pages,$jobs]}" "${noop_of[$at_pages]}")
line "  $site no-op / one process per page: $r (target <= 0.1): $(verdict "$r" 0.1)"
kb=${batch_peak_of[$at_pages]}
line "  $site build peak memory: $((kb / 1024)) MB (target <= 64 MB): $(verdict "$kb" 65536)"
line "  batch of one page / one-page run: $tiny_batch_ratio (target <= 1.1):" \
  "$(verdict "$tiny_batch_ratio" 1.1)"
line "  batch of $large_peak_pages pages of 1.1 MB content files, peak memory" \
  "$((large_peak_kb / 1024)) MB (target < 64 MB$([ "$large_peak_pages" = 1000 ] ||
    echo " at 1,000 pages; BENCH_QUICK=1")): $(verdict "$large_peak_kb" 65535)"
for kind in "${pathological[@]}"; do
  line "  growth, ${pathological_label[$kind]}: ${growth_of[$kind]} (linear; target <= 5):" \
    "$(verdict "${growth_of[$kind]}" 5)"
done
# A site found by one pattern line beside the same site listed line by line (bench/patterns.sh).
while IFS= read -r pattern_line; do line "  $pattern_line"; done < <(BENCH_RUNS=$runs \
  BENCH_PAGES=$([ "$quick" = 1 ] && echo 1000 || echo 10000) bash "$repo/bench/patterns.sh" "$VELMORA")
command="bash bench/run.sh"
[ "$quick" = 1 ] && command="BENCH_QUICK=1 $command"
{
  printf '# title: Site build, make -j%s or velmora -b -j%s: time per page\n' "$jobs" "$jobs"
  printf '# note: %s; median of %s runs; %s cores, %s\n' "$command" "$runs" "$(nproc)" "$(uname -sr)"
  cat "$plot_data"
} >"$plot_data.new"
mkdir -p "$(dirname "$plot_svg")"
cp "$plot_data.new" "${plot_svg%.svg}.tsv"
python3 "$repo/bench/plot.py" "${plot_svg%.svg}.tsv" "$plot_svg"
shown=${plot_svg#"$repo"/}
line "plot: $shown, its data: ${shown%.svg}.tsv"
line ""
line "command: $command"
[ -n "${BENCH_REPORT:-}" ] && cp "$report" "$BENCH_REPORT"
exit 0
