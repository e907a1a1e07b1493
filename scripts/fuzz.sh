#!/usr/bin/env bash
# Builds the libFuzzer targets (tests/fuzz: the core library built once more with the fuzzer's
# instrumentation, VELMORA_FUZZ) with clang into "$VELMORA_BUILD_DIR-fuzz" and runs
# each for the given number of seconds, all at once. Usage: scripts/fuzz.sh SECONDS [TARGET...]
# (targets: those of tests/fuzz/CMakeLists.txt, default all). A target runs with its own
# dictionary, tests/fuzz/<target>.dict, where there is one, else with tests/fuzz/velmora.dict.
# New inputs collect in the build folder's corpus; the checked-in seeds under
# tests/fuzz/corpus are only read. Every input runs on a file system held in memory. A crash, a
# hang (an input slower than 10 s), a sanitizer report or a leak fails the run and leaves the
# input in the build folder's artifacts/; keep it as a seed under tests/fuzz/corpus/<target>/
# once the fault is fixed.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ $# -lt 1 ] || ! [[ $1 =~ ^[0-9]+$ ]]; then
  echo "usage: scripts/fuzz.sh SECONDS [TARGET...]" >&2
  exit 2
fi
seconds=$1
shift
targets=("$@")
[ ${#targets[@]} -gt 0 ] ||
  targets=(render_template markdown_content meta_tags menu command_line batch_file wildcards
           request_path)
build_dir="${VELMORA_BUILD_DIR:-build}-fuzz"

bash scripts/install_deps.sh clang libclang-rt-14-dev
# The fuzz build is the main project with VELMORA_FUZZ on; a folder configured before from
# tests/fuzz alone is configured anew (its corpus stays).
cache="$build_dir/CMakeCache.txt"
if [ -f "$cache" ] && grep -q "^CMAKE_HOME_DIRECTORY:INTERNAL=.*/tests/fuzz$" "$cache"; then
  rm -rf "$cache" "$build_dir/CMakeFiles"
fi
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVELMORA_FUZZ=ON -DVELMORA_BUILD_TESTS=OFF ${VELMORA_WERROR:+-DVELMORA_WERROR=$VELMORA_WERROR} \
  >/dev/null
cmake --build "$build_dir" --target velmora_fuzz

build_dir=$(cd "$build_dir" && pwd)
export ASAN_OPTIONS="detect_leaks=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
pids=()
for target in "${targets[@]}"; do
  mkdir -p "$build_dir/corpus/$target" "$build_dir/artifacts"
  dict=tests/fuzz/$target.dict
  [ -f "$dict" ] || dict=tests/fuzz/velmora.dict
  "$build_dir/${target}_fuzz" -max_total_time="$seconds" -timeout=10 -close_fd_mask=3 \
    -dict="$dict" -artifact_prefix="$build_dir/artifacts/$target-" \
    -print_final_stats=1 "$build_dir/corpus/$target" "tests/fuzz/corpus/$target" \
    >"$build_dir/$target.log" 2>&1 &
  pids+=($!)
done

status=0
for i in "${!targets[@]}"; do
  target=${targets[$i]}
  if wait "${pids[$i]}"; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$build_dir/$target.log")
    echo "fuzz $target: ${runs:-?} runs in ${seconds}s, no fault"
  else
    status=1
    echo "fuzz $target: FAULT (log $build_dir/$target.log)"
    tail -n 60 "$build_dir/$target.log"
  fi
done
exit $status
