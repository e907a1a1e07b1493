#!/usr/bin/env bash
# The sanitizer build: velmora and its tests built with AddressSanitizer and UBSan into
# "$VELMORA_BUILD_DIR-asan", then the whole test suite run against it. A sanitizer report fails
# the run three ways: its own exit status, the changed standard error that the end-to-end cases
# compare, and the report file that AddressSanitizer leaves in the log folder (which catches
# reports from runs whose standard error a case throws away).
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/lib/sanitizer_reports.sh
build_dir="${VELMORA_BUILD_DIR:-build}-asan"

cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMORA_SANITIZE=ON \
  ${VELMORA_WERROR:+-DVELMORA_WERROR=$VELMORA_WERROR} >/dev/null
cmake --build "$build_dir"

logs="$(cd "$build_dir" && pwd)/sanitizer-logs"
rm -rf "$logs"
mkdir -p "$logs"
export ASAN_OPTIONS="exitcode=86:detect_leaks=1:log_path=$logs/asan"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:exitcode=87:log_path=$logs/ubsan"
# AddressSanitizer reserves terabytes of address space, so it cannot start at all where a case
# limits the address space (ulimit -v); such runs use the normal build, every other run the
# sanitizer build. The end-to-end runner starts velmora through this wrapper.
plain="$(cd "${VELMORA_BUILD_DIR:-build}" && pwd)/velmora"
wrapper="$(cd "$build_dir" && pwd)/velmora-sanitized"
cat >"$wrapper" <<WRAPPER
#!/usr/bin/env bash
if [ "\$(ulimit -v)" != unlimited ]; then exec "$plain" "\$@"; fi
exec "$(cd "$build_dir" && pwd)/velmora" "\$@"
WRAPPER
chmod +x "$wrapper"
export VELMORA_COMMAND="$wrapper"
status=0
ctest --test-dir "$build_dir" --output-on-failure -j "$(nproc)" || status=1
show_sanitizer_reports "$logs" || status=1
exit $status
