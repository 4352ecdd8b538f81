#!/usr/bin/env bash
# Installs what is missing, builds and starts Corvane on its default workspace.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
exec ./build/corvane "$@"
