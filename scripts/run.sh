#!/usr/bin/env bash
# Installs what is missing, builds and starts Corvane on its default workspace:
# the desktop window when a display is present, else the loopback server
# (open the address it prints in a browser).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
# Only the program and what it serves: the front end is embedded in it and the
# typesetting engine is copied beside it; the tests and benchmarks are left to
# scripts/build.sh. A folder configured here compiles in batches, the cheaper
# way from scratch, and leaves out the tests, whose libraries only the test
# script installs; one already configured keeps its choices.
if [ ! -f build/CMakeCache.txt ]; then export CORVANE_UNITY=ON CORVANE_BUILD_TESTS=OFF CORVANE_BUILD_BENCH=OFF; fi
echo "Building Corvane (the program and its front end; the first build takes some 7 minutes on two cores)..."
TARGETS="corvane report_engine" bash scripts/build.sh
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  exec ./build/corvane --serve "$@"
fi
exec ./build/corvane "$@"
