#!/usr/bin/env bash
# Sets up, builds and starts Tolvar.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh build
# The browser engine refuses to start its sandbox for root; started as root, it runs without one.
if [ "$(id -u)" -eq 0 ]; then export QTWEBENGINE_DISABLE_SANDBOX=1; fi
exec ./build/bin/tolvar "$@"
