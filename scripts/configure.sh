#!/usr/bin/env bash
# Configures build/ for both README commands with one set of cache arguments, so that the libraries
# run.sh compiles for the program are the very objects the test command links: after run.sh, test.sh
# compiles only the tests. Extra arguments go to cmake as well (the same in both callers, or the
# libraries are compiled again).
#   The libraries at the program's -O2, without debug information (it doubles the compile time and makes
# linking the many test programs the slowest step); the test code at its own -O0 (tests/CMakeLists.txt).
# Unity builds: each folder's files compiled a few at a time, so that the headers are parsed once per
# batch; and the outside headers precompiled once for all libraries and once for all test programs.
# The benchmarks are not tests: they are built by hand (see docs/performance.md).
set -euo pipefail
cd "$(dirname "$0")/.."
args=(-DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -DNDEBUG"
      "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -DNDEBUG" -DTOLVAR_UNITY=ON -DTOLVAR_PCH=ON
      -DTOLVAR_BUILD_TESTS=ON -DTOLVAR_BUILD_BENCH=OFF)
# Linking the many test programs is a large share of the time: mold when the set-up installed it.
if command -v mold >/dev/null 2>&1; then
  args+=(-DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=mold -DCMAKE_SHARED_LINKER_FLAGS=-fuse-ld=mold)
fi
cmake -S . -B build -G Ninja "${args[@]}" "$@" >/dev/null
