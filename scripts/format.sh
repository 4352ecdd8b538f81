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
  # Each checker is one process on one core: both run at once, each over its
  # files in as many parts as there are cores. The front end's files are
  # those its format:check names (src, e2e, bench), .prettierignore kept.
  cores="$(nproc)"
  part() { echo $((($1 + cores - 1) / cores)); }
  mapfile -t web < <(cd frontend && git ls-files -co --exclude-standard -- src e2e bench |
    grep -E '\.(ts|tsx|js|mjs|cjs|jsx|css|json)$' | while read -r f; do [ -f "$f" ] && echo "$f"; done)
  printf '%s\0' "${cxx[@]}" | xargs -0 -P "$cores" -n "$(part ${#cxx[@]})" clang-format --dry-run --Werror &
  layout=$!
  (cd frontend && printf '%s\0' "${web[@]}" |
    xargs -0 -P "$cores" -n "$(part ${#web[@]})" node_modules/.bin/prettier --check --log-level warn) &
  web_layout=$!
  failed=0
  wait "$layout" || failed=1
  wait "$web_layout" || failed=1
  [ "$failed" = 0 ] || { echo "format.sh: the files above are not laid out (bash scripts/format.sh lays them out)" >&2; exit 1; }
else
  clang-format -i "${cxx[@]}"
  (cd frontend && npm run --silent format)
fi
