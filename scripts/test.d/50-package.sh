#!/usr/bin/env bash
# Packs the normal build as a Debian package and checks it: the package holds the binary and
# the man page, and unpacked into a scratch folder the binary runs and the man page renders.
set -euo pipefail
cd "$(dirname "$0")/../.."
build_dir=$(cd "${VELMORA_BUILD_DIR:-build}" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

(cd "$build_dir" && cpack -G DEB -B "$scratch/pack" >/dev/null)
debs=("$scratch"/pack/velmora_*.deb)
[ -f "${debs[0]}" ] || { echo "cpack made no velmora .deb" >&2; exit 1; }
deb=${debs[0]}

listing=$(dpkg-deb -c "$deb")
for file in ./usr/bin/velmora ./usr/share/man/man1/velmora.1; do
  grep -q " $file\$" <<<"$listing" || { echo "$deb lacks $file" >&2; exit 1; }
done

root="$scratch/root"
dpkg-deb -x "$deb" "$root"
page="$scratch/page"
mkdir -p "$page"
printf '<html>\n<body>@[RelativeURL]</body>\n</html>\n' >"$page/index.tpl"
(cd "$page" && "$root/usr/bin/velmora" -i index.tpl -o index.html 2>/dev/null)
grep -q '<body>/index.html</body>' "$page/index.html" || {
  echo "the installed velmora did not make its page" >&2
  exit 1
}
warnings=$(groff -man -Tutf8 -ww -z "$root/usr/share/man/man1/velmora.1" 2>&1)
[ -z "$warnings" ] || { echo "the installed man page: $warnings" >&2; exit 1; }
echo "package ok: ${deb##*/}"
