#!/usr/bin/env bash
# Fetches Debian's source package of the CommonMark library velmora links (cmark-gfm), of the
# very version installed as libcmark-gfm-dev, and unpacks it with Debian's patches applied into
# DIR/source. Usage: scripts/lib/cmark_source.sh DIR. The Windows build compiles it
# (scripts/lib/windows_cmark.sh) and the Markdown tests read its example files.
# apt is given a sources list, a lists folder and a cache of its own under DIR/apt, holding one
# deb-src line for bookworm on the archive that serves the installed package; the system's
# package lists are never changed. A second run for the same version does nothing and prints
# nothing; a first run says what it fetches and shows apt's output only when it fails.
set -euo pipefail
dir=${1:?usage: cmark_source.sh DIR}
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)

package=libcmark-gfm-dev
if ! version=$(dpkg-query -W -f='${source:Version}' "$package" 2>/dev/null) || [ -z "$version" ]; then
  echo "cmark_source.sh: $package is not installed (scripts/install_deps.sh installs it)" >&2
  exit 1
fi
source_name=$(dpkg-query -W -f='${source:Package}' "$package")
stamp="$dir/source/.velmora-version"
if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$source_name $version" ]; then
  exit 0
fi

# The archive that offers the installed version for bookworm's main component.
archive=$(apt-cache madison "$package" |
  awk -F' [|] ' -v v="$version" '$2 == v && $3 ~ / bookworm\/main / { split($3, f, " "); print f[1]; exit }')
if [ -z "$archive" ]; then
  echo "cmark_source.sh: no archive in apt's lists offers $package $version for bookworm/main" >&2
  exit 1
fi

echo "cmark_source.sh: fetching Debian's source package $source_name $version into $dir"
apt_dir="$dir/apt"
rm -rf "$apt_dir" "$dir/download"
mkdir -p "$apt_dir/sources.list.d" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" \
  "$dir/download"
echo "deb-src $archive bookworm main" >"$apt_dir/sources.list"
apt_options=(-o "Dir::Etc::SourceList=$apt_dir/sources.list"
  -o "Dir::Etc::SourceParts=$apt_dir/sources.list.d"
  -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache")
# As root apt downloads as its own unprivileged user, who may not reach a build folder.
if [ "$(id -u)" -eq 0 ]; then
  apt_options+=(-o APT::Sandbox::User=root)
fi
log="$dir/fetch.log"
if ! { apt-get "${apt_options[@]}" update &&
  (cd "$dir/download" && apt-get "${apt_options[@]}" source "$source_name=$version"); } >"$log" 2>&1
then
  echo "cmark_source.sh: fetching $source_name $version failed:" >&2
  cat "$log" >&2
  exit 1
fi

unpacked=$(find "$dir/download" -mindepth 1 -maxdepth 1 -type d -name "$source_name-*" | head -n 1)
if [ -z "$unpacked" ] || [ ! -f "$unpacked/CMakeLists.txt" ]; then
  echo "cmark_source.sh: apt-get source left no unpacked $source_name in $dir/download:" >&2
  cat "$log" >&2
  exit 1
fi
rm -rf "$dir/source"
mv "$unpacked" "$dir/source"
rm -rf "$dir/download" "$apt_dir"
echo "$source_name $version" >"$stamp"
