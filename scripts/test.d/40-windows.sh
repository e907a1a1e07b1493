#!/usr/bin/env bash
# The Windows build: cross-compiles velmora.exe with MinGW-w64 into "$VELMORA_BUILD_DIR-windows"
# and runs every end-to-end case against it under Wine. Cases marked posix-only are reported as
# skipped. The cross compiler and Wine are installed when missing; the Wine prefix lives in the
# build folder and is made once, on the first run.
set -euo pipefail
cd "$(dirname "$0")/../.."
build_dir="${VELMORA_BUILD_DIR:-build}-windows"

bash scripts/install_deps.sh g++-mingw-w64-x86-64-posix wine64

cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64.cmake" -DVELMORA_BUILD_TESTS=OFF >/dev/null
cmake --build "$build_dir"
exe="$(cd "$build_dir" && pwd)/velmora.exe"

# Debian's wine64 package keeps its loader and server out of PATH.
if [ -x /usr/lib/wine/wine64 ]; then
  wine=/usr/lib/wine/wine64 wineserver=/usr/lib/wine/wineserver64
else
  wine=$(command -v wine64 || command -v wine) wineserver=$(command -v wineserver)
fi

export WINEPREFIX="$(cd "$build_dir" && pwd)/wineprefix"
export WINEDEBUG=-all
# No Mono or Gecko: velmora is a console program, and nothing may be fetched.
export WINEDLLOVERRIDES="mscoree,mshtml="
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "making the Wine prefix $WINEPREFIX (once)"
  "$wine" wineboot --init >/dev/null 2>&1 || true
  "$wineserver" -w
fi

# One Wine server for the whole suite instead of one for each pause between runs. The first
# program on a new server starts Wine's own services; a run alone before the parallel cases
# lets them come up once (many first runs at the same moment can hang).
"$wineserver" -p
trap '"$wineserver" -k 2>/dev/null || true' EXIT
"$wine" "$exe" >/dev/null 2>&1 || true

export VELMORA_COMMAND="$wine $exe"
failed=0
for case_file in tests/cases/*.txt; do
  echo "-- ${case_file##*/} (velmora.exe under Wine)"
  python3 tests/run_cases.py --windows --velmora "$exe" "$case_file" || failed=1
done
exit "$failed"
