#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test suite.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh --tests
# The cheap checks first, so a layout slip fails in seconds, not after the build.
bash scripts/check-layers.sh
bash scripts/format.sh --check
# A test run builds once from scratch, where compiling in batches costs less
# than half the CPU time of compiling file by file. The benchmarks are not
# run here, so they are not built (CORVANE_BUILD_BENCH=ON builds them).
BUILD_DIR="${BUILD_DIR:-build}"
# The package the install check makes needs a maintainer. A build folder
# that names none is given the test run's, which says it reaches nobody
# (.invalid): never one to publish under, and never over one already chosen.
if [ -z "${CORVANE_PACKAGE_MAINTAINER:-}" ] && ! grep -qs '^CORVANE_PACKAGE_MAINTAINER:' "$BUILD_DIR/CMakeCache.txt"; then
  export CORVANE_PACKAGE_MAINTAINER="Corvane test run <test-run@corvane.invalid>"
fi
CORVANE_UNITY="${CORVANE_UNITY:-ON}" CORVANE_BUILD_TESTS=ON CORVANE_BUILD_BENCH="${CORVANE_BUILD_BENCH:-OFF}" bash scripts/build.sh
# The front end's checks, the package check and the end-to-end flows run
# beside the C++ tests, and ctest runs two more tests than cores: a third of
# a test's time goes to waiting on the programs it starts and on the disk,
# in which a core would otherwise stand idle (on many cores, not so many as
# to crowd the memory). The side runs' words follow the tests'.
side_log="$(mktemp)"
e2e_log="$(mktemp)"
(
  cd frontend
  npm run --silent check
  npm run --silent test
  cd ..
  bash scripts/check-install.sh "$BUILD_DIR"
) >"$side_log" 2>&1 &
side=$!
(cd frontend && BUILD_DIR="$BUILD_DIR" npm run --silent e2e) >"$e2e_log" 2>&1 &
e2e=$!
tests_status=0
ctest --test-dir "$BUILD_DIR" --output-on-failure --parallel "$(($(nproc) + 2))" --timeout 600 || tests_status=$?
side_status=0
wait "$side" || side_status=$?
cat "$side_log"
e2e_status=0
wait "$e2e" || e2e_status=$?
cat "$e2e_log"
rm -f "$side_log" "$e2e_log"
if [ "$tests_status" -ne 0 ] || [ "$side_status" -ne 0 ] || [ "$e2e_status" -ne 0 ]; then exit 1; fi
