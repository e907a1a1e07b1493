#!/usr/bin/env bash
# The live-reload tests in a real browser: Debian's chromium, driven by puppeteer-core (the
# version that tests/browser/package-lock.json pins, installed with npm ci; it downloads no
# browser), against the preview server's test driver of the normal build, and against velmora
# itself watching and serving a site (velmora -b ... --serve). The browser and Node
# are installed when missing; the npm packages go into "$VELMORA_BUILD_DIR-browser", so the
# source tree stays clean, and are installed again only when the lock file changed.
set -euo pipefail
cd "$(dirname "$0")/../.."
export VELMORA_BUILD_DIR=${VELMORA_BUILD_DIR:-build}

packages=(chromium)
command -v node >/dev/null 2>&1 || packages+=(nodejs)
command -v npm >/dev/null 2>&1 || packages+=(npm)
bash scripts/install_deps.sh "${packages[@]}"

driver="$(cd "$VELMORA_BUILD_DIR" && pwd)/tests/serve/velmora_serve_driver"
[ -x "$driver" ] || cmake --build "$VELMORA_BUILD_DIR" --target velmora_serve_driver
velmora="$(cd "$VELMORA_BUILD_DIR" && pwd)/velmora"
[ -x "$velmora" ] || cmake --build "$VELMORA_BUILD_DIR" --target velmora
links_check="$(cd "$VELMORA_BUILD_DIR" && pwd)/velmora_links_check"
[ -x "$links_check" ] || cmake --build "$VELMORA_BUILD_DIR" --target velmora_links_check

modules="$VELMORA_BUILD_DIR-browser"
mkdir -p "$modules"
modules=$(cd "$modules" && pwd)
if ! cmp -s tests/browser/package-lock.json "$modules/package-lock.json" ||
   [ ! -d "$modules/node_modules/puppeteer-core" ]; then
  cp tests/browser/package.json tests/browser/package-lock.json "$modules/"
  (cd "$modules" && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --ignore-scripts --no-audit --no-fund)
fi

browser=$(command -v chromium)
echo "$(node --version) node, $("$browser" --version 2>/dev/null), puppeteer-core" \
  "$(node -p "require('$modules/node_modules/puppeteer-core/package.json').version")"
NODE_PATH="$modules/node_modules" node tests/browser/live_reload_test.js \
  --driver "$driver" --browser "$browser"
NODE_PATH="$modules/node_modules" node tests/browser/watch_reload_test.js \
  --velmora "$velmora" --browser "$browser"
# Where links lead, by the link check's reader and by Chromium: a site made for it, and a sample
# of the system's documentation pages where there are any.
site_option=()
if [ -d /usr/share/doc ] && [ "$(find /usr/share/doc -name '*.html' 2>/dev/null | head -n 100 | wc -l)" -ge 100 ]; then
  site_option=(--site /usr/share/doc --sample 40)
fi
NODE_PATH="$modules/node_modules" node tests/browser/links_check_test.js \
  --links-check "$links_check" --browser "$browser" "${site_option[@]}"
