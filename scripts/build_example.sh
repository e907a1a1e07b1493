#!/usr/bin/env bash
# Builds velmora and generates the bundled example page into out/page/.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh >/dev/null
mkdir -p out/page
cd out/page
# The output path is also the page's address (RelativeURL), so velmora runs in the site's root.
../../build/velmora -i ../../examples/page/page.tpl -o index.html -c main=../../examples/page/hello.html
echo "The example page is out/page/index.html; open it with a browser, e.g. xdg-open out/page/index.html"
