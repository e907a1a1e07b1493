#!/usr/bin/env bash
# Installs what building and testing velmora needs, only where it is missing, so that a machine
# that already has everything loses no time and prints nothing. Pass extra Debian package names
# to add them. Debian 12 or a derivative; runs apt-get as root, or through sudo for another user.
# What is missing is named before it is installed, and apt's own progress is shown, so that a
# first run on a fresh machine (a few minutes for the test command's packages) is not silent.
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
have_pkg libboost1.81-dev || need+=(libboost1.81-dev)  # Beast and Asio, for the preview server
have_cmd groff || need+=(groff-base)  # the man page test renders doc/velmora.1
for package in "$@"; do
  have_pkg "$package" || need+=("$package")
done

if [ ${#need[@]} -gt 0 ]; then
  echo "install_deps.sh: installing ${need[*]} (with what they depend on)"
  if [ "$(id -u)" -ne 0 ]; then sudo=sudo; else sudo=; fi
  echo "install_deps.sh: apt-get update"
  $sudo apt-get update
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y "${need[@]}"
  echo "install_deps.sh: installed ${need[*]}"
fi
