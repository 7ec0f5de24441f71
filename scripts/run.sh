#!/usr/bin/env bash
# Sets up, builds and starts Tolvar. Builds only what the program needs (the program, its modules
# libtolvar_web.so and libtolvar_media.so, the Outlook reader process tolvar-outlook-reader, the companion
# libraries), without tests, benchmarks or debug information, as a unity build, in build/, configured as the
# test command configures it (scripts/configure.sh): the test command then compiles only the tests.
#   --check  instead of starting it for you: starts it once offscreen as a new user (empty home and data
#            folders) until its main window is shown, then closes that window and answers "Ja" as a user does; fails on
#            any error on the way (scripts/check_start.py). CI runs it.
set -euo pipefail
started=$(date +%s.%N)
cd "$(dirname "$0")/.."
check=0
if [ "${1:-}" = "--check" ]; then
  check=1
  shift
fi
bash scripts/setup.sh
bash scripts/configure.sh
cmake --build build --parallel "$(nproc)" --target tolvar tolvar_web_module tolvar_media_module tolvar_outlook_reader TolvarViSt TolvarIdle
# The browser engine refuses to start its sandbox for root; started as root, it runs without one.
if [ "$(id -u)" -eq 0 ]; then export QTWEBENGINE_DISABLE_SANDBOX=1; fi
if [ "$check" -eq 1 ]; then
  exec /usr/bin/python3 scripts/check_start.py ./build/bin/tolvar "$started"
fi
exec ./build/bin/tolvar "$@"
