#!/usr/bin/env bash
# Installs what orvo needs on Debian 12, skipping packages that are already
# there, and says in one line what it did.  Uses sudo when not run as root.
#   bash scripts/setup.sh          what building the library and tools needs:
#                                  compiler and build tools, libtiff, PROJ
#   bash scripts/setup.sh --test   also the test, benchmark, fuzzing and
#                                  checking toolchain
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  libtiff-dev
  libproj-dev proj-data
  nlohmann-json3-dev
)
if [ "${1:-}" = "--test" ]; then
  packages+=(
    libsqlite3-dev proj-bin
    googletest libgtest-dev libbenchmark-dev
    clang libclang-rt-14-dev clang-format clang-tidy
    locales valgrind binutils
    python3-jsonschema libtiff-tools
    python3-pytest python3-numpy python3-tifffile python3-pyproj
    python3-dask python3-distributed python3-setuptools python3-wheel python3-venv
  )
elif [ $# -gt 0 ]; then
  echo "usage: bash scripts/setup.sh [--test]" >&2
  exit 2
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "orvo setup: installing ${missing[*]}"
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  $SUDO apt-get update -q >/dev/null
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q "${missing[@]}" >/dev/null
  echo "orvo setup: installed ${#missing[@]} packages"
else
  echo "orvo setup: all ${#packages[@]} packages already installed"
fi
