#!/usr/bin/env bash
# Lays out the C++ and the front end the one way the tree is written.
#   scripts/format.sh          rewrites what differs
#   scripts/format.sh --check  lists what differs and fails, changing nothing
set -euo pipefail
cd "$(dirname "$0")/.."

# Tracked and new files; one deleted but not yet committed is left out.
mapfile -t cxx < <(git ls-files -co --exclude-standard -- '*.cpp' '*.h' | grep -E '^(src|tests|bench)/' |
  while read -r f; do [ -f "$f" ] && echo "$f"; done)
if [ "${1:-}" = "--check" ]; then
  clang-format --dry-run --Werror "${cxx[@]}"
  (cd frontend && npm run --silent format:check)
else
  clang-format -i "${cxx[@]}"
  (cd frontend && npm run --silent format)
fi
