#!/usr/bin/env bash
# Every C++ file is laid out as .clang-format says.
set -euo pipefail
cd "$(dirname "$0")/../.."
command -v clang-format >/dev/null 2>&1 || bash scripts/install_deps.sh clang-format
git ls-files -z '*.cc' '*.h' | xargs -0 clang-format --dry-run -Werror
echo "format ok"
