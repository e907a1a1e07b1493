#!/usr/bin/env bash
# Builds velmora and runs every test, in stages: the build, the unit tests and end-to-end cases
# of the normal build (ctest), then each further stage in scripts/test.d/ (in name order). A
# stage that fails does not stop the others; the run ends with one line per stage and a last
# line that counts the stages, "stages: N passed, N failed", and fails when any stage failed.
# VELMORA_BUILD_DIR names the normal build's folder (default build/); stages read it too.
# This is what CI runs: every build it makes (normal, sanitizers, fuzzing, Windows) treats a
# compiler warning as an error. VELMORA_WERROR=OFF lifts that for a run on another machine or
# compiler; under CI (CI=true) it always holds.
set -uo pipefail
cd "$(dirname "$0")/.."
export VELMORA_BUILD_DIR=${VELMORA_BUILD_DIR:-build}
if [ "${CI:-}" = true ]; then
  export VELMORA_WERROR=ON
else
  export VELMORA_WERROR=${VELMORA_WERROR:-ON}
fi

passed=0
failed=0
results=()
stage() { # NAME COMMAND...
  local name=$1 start=$SECONDS status
  shift
  echo "== $name"
  "$@"
  status=$?
  if [ "$status" -eq 0 ]; then
    passed=$((passed + 1))
    results+=("ok    $name ($((SECONDS - start)) s)")
  else
    failed=$((failed + 1))
    results+=("FAIL  $name (exit status $status, $((SECONDS - start)) s)")
  fi
}

stage build bash scripts/build.sh
stage ctest ctest --test-dir "$VELMORA_BUILD_DIR" --output-on-failure -j "$(nproc)"
for script in scripts/test.d/*.sh; do
  [ -e "$script" ] || continue
  stage "${script##*/}" bash "$script"
done

echo
echo "== summary"
printf '%s\n' "${results[@]}"
echo "stages: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
