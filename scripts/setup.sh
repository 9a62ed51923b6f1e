#!/usr/bin/env bash
# Installs what building and testing orvo needs on Debian 12, skipping
# packages that are already there.  Uses sudo when not run as root.
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  libtiff-dev libtiff-tools libsqlite3-dev
  googletest libgtest-dev libbenchmark-dev
  proj-bin proj-data libproj-dev
  clang libclang-rt-14-dev
  locales valgrind binutils
)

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
  $SUDO apt-get update -q
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q "${missing[@]}"
fi
