#!/usr/bin/env bash
# The Windows build: cross-compiles velmora.exe with MinGW-w64 into "$VELMORA_BUILD_DIR-windows",
# runs every end-to-end case against it under Wine (cases marked posix-only are reported as
# skipped), runs the file watcher's scenarios and the preview server's tests (against its test
# driver built the same way) under Wine, and builds the example site with the batch-file example
# under Wine's cmd. The cross compiler and Wine are installed when missing; the Wine prefix lives
# in the build folder and is made once, on the first run.
set -euo pipefail
cd "$(dirname "$0")/../.."
export VELMORA_BUILD_DIR=${VELMORA_BUILD_DIR:-build}
build_dir="$VELMORA_BUILD_DIR-windows"

bash scripts/install_deps.sh g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix wine64 make
# The CommonMark library of the Markdown module, built from Debian's source package into the
# Windows build folder, where its CMake finds it.
bash scripts/lib/windows_cmark.sh "$build_dir"

cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64.cmake" -DVELMORA_BUILD_TESTS=OFF \
  ${VELMORA_WERROR:+-DVELMORA_WERROR=$VELMORA_WERROR} \
  -DVELMORA_BUILD_WATCH_CHECK=ON >/dev/null
cmake --build "$build_dir" --target all velmora_serve_driver velmora_folders_check \
  velmora_markdown_check
build_dir=$(cd "$build_dir" && pwd)
exe="$build_dir/velmora.exe"

# Debian's wine64 package keeps its loader and server out of PATH.
if [ -x /usr/lib/wine/wine64 ]; then
  wine=/usr/lib/wine/wine64 wineserver=/usr/lib/wine/wineserver64
else
  wine=$(command -v wine64 || command -v wine) wineserver=$(command -v wineserver)
fi

# Wine decodes the bytes of a Unix command line and of Unix file names by the character set of
# the locale, and the case runner runs every case with LC_ALL=C, in which only ASCII comes through
# (a name such as 関于.html would reach velmora.exe as "??.html" and name no file). So Wine always
# runs here in a UTF-8 locale, the character set the cases are written in, while the scripts of
# the cases keep LC_ALL=C.
wine_locale=C.UTF-8
export WINEPREFIX="$build_dir/wineprefix"
export WINEDEBUG=-all
# No Mono or Gecko: velmora is a console program, and nothing may be fetched.
export WINEDLLOVERRIDES="mscoree,mshtml="
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "making the Wine prefix $WINEPREFIX (once)"
  LC_ALL=$wine_locale "$wine" wineboot --init >/dev/null 2>&1 || true
  "$wineserver" -w
fi

# One Wine server for the whole suite instead of one for each pause between runs. The first
# program on a new server starts Wine's own services; a run alone before the parallel cases
# lets them come up once (many first runs at the same moment can hang).
"$wineserver" -p 2>/dev/null || true  # (a server that already runs serves as well)
trap '"$wineserver" -k 2>/dev/null || true' EXIT
LC_ALL=$wine_locale "$wine" "$exe" >/dev/null 2>&1 || true

export VELMORA_COMMAND="env LC_ALL=$wine_locale $wine $exe"
failed=0
# The folder layer (listing, making, the working folder), which no unit test runs on Windows.
echo "-- velmora_folders_check.exe (under Wine)"
LC_ALL=$wine_locale "$wine" "$build_dir/velmora_folders_check.exe" || failed=1
# The Markdown module: the CommonMark library's own examples, from the source package it was
# built from.
echo "-- velmora_markdown_check.exe (under Wine)"
examples="Z:${build_dir//\//\\}\\cmark-gfm\\source\\test"
LC_ALL=$wine_locale "$wine" "$build_dir/velmora_markdown_check.exe" "$examples\\spec.txt" \
  "$examples\\extensions.txt" || failed=1
for case_file in tests/cases/*.txt; do
  echo "-- ${case_file##*/} (velmora.exe under Wine)"
  python3 tests/run_cases.py --windows --velmora "$exe" "$case_file" || failed=1
done

