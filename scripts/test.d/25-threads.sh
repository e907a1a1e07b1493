#!/usr/bin/env bash
# The thread-sanitizer build: velmora built with ThreadSanitizer into "$VELMORA_BUILD_DIR-tsan",
# then the unit tests, the batch cases, whose pages are made side by side in threads, the
# pattern-line cases (pages and copies), whose folders are listed level by level from the
# batch's threads before their pages are made in them, the Markdown cases (pages rendered from
# Markdown in threads, the library parsing inlines one thread at a time), and the large-file
# cases, whose one-page runs map their files (the sanitizer also reports locks taken in opposite
# orders, which one thread alone shows), and the preview server's tests (its thread and the
# caller's, which announces rounds), run against it. A report fails the run by its exit status
# and by the report file it leaves in the log folder (which catches reports from runs whose
# standard error a case throws away).
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/lib/sanitizer_reports.sh
build_dir="${VELMORA_BUILD_DIR:-build}-tsan"

cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMORA_SANITIZE_THREADS=ON \
  ${VELMORA_WERROR:+-DVELMORA_WERROR=$VELMORA_WERROR}
cmake --build "$build_dir"

logs="$(cd "$build_dir" && pwd)/sanitizer-logs"
rm -rf "$logs"
mkdir -p "$logs"
export TSAN_OPTIONS="halt_on_error=1:exitcode=88:log_path=$logs/tsan"
status=0
"$build_dir/tests/velmora_unit_tests" --gtest_brief=1 || status=1
python3 tests/run_cases.py --velmora "$build_dir/velmora" tests/cases/batch.txt \
  tests/cases/batch_patterns.txt tests/cases/copied_files.txt tests/cases/large_files.txt \
  tests/cases/markdown.txt || status=1
python3 tests/serve/serve_test.py --sanitized --driver "$build_dir/tests/serve/velmora_serve_driver" \
  || status=1
# The watch mode and its preview server: rounds of pages in threads beside the server's thread.
python3 tests/watch/watch_test.py --velmora "$build_dir/velmora" || status=1
show_sanitizer_reports "$logs" || status=1
exit $status
