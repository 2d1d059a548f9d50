#!/bin/bash
# Builds every preset and runs every suite: native, then win64 under wine64,
# then the native suite again under ASan + UBSan, then a short fuzz smoke.
# The i686 build (the shipping Setup.exe) is built and linked, never run:
# these machines cannot start 32-bit programs.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

for preset in native win64 win32; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
done

ctest --preset native -j "$jobs"
ctest --preset win64

# Memory errors and undefined behaviour: the native suite under the sanitizers.
cmake --preset sanitize >/dev/null
cmake --build --preset sanitize -j "$jobs"
ctest --preset sanitize -j "$jobs"

# Every fuzz target for a bounded time; any finding fails the run.
bash scripts/fuzz-smoke.sh "${TAVIX_FUZZ_SECONDS:-15}"
