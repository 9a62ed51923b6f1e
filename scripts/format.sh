#!/usr/bin/env bash
# Formats every C and C++ source that git tracks with the root .clang-format;
# the test command fails while any of them is not formatted.
#   bash scripts/format.sh
set -euo pipefail
cd "$(dirname "$0")/.."
git ls-files -z '*.c' '*.cpp' '*.h' | xargs -0 clang-format -i
