#!/usr/bin/env bash
# Sets up, builds and starts Tolvar. Builds only what the program needs (the program, its modules
# libtolvar_web.so and libtolvar_media.so, the Outlook reader process tolvar-outlook-reader, the companion
# libraries), without tests, benchmarks or debug information, as a unity build, in build-run/ of its own:
# the developer's build/ stays as it is.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
link=()
if command -v mold >/dev/null 2>&1; then
  link=(-DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=mold -DCMAKE_SHARED_LINKER_FLAGS=-fuse-ld=mold)
fi
cmake -S . -B build-run -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -DNDEBUG" \
  "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -DNDEBUG" -DTOLVAR_UNITY=ON -DTOLVAR_BUILD_TESTS=OFF -DTOLVAR_BUILD_BENCH=OFF \
  "${link[@]}" >/dev/null
cmake --build build-run --parallel "$(nproc)" --target tolvar tolvar_web_module tolvar_media_module tolvar_outlook_reader TolvarViSt TolvarIdle
# The browser engine refuses to start its sandbox for root; started as root, it runs without one.
if [ "$(id -u)" -eq 0 ]; then export QTWEBENGINE_DISABLE_SANDBOX=1; fi
exec ./build-run/bin/tolvar "$@"
