#!/usr/bin/env bash
# How velmora's time grows with pathological inputs: five inputs, each at two sizes 4x apart,
# the larger one's peak memory beside, and the growth of the time from the smaller to the
# larger (linear: about 4). The batch of large content files at its larger size (1,000 pages of
# 1.1 MB) is also the batch's memory figure.
#
#   bash bench/pathological.sh [VELMORA]    (bench/run.sh runs it too, with its binary)
#
# Both sizes of an input are made first and then timed in turns (smaller, larger, larger,
# smaller, ...), so that a change in the machine's load meets both alike; the smaller sizes take
# tens of milliseconds at least, well above the cost of starting a process. Each time is the
# median of BENCH_PATHOLOGICAL_RUNS runs (default 9; 3 with BENCH_QUICK=1, which also takes a
# quarter of the sizes and 100 large files). The scratch folder is new, under BENCH_DIR when it
# is set, else under /tmp; the large content files take 1.1 GB there, and as much of pages.
# BENCH_PATHOLOGICAL_RESULTS names a file to which the figures that bench/run.sh's targets read
# are written, as bash declarations.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$(pwd)
velmora=${1:-${VELMORA:-build/velmora}}
velmora=$(realpath "$velmora")
quick=${BENCH_QUICK:-0}
prun=${BENCH_PATHOLOGICAL_RUNS:-$([ "$quick" = 1 ] && echo 3 || echo 9)}
jobs=$(nproc)
work=$(mktemp -d "${BENCH_DIR:-/tmp}/velmora-pathological.XXXXXX")
trap 'rm -rf "$work"' EXIT

