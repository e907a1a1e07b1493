#!/usr/bin/env bash
# Packs the normal build as a Debian package and checks it: the package holds the binary, the
# compressed man page and changelog, the copyright file, the bash completion and (for the
# statically linked binary) its lintian override; lintian finds no error in it; unpacked into
# a scratch folder the binary runs and the man page renders. Then cmake --install into a
# scratch prefix installs the same files but the lintian override.
set -euo pipefail
cd "$(dirname "$0")/../.."
bash scripts/install_deps.sh lintian
build_dir=$(cd "${VELMORA_BUILD_DIR:-build}" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

(cd "$build_dir" && cpack -G DEB -B "$scratch/pack" >/dev/null)
debs=("$scratch"/pack/velmora_*.deb)
[ -f "${debs[0]}" ] || { echo "cpack made no velmora .deb" >&2; exit 1; }
deb=${debs[0]}

installed=(
  bin/velmora
  share/man/man1/velmora.1.gz
  share/doc/velmora/copyright
  share/doc/velmora/changelog.gz
  share/bash-completion/completions/velmora
)
listing=$(dpkg-deb -c "$deb")
packed=("${installed[@]}")
# ldd fails on a statically linked binary ("not a dynamic executable").
if ! ldd "$build_dir/velmora" >/dev/null 2>&1; then
  packed+=(share/lintian/overrides/velmora)
fi
for file in "${packed[@]}"; do
  grep -q " ./usr/$file\$" <<<"$listing" || { echo "$deb lacks /usr/$file" >&2; exit 1; }
done

# lintian: any error (E:) fails the stage; warnings and notes are shown.
lintian_status=0
report=$(lintian --fail-on error "$deb" 2>&1) || lintian_status=$?
report=$(grep -v 'running with root privileges' <<<"$report" || true)
echo "lintian ${deb##*/}: ${report:-no tags}"
[ "$lintian_status" -eq 0 ] || { echo "lintian found errors in $deb (status $lintian_status)" >&2; exit 1; }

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
warnings=$(zcat "$root/usr/share/man/man1/velmora.1.gz" | groff -man -Tutf8 -ww -z 2>&1)
[ -z "$warnings" ] || { echo "the installed man page: $warnings" >&2; exit 1; }
echo "package ok: ${deb##*/}"

prefix="$scratch/prefix"
cmake --install "$build_dir" --prefix "$prefix" >/dev/null
for file in "${installed[@]}"; do
  [ -f "$prefix/$file" ] || { echo "cmake --install did not install $file" >&2; exit 1; }
done
[ ! -e "$prefix/share/lintian" ] || { echo "cmake --install installed the lintian override" >&2; exit 1; }
echo "cmake --install ok: ${installed[*]}"
