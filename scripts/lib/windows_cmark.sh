#!/usr/bin/env bash
# Builds the CommonMark library for velmora.exe: Debian's source package of the version that
# is installed (scripts/lib/cmark_source.sh fetches it), compiled with the MinGW-w64 cross
# compiler of cmake/mingw-w64.cmake (its C compiler beside it) as static libraries, installed
# into BUILD_DIR/cmark-gfm/install, where the Windows CMake build finds them (its default
# VELMORA_CMARK_PREFIX). Usage: scripts/lib/windows_cmark.sh BUILD_DIR. A second run for the
# same version does nothing and prints nothing; a first run shows the build's output only when
# it fails.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build_dir=${1:?usage: windows_cmark.sh BUILD_DIR}
mkdir -p "$build_dir"
dir="$(cd "$build_dir" && pwd)/cmark-gfm"

bash "$root/scripts/lib/cmark_source.sh" "$dir"
version_file="$dir/source/.velmora-version"
stamp="$dir/install/.velmora-version"
if [ -f "$stamp" ] && cmp -s "$stamp" "$version_file"; then
  exit 0
fi

cc=$(command -v x86_64-w64-mingw32-gcc-posix || command -v x86_64-w64-mingw32-gcc || true)
if [ -z "$cc" ]; then
  echo "windows_cmark.sh: no MinGW-w64 C compiler (Debian: gcc-mingw-w64-x86-64-posix)" >&2
  exit 1
fi
echo "windows_cmark.sh: building $(cat "$version_file") for Windows into $dir/install"
rm -rf "$dir/build" "$dir/install"
log="$dir/build.log"
if ! {
  cmake -S "$dir/source" -B "$dir/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" -DCMAKE_C_COMPILER="$cc" \
    -DCMARK_TESTS=OFF -DCMARK_SHARED=OFF -DCMARK_STATIC=ON \
    -DCMAKE_INSTALL_PREFIX="$dir/install" &&
    cmake --build "$dir/build" && cmake --install "$dir/build"
} >"$log" 2>&1; then
  echo "windows_cmark.sh: building the CommonMark library for Windows failed:" >&2
  cat "$log" >&2
  exit 1
fi
# The library's internal headers (which name its Unicode classes) include the configuration
# header of its build, which its install leaves out.
if [ ! -f "$dir/install/include/cmark-gfm/config.h" ]; then
  cp "$dir/build/src/config.h" "$dir/install/include/cmark-gfm/config.h"
fi
cp "$version_file" "$stamp"
