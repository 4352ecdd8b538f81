#!/usr/bin/env bash
# Installs what is missing, builds and starts Corvane on its default workspace:
# the desktop window when a display is present, else the loopback server
# (open the address it prints in a browser).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  exec ./build/corvane --serve "$@"
fi
exec ./build/corvane "$@"
