#!/usr/bin/env bash
# Holds the direction of the layers: arrows point down only.
#   util < domain < app < auth < repo < commands < platform
# Prints every include that points up and fails when there is one. The front
# end's folders are held by check-frontend-layers.mjs: a window imports the
# kit in lib/ and the generated bindings only, and no folders import each
# other.
set -euo pipefail
cd "$(dirname "$0")/.."

status=0
forbid() {  # forbid LAYER INCLUDED...
  local layer="$1"
  shift
  for up in "$@"; do
    if grep -rnE "^#include \"${up}/" "src/${layer}" --include='*.h' --include='*.cpp'; then
      echo "src/${layer} must not include ${up}/" >&2
      status=1
    fi
  done
}
forbid util domain app auth repo commands platform export import
forbid domain app auth repo commands platform export import
forbid app auth repo commands platform
forbid auth repo commands platform
forbid repo commands platform
forbid commands platform
forbid export repo commands platform
forbid import repo commands platform
node scripts/check-frontend-layers.mjs || status=1
exit $status
