#!/usr/bin/env bash
# Markdown from real projects: every README.md under /usr/share/doc (README.md.gz unpacked) made
# into pages by one batch pattern line with the normal build's velmora, none failing, each
# page's body the CommonMark library's own HTML (tests/markdown/real_readmes.py). A handful of
# Debian packages that ship a README.md are installed first, so that a fresh machine has them
# too: apt (README.md.gz), zstd (README.md.gz), psmisc, python3-yaml, python3-httplib2,
# t1utils, fonts-dejavu-core, bats (README.md.gz) and libjs-underscore.
set -euo pipefail
cd "$(dirname "$0")/../.."
packages=(apt zstd psmisc python3-yaml python3-httplib2 t1utils fonts-dejavu-core bats
          libjs-underscore)
bash scripts/install_deps.sh "${packages[@]}"
python3 tests/markdown/real_readmes.py --velmora "${VELMORA_BUILD_DIR:-build}/velmora" \
  --at-least "${#packages[@]}"
