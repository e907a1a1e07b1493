#!/usr/bin/env bash
# Builds velmora, then the example site (examples/site) and the language example
# (examples/languages) with their Makefiles, one velmora run per page, and says where they are.
# VELMORA_BUILD_DIR names the build folder (default build/), VELMORA_OUT_DIR the output (out/).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build_dir=${VELMORA_BUILD_DIR:-build}
out_dir=${VELMORA_OUT_DIR:-out}
case $build_dir in /*) ;; *) build_dir=$root/$build_dir ;; esac
case $out_dir in /*) ;; *) out_dir=$root/$out_dir ;; esac

VELMORA_BUILD_DIR=$build_dir bash scripts/build.sh
jobs=$(nproc)
make --no-print-directory -j"$jobs" -C examples/site VELMORA="$build_dir/velmora" OUT="$out_dir/site"
make --no-print-directory -j"$jobs" -C examples/languages VELMORA="$build_dir/velmora" \
  OUT="$out_dir/languages"

cat <<TEXT

The example site is in $out_dir/site/ ($(ls "$out_dir"/site/*.html | wc -l) pages); open it in a browser:
  xdg-open $out_dir/site/index.html        (or the address file://$out_dir/site/index.html)
The language example is in $out_dir/languages/ (every page as NAME.html.en and NAME.html.de).
A browser shows such files from the file system as text; a web server sends them as HTML:
  python3 examples/languages/serve.py $out_dir/languages    and open http://localhost:8000/
Run this again and only pages whose files changed are made again.
TEXT