# The file watcher on Windows semantics: its scenarios with ReadDirectoryChangesW (which Wine
# serves from inotify) and with polling. Ctrl+C needs a console, which Wine gives a program that
# runs on a terminal: that scenario runs once more on one that `script` makes.
echo "-- velmora_watch_check.exe (the file watcher under Wine)"
check="$build_dir/velmora_watch_check.exe"
LC_ALL=$wine_locale "$wine" "$check" || failed=1
if command -v script >/dev/null 2>&1; then
  console_log="$build_dir/watch-console.log"
  if LC_ALL=$wine_locale script -qec "$(printf '%q ' "$wine" "$check" --only InterruptEndsAWait \
    --no-skips)" /dev/null >"$console_log" 2>&1 </dev/null; then
    echo "Ctrl+C in Wine's console ended a watch"
  else
    echo "FAIL Ctrl+C in Wine's console did not end a watch:"
    sed 's/\x1b\[[0-9;?]*[A-Za-z]//g' "$console_log" | tr -d '\r'
    failed=1
  fi
fi

# The preview server's tests (those that need no symbolic links and no /proc figures of the
# server), against velmora_serve_driver.exe: Winsock through Boost.Asio, and Windows paths.
echo "-- tests/serve/serve_test.py (velmora_serve_driver.exe under Wine)"
python3 tests/serve/serve_test.py --windows \
  --driver "env LC_ALL=$wine_locale $wine $build_dir/tests/serve/velmora_serve_driver.exe" || failed=1

# The batch-file example builds the example site under Wine's cmd, with one velmora.exe -b run;
# its pages must be byte for byte the pages that make and the POSIX build make, and the folders
# hold nothing else: each build keeps its own files (make its dependency files, build_site.bat
# the list of pages it hands velmora and velmora's record) in the folder beside, OUT.deps. Wine
# shows the root folder as drive Z:.
echo "-- tests/watch/watch_test.py (velmora.exe -w and --serve under Wine, ReadDirectoryChangesW)"
python3 tests/watch/watch_test.py --windows --velmora "$exe" \
  --command "env LC_ALL=$wine_locale $wine" || failed=1

echo "-- examples/windows/build_site.bat (cmd under Wine)"
windows_path() { printf 'Z:%s' "${1//\//\\}"; }
native=$(cd "$VELMORA_BUILD_DIR" && pwd)/velmora
rm -rf "$build_dir/site-bat" "$build_dir/site-make" "$build_dir/site-bat.deps" \
  "$build_dir/site-make.deps"
make -s -C examples/site OUT="$build_dir/site-make" VELMORA="$native" 2>/dev/null
build_site() {
  LC_ALL=$wine_locale "$wine" cmd.exe /c "$(windows_path "$PWD/examples/windows/build_site.bat")" \
    "$(windows_path "$build_dir/site-bat")" "$(windows_path "$exe")" >"$build_dir/site-bat.log" 2>&1
}
# On a loaded machine one build under Wine's cmd once ended early, and a rerun passed. So a
# failure is shown and the build tried once more (it skips the pages already made): only a
# second failure, a real fault, fails the stage.
if ! build_site; then
  echo "build_site.bat ended with an error; its output, then a second try:"
  grep -v ' done\.$' "$build_dir/site-bat.log" || true
  build_site || { echo "FAIL build_site.bat ended with an error again:"; cat "$build_dir/site-bat.log"; failed=1; }
fi
# One velmora.exe -b run for all the pages and the copied stylesheet ends with the line that
# counts them.
# Every content file's page, every post's, the feed, the sitemap and the stylesheet.
pages=$(($(ls examples/site/content | wc -l) + $(ls examples/site/news | wc -l) + 3))
if ! grep -q "^$pages pages: " "$build_dir/site-bat.log"; then
  echo "FAIL build_site.bat did not make its $pages pages with one velmora.exe -b run:"
  cat "$build_dir/site-bat.log"
  failed=1
fi
if diff -r "$build_dir/site-make" "$build_dir/site-bat" >/dev/null; then
  echo "build_site.bat made the same $(ls "$build_dir/site-bat" | wc -l) files as make"
else
  echo "FAIL the site that build_site.bat made differs from the one make built"
  diff -r "$build_dir/site-make" "$build_dir/site-bat" | head -n 20 || true
  failed=1
fi
exit "$failed"
