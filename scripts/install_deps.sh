#!/usr/bin/env bash
# Installs what building and testing velmora needs, only where it is missing, so that a machine
# that already has everything loses no time and prints nothing. Pass extra Debian package names
# to add them. Debian 12 or a derivative; runs apt-get as root, or through sudo for another user.
# What is missing is named before it is installed, and apt's own progress is shown, so that a
# first run on a fresh machine (a few minutes for the test command's packages) is not silent.
# Without arguments it installs what the build and ctest use; every stage of the test command
# (scripts/test.d/) asks for what it uses beyond that: 10-format clang-format and git, 30-fuzz
# (scripts/fuzz.sh) clang and its runtime libraries, 35-readmes a handful of packages that ship
# a README.md, 40-windows the MinGW-w64 cross compiler and Wine, 50-package lintian. The rest the test command calls comes with every Debian system
# (coreutils, findutils, diffutils, grep, sed, mawk, gzip, dpkg, bsdutils' script).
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
# The CommonMark library of Markdown content files (static archives), its command-line renderer
# (bench/markdown.sh compares with it), and dpkg-source, which unpacks its source package for the
# Windows build and the Markdown examples test (scripts/lib/cmark_source.sh).
have_pkg libcmark-gfm-dev || need+=(libcmark-gfm-dev)
have_pkg libcmark-gfm-extensions-dev || need+=(libcmark-gfm-extensions-dev)
have_cmd cmark-gfm || need+=(cmark-gfm)
have_cmd dpkg-source || need+=(dpkg-dev)
# The end-to-end cases, the example checks and the completion test need nothing more: they run
# python3's standard library, make, ninja and bash.
for package in "$@"; do
  have_pkg "$package" || need+=("$package")
done

if [ ${#need[@]} -gt 0 ]; then
  echo "install_deps.sh: installing ${need[*]} (with what they depend on)"
  sudo=
  if [ "$(id -u)" -ne 0 ]; then
    if ! have_cmd sudo; then
      echo "install_deps.sh: run this as root, or install sudo: ${need[*]} must be installed" >&2
      exit 1
    fi
    sudo=sudo
  fi
  echo "install_deps.sh: apt-get update"
  $sudo apt-get update
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y "${need[@]}"
  echo "install_deps.sh: installed ${need[*]}"
fi
