#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test, then each fuzz target briefly.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$here/build}
"$here/scripts/setup.sh" "$build"
cd "$build"
ctest -j "$(nproc)" --output-on-failure --timeout 300
# The fuzz targets, a few seconds each on their seed corpora (scripts/fuzz.sh runs them longer).
FUZZ_BUILD_DIR=${FUZZ_BUILD_DIR:-$build-fuzz} "$here/scripts/fuzz.sh" --seconds "${FUZZ_SECONDS:-5}"
