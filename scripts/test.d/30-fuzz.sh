#!/usr/bin/env bash
# A bounded fuzzing run of every libFuzzer target (VELMORA_FUZZ_SECONDS each, default 30, all
# targets at once). Each run starts with the checked-in seeds, so every input once found to
# crash is run again here.
set -euo pipefail
cd "$(dirname "$0")/../.."
exec bash scripts/fuzz.sh "${VELMORA_FUZZ_SECONDS:-30}"
