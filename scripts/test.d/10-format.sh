#!/usr/bin/env bash
# Every C++ file is laid out as .clang-format says: the files git tracks, or in a copy of the
# sources without git's records (an unpacked archive), every .cc and .h file outside the build
# folders.
set -euo pipefail
cd "$(dirname "$0")/../.."
missing=()
command -v clang-format >/dev/null 2>&1 || missing+=(clang-format)
command -v git >/dev/null 2>&1 || missing+=(git)
[ ${#missing[@]} -eq 0 ] || bash scripts/install_deps.sh "${missing[@]}"
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  git ls-files -z '*.cc' '*.h'
else
  find . \( -path './build*' -o -path './.git' \) -prune -o \( -name '*.cc' -o -name '*.h' \) \
    -type f -print0
fi | xargs -0 clang-format --dry-run -Werror
echo "format ok"
