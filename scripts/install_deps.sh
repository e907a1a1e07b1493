#!/usr/bin/env bash
# Installs what building and testing velmora needs, only where it is missing, so that a machine
# that already has everything loses no time. Pass extra Debian package names to add them.
set -euo pipefail

need=()
have_cmd() { command -v "$1" >/dev/null 2>&1; }
have_pkg() { dpkg -s "$1" >/dev/null 2>&1; }

have_cmd cmake || need+=(cmake)
have_cmd g++ || need+=(g++)
have_cmd ninja || need+=(ninja-build)
have_cmd make || need+=(make)
have_cmd python3 || need+=(python3)
have_pkg libgtest-dev || need+=(libgtest-dev)
have_cmd groff || need+=(groff-base)  # the man page test renders doc/velmora.1
for package in "$@"; do
  have_pkg "$package" || need+=("$package")
done

if [ ${#need[@]} -gt 0 ]; then
  echo "installing: ${need[*]}"
  if [ "$(id -u)" -ne 0 ]; then sudo=sudo; else sudo=; fi
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${need[@]}" >/dev/null
fi
