#!/usr/bin/env bash
# Configures and builds into build/ (or $TAVU_BUILD_DIR). TAVU_JOBS sets the number of build jobs
# (default: all cores).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${TAVU_BUILD_DIR:-$root/build}"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE="${TAVU_BUILD_TYPE:-RelWithDebInfo}" >/dev/null
cmake --build "$build" -j"${TAVU_JOBS:-$(nproc)}"
