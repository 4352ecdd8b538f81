#!/usr/bin/env bash
# Configures and builds everything (back end, tests, benchmarks, bindings).
# CORVANE_UNITY, CORVANE_BUILD_TESTS or CORVANE_BUILD_BENCH (ON|OFF), when set, change the
# build folder's choice (CMakeLists.txt says what they do); unset, it is kept.
# CORVANE_PACKAGE_MAINTAINER ("Name <address>"), when set, names whoever
# publishes the package (no package is made without it).
# JOBS, when set, caps the parallel compiles (default: the cores available).
# TARGETS, when set, builds only those targets (space-separated).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR="${BUILD_DIR:-build}"
options=()
if [ -n "${CORVANE_UNITY:-}" ]; then options+=("-DCORVANE_UNITY=$CORVANE_UNITY"); fi
if [ -n "${CORVANE_BUILD_TESTS:-}" ]; then options+=("-DCORVANE_BUILD_TESTS=$CORVANE_BUILD_TESTS"); fi
if [ -n "${CORVANE_BUILD_BENCH:-}" ]; then options+=("-DCORVANE_BUILD_BENCH=$CORVANE_BUILD_BENCH"); fi
if [ -n "${CORVANE_PACKAGE_MAINTAINER:-}" ]; then options+=("-DCORVANE_PACKAGE_MAINTAINER=$CORVANE_PACKAGE_MAINTAINER"); fi
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-Release}" "${options[@]}" >/dev/null
targets=()
for t in ${TARGETS:-}; do targets+=(--target "$t"); done
cmake --build "$BUILD_DIR" --parallel "${JOBS:-$(nproc)}" "${targets[@]}"