cc -O2 -o "$work/spawn_timer" "$repo/bench/spawn_timer.c"
timer=$work/spawn_timer
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
ms() { awk -v n="$1" 'BEGIN { printf "%.3f", n / 1e6 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

# The inputs, made by KIND and size N in the current folder.
cat >"$work/pathological.py" <<'PYTHON'
import os, sys

kind, n = sys.argv[1], int(sys.argv[2])
def write(name, text):
    with open(name, "w") as f:
        f.write(text)
if kind == "large-files":
    # One content file of 1.1 MB a page, most of it the body, so each page is as large; the
    # files are shared by the sizes (the smaller batch makes the first pages only).
    os.makedirs("content", exist_ok=True)
    line = ("Words of a large content file, one of many that a batch makes pages from. " * 4)[:299]
    body = (line + "\n") * (1100000 // 300)
    for i in range(n):
        name = "content/c%04d.html" % i
        if not os.path.exists(name):
            write(name, "<html><head>@[DefTag:title:Page %d]</head>\n<body>\n%s</body></html>\n"
                  % (i, body))
    write("page.tpl", "<!DOCTYPE html>\n<html><head><title>@[Tag:title]</title></head>\n<body>\n"
          "@[Content:main]\n</body></html>\n")
    write("pages%d.batch" % n, "".join("-o p%04d.html -c main=content/c%04d.html\n" % (i, i)
                                       for i in range(n)))
elif kind == "warnings":
    # An undefined meta-tag on every line: a warning each, with its place.
    write("page.tpl", "".join("line %d @[Tag:undefined%d]\n" % (i, i) for i in range(n)))
elif kind == "long-line":
    # The same on one line: every warning's place is further along it.
    write("page.tpl", "".join("@[Tag:u%d] " % i for i in range(n)) + "\n")
elif kind == "includes":
    # A chain of nested includes, each file in the template's folder.
    for i in range(n - 1):
        write("f%d.html" % i, "@[Include:f%d.html]" % (i + 1))
    write("f%d.html" % (n - 1), "end\n")
    write("page.tpl", "start\n@[Include:f0.html]\n")
elif kind == "menu":
    # A flat menu whose entries have no links: a warning each.
    write("menu.txt", "".join("Entry %d\n" % i for i in range(n)))
    write("menu.tpl", "N1: <li>@[MenuTitle]</li>\n")
    write("page.tpl", "<ul>\n@[Menu]</ul>\n")
else:
    sys.exit("unknown input " + kind)
PYTHON

# The velmora options of each input but the page's output ({N}: the size); the batch names its
# own pages.
declare -A pathological_args=(
  [large-files]="-i page.tpl -b pages{N}.batch"
  [warnings]="-i page.tpl"
  [long-line]="-i page.tpl"
  [includes]="-i page.tpl -d page.d"
  [menu]="-i page.tpl -m menu.txt -mt menu.tpl"
)
declare -A pathological_label=(
  [large-files]="pages of 1.1 MB content files (pages; one -b run, -j 1; memory at -j $jobs)"
  [warnings]="undefined meta-tags without -wt, one a line (tags)"
  [long-line]="undefined meta-tags without -wt, all on one line (tags)"
  [includes]="chain of nested includes, with -d (files)"
  [menu]="menu entries without links, without -wl (entries)"
)
pathological=(large-files warnings long-line includes menu)
# The smaller size of each; the larger is 4 times as large.
if [ "$quick" = 1 ]; then
  declare -A pathological_size=([large-files]=25 [warnings]=10000 [long-line]=10000 [includes]=1250
    [menu]=10000)
else
  declare -A pathological_size=([large-files]=250 [warnings]=40000 [long-line]=40000
    [includes]=5000 [menu]=40000)
fi

# The folder of input KIND at size N; the sizes of the batch share one, and its content files.
folder_of() { if [ "$1" = large-files ]; then echo "$work/$1"; else echo "$work/$1-$2"; fi; }
# The options of input KIND at size N, into the array "args".
args_of() {
  local options=${pathological_args[$1]}
  read -r -a args <<<"${options//\{N\}/$2}"
}
# Times one run of input KIND at size N (run number RUN), appended to times-N.txt in its folder.
time_run() {
  local kind=$1 n=$2 run=$3
  cd "$(folder_of "$kind" "$n")"
  args_of "$kind" "$n"
  if [ "$kind" = large-files ]; then
    # Time grows with the pages made one after another (-j 1); every run makes them anew, with
    # nothing left for the system to write back: 1.1 GB of pages written out while the larger
    # size runs (or the smaller one's, while it is written back) would be timed with it.
    rm -f p*.html
    sync -f .
    "$timer" 1 "$velmora" "${args[@]}" -j 1 >>"times-$n.txt"
  else
    # Every run makes a page of a name of its own, so that none is up to date.
    "$timer" 1 "$velmora" "${args[@]}" -o "page$run.html" >>"times-$n.txt"
  fi
}

echo "pathological inputs (median of $prun runs each; sizes 4x apart; growth: linear is about 4):"
declare -A growth_of
for kind in "${pathological[@]}"; do
  small=${pathological_size[$kind]}
  large=$((4 * small))
  for n in "$small" "$large"; do
    mkdir -p "$(folder_of "$kind" "$n")"
    cd "$(folder_of "$kind" "$n")"
    python3 "$work/pathological.py" "$kind" "$n"
  done
  # One run of each that is not timed: the first run after the input is made finds the files
  # just written, and pays for it.
  time_run "$kind" "$small" 0
  time_run "$kind" "$large" 0
  : >"$(folder_of "$kind" "$small")/times-$small.txt"
  : >"$(folder_of "$kind" "$large")/times-$large.txt"
  for run in $(seq "$prun"); do
    if [ $((run % 2)) = 1 ]; then
      time_run "$kind" "$small" "$run"
      time_run "$kind" "$large" "$run"
    else
      time_run "$kind" "$large" "$run"
      time_run "$kind" "$small" "$run"
    fi
  done
  # The larger size's peak memory: for the batch, with the pages in flight as well (-j as many
  # as the cores), and then again with every page up to date.
  cd "$(folder_of "$kind" "$large")"
  args_of "$kind" "$large"
  if [ "$kind" = large-files ]; then
    rm -f p*.html
    peak_kb=$(/usr/bin/time -f %M "$velmora" "${args[@]}" -j "$jobs" 2>&1 >/dev/null | tail -1)
    said=$("$velmora" "${args[@]}" -j "$jobs" 2>&1 >/dev/null | tail -1) || true
    [ "$said" = "$large pages: 0 made, $large up to date, 0 failed" ] ||
      { echo "the batch of $large pages of large content files said: $said" >&2; exit 1; }
    large_peak_kb=$peak_kb large_peak_pages=$large
    rm -f p*.html
  else
    peak_kb=$(/usr/bin/time -f %M "$velmora" "${args[@]}" -o peak.html 2>&1 >/dev/null | tail -1)
  fi
  row="" times=()
  for n in "$small" "$large"; do
    t=$(median <"$(folder_of "$kind" "$n")/times-$n.txt")
    times+=("$t")
    row+=" $n: $(ms "$t") ms,"
  done
  growth_of[$kind]=$(ratio "${times[1]}" "${times[0]}")
  echo "  ${pathological_label[$kind]}:$row growth ${growth_of[$kind]}," \
    "peak memory $((peak_kb / 1024)) MB at the larger size"
  cd "$work"
  rm -rf "$(folder_of "$kind" "$small")" "$(folder_of "$kind" "$large")"
done

if [ -n "${BENCH_PATHOLOGICAL_RESULTS:-}" ]; then
  declare -p pathological pathological_label growth_of large_peak_kb large_peak_pages \
    >"$BENCH_PATHOLOGICAL_RESULTS"
fi
