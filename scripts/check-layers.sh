#!/usr/bin/env bash
# Holds the direction of the layers: arrows point down only.
#   util < domain < app < auth < repo < commands < platform
# with import, export and ai (the language-model client) below repo.
# Then the borders between areas, and the one place that raises a project's
# version. Prints every include or line that breaks a rule and fails when
# there is one. The front end's folders are held by check-frontend-layers.mjs:
# a window imports the kit in lib/ and the generated bindings only, and no
# folders import each other.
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
forbid util domain app auth repo commands platform export import ai
forbid domain app auth repo commands platform export import ai
forbid app auth repo commands platform
forbid auth repo commands platform
forbid repo commands platform
forbid commands platform
forbid export repo commands platform
forbid import repo commands platform
forbid ai app auth repo commands platform export import

# Areas meet through names only. A file of repo/<a>/ or commands/<a>/ may
# include repo/<a>/, repo/common/, repo/project_write.h and another area's
# reads.h; the commands of no repo area (the table, dispatch, app, pending)
# only reads.h. repo/common/ serves the areas and includes none of them.
reads='"repo/[a-z_]+/reads\.h"'
shared='"repo/common/|"repo/project_write\.h"'
refuse() {  # refuse DIR ALLOWED-PATTERN WHAT-IS-ALLOWED
  if grep -rnE '^#include "repo/' "$1" --include='*.h' --include='*.cpp' | grep -vE "$2"; then
    echo "$1 may include of repo/ only $3" >&2
    status=1
  fi
}
for dir in src/repo/*/; do
  area=$(basename "$dir")
  if [ "$area" = common ]; then
    refuse "$dir" "$shared" "repo/common/ and repo/project_write.h"
  else
    refuse "$dir" "\"repo/${area}/|${shared}|${reads}" "repo/${area}/, repo/common/, repo/project_write.h and other areas' reads.h"
  fi
done
for dir in src/commands/*/; do
  area=$(basename "$dir")
  if [ -d "src/repo/${area}" ]; then
    refuse "$dir" "\"repo/${area}/|${shared}|${reads}" "repo/${area}/, repo/common/, repo/project_write.h and other areas' reads.h"
  else
    refuse "$dir" "$reads" "the areas' reads.h"
  fi
done
if grep -nE '^#include "repo/' src/commands/*.h src/commands/*.cpp | grep -vE "$reads"; then
  echo "src/commands/ may include of repo/ only the areas' reads.h" >&2
  status=1
fi
# A reads.h declares what it names; including its area's other headers
# would name everything they declare.
for f in src/repo/*/reads.h; do
  area=$(basename "$(dirname "$f")")
  if grep -nHE "^#include \"repo/${area}/" "$f"; then
    echo "$f must not include its area's other headers" >&2
    status=1
  fi
done

# Areas include each other's reads.h one way only: the areas and those
# includes (repo/<a>/ including repo/<b>/reads.h gives a -> b) form no circle,
# directly or through other areas. Each circle is named with the includes
# that close it.
circles() {
  { grep -rHoE '^#include "repo/[a-z_]+/reads\.h"' src/repo --include='*.h' --include='*.cpp' || true; } |
    sed -E 's|^src/repo/([a-z_]+)/([^:]*):#include "repo/([a-z_]+)/reads\.h"$|\1 \3 src/repo/\1/\2|' |
    awk '$1 != $2' | sort | awk '
      !(($1, $2) in via) { via[$1, $2] = $3; adj[$1, ++deg[$1]] = $2; if (!seen[$1]++) order[++n] = $1 }
      function visit(u,   i, v) {
        state[u] = 1
        path[++depth] = u
        for (i = 1; i <= deg[u]; i++) {
          v = adj[u, i]
          if (state[v] == 1) report(v)
          else if (!state[v]) visit(v)
        }
        depth--
        state[u] = 2
      }
      function report(v,   i, start, text, lines, to) {
        for (start = depth; path[start] != v; start--) {}
        text = v
        lines = ""
        for (i = start; i <= depth; i++) {
          to = i < depth ? path[i + 1] : v
          text = text " -> " to
          lines = lines "\n  " via[path[i], to] " includes repo/" to "/reads.h"
        }
        print "a circle between areas: " text lines
        found = 1
      }
      END {
        for (i = 1; i <= n; i++) if (!state[order[i]]) visit(order[i])
        exit found
      }'
}
if ! circles; then
  echo "src/repo areas must include each other's reads.h one way only" >&2
  status=1
fi

# The project's version is raised only through repo/project_write.h.
if grep -rnE '\bversion\s*=\s*version\s*\+\s*1\b' src --include='*.h' --include='*.cpp' |
  grep -v '^src/repo/project_write\.cpp:'; then
  echo "the project's version is raised only in src/repo/project_write.cpp" >&2
  status=1
fi

# Every commit of a write meets the guard of figures sent out: transactions
# are begun and ended by util/sqlite.cpp alone (Transaction, a statement's
# own write), whose outermost commit runs the connection's write guard. A
# transaction statement or a write sent as SQL text past it, or the engine's
# calls that run SQL, anywhere else would commit around the guard. The few
# that may: the schema's migrations (run on the opening connection before
# any write of a program), and reads held open as one snapshot.
sql_past_guard='"\s*(BEGIN(\s+(DEFERRED|IMMEDIATE|EXCLUSIVE))?(\s+TRANSACTION)?|COMMIT(\s+TRANSACTION)?|END\s+TRANSACTION|SAVEPOINT\s+\w+|RELEASE(\s+SAVEPOINT)?\s+\w+)\s*(;|")'
engine_calls='\bsqlite3_(exec|step|prepare(16)?(_v[23])?|commit_hook|rollback_hook|wal_hook|update_hook)\b'
written_past_guard='\.exec(_raw)?\(\s*"\s*(INSERT|UPDATE|DELETE|REPLACE)\b'
may_bypass='^src/(util/sqlite\.cpp|app/migrations\.cpp|app/backup_files\.cpp|repo/common/read_snapshot\.h):'
if grep -rnE "$sql_past_guard|$engine_calls|$written_past_guard" src --include='*.h' --include='*.cpp' |
  grep -vE "$may_bypass"; then
  echo "a transaction is begun and committed only by src/util/sqlite.cpp, whose commit runs the write guard" >&2
  status=1
fi

# A workspace-like file is removed only while held alone (SoleHold,
# remove_unless_open in util/protected_paths.h): a look with held_open()
# followed by a remove or a rename in the same function leaves a window in
# which another program opens the file. A use inside a function is
# indented; the function ends at the next closing brace in the first column.
if ! awk '
  FNR == 1 { look = 0 }
  /^}/ { look = 0 }
  /^[ \t]+[^\/ \t].*held_open\(/ { look = FNR; where = FILENAME ":" FNR }
  look && /(fs::remove|fs::remove_all|fs::rename|::unlink|::rename|std::remove|remove_with_logs|remove_log_files)[ \t]*\(/ {
    print where ": held_open() is followed by a removal at line " FNR
    found = 1
  }
  END { exit found }' $(find src -name '*.cpp' -o -name '*.h' | sort); then
  echo "a workspace-like file is removed only while held alone (SoleHold), never after a look with held_open()" >&2
  status=1
fi

node scripts/check-frontend-layers.mjs || status=1
exit $status
