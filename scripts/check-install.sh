#!/usr/bin/env bash
# Installs a built tree into a staging folder and checks what lands there:
# the files, the desktop entry, the MIME description, the Debian package (its
# declared dependencies, its stripped program and symbols apart, lintian
# without errors) and the installed program serving its page.
# Reuses the build folder as it is (nothing is compiled).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR="$(realpath "${1:-${BUILD_DIR:-build}}")"
work="$(mktemp -d /tmp/corvane-install-XXXXXX)"
server=""
cleanup() {
  if [ -n "$server" ]; then kill "$server" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "check-install: $*" >&2
  exit 1
}

stage="$work/stage"
DESTDIR="$stage" cmake --install "$BUILD_DIR" --prefix /usr >/dev/null
root="$stage/usr"
for f in lib/corvane/corvane lib/corvane/pdf/package.json share/applications/corvane.desktop \
  share/mime/packages/corvane.xml share/icons/hicolor/scalable/apps/corvane.svg share/man/man1/corvane.1.gz \
  share/doc/corvane/copyright share/doc/corvane/changelog.gz share/lintian/overrides/corvane; do
  [ -f "$root/$f" ] || fail "missing $f"
done
[ -x "$root/lib/corvane/corvane" ] || fail "the program is not executable"
[ -d "$root/lib/corvane/pdf/node_modules/@myriaddreamin/typst-ts-node-compiler" ] || fail "missing the typesetting engine"
[ "$(readlink "$root/bin/corvane")" = "../lib/corvane/corvane" ] || fail "bin/corvane does not link to the program"

desktop-file-validate "$root/share/applications/corvane.desktop"
grep -qx 'MimeType=application/x-corvane-project;application/x-corvane-workspace;' \
  "$root/share/applications/corvane.desktop" || fail "the desktop entry does not take both file types"
grep -q '^Keywords=.*quantity surveying;' "$root/share/applications/corvane.desktop" ||
  fail "the desktop entry has no keywords"
xmllint --noout "$root/share/mime/packages/corvane.xml"
# The MIME database made from the description alone knows both names.
mkdir -p "$work/mime/packages"
cp "$root/share/mime/packages/corvane.xml" "$work/mime/packages/"
warnings="$(XDG_DATA_DIRS="$work" XDG_DATA_HOME="$work" update-mime-database "$work/mime" 2>&1)"
[ -z "$warnings" ] || fail "the MIME description: $warnings"
grep -q 'application/x-corvane-project:\*\.cvz$' "$work/mime/globs2" || fail "*.cvz is not in the MIME globs"
grep -q 'application/x-corvane-workspace:\*\.cvzdb$' "$work/mime/globs2" || fail "*.cvzdb is not in the MIME globs"

# The package from the same rules, as it ships, with the libraries the
# program links and Node.js among its dependencies.
(cd "$work" && cpack --config "$BUILD_DIR/CPackConfig.cmake" -B "$work/package" >"$work/cpack.log" 2>&1) ||
  fail "cpack: $(cat "$work/cpack.log")"
deb="$(ls "$work"/package/corvane_*.deb)"
info="$(dpkg-deb --info "$deb")"
depends="$(sed -n 's/^ Depends: //p' <<<"$info")"
for dep in nodejs libwebkit2gtk-4.1 libsqlite3 libc6; do
  grep -q "$dep" <<<"$depends" || fail "the package does not depend on $dep: $depends"
done
dpkg-deb --contents "$deb" | grep -q '\./usr/share/mime/packages/corvane.xml$' || fail "the package lacks the MIME description"
version="$(dpkg-deb --field "$deb" Version)"
zcat "$root/share/doc/corvane/changelog.gz" | head -n 1 | grep -qF "corvane ($version) " ||
  fail "the changelog's latest entry is not for $version"

# The packaged program is stripped and names its symbols' file, which the
# debug symbols package holds under the program's build id.
mkdir -p "$work/unpacked" "$work/dbgsym"
dpkg-deb --extract "$deb" "$work/unpacked"
program="$work/unpacked/usr/lib/corvane/corvane"
sections="$(readelf --section-headers --wide "$program")"
grep -q '\.symtab' <<<"$sections" && fail "the packaged program is not stripped"
grep -q '\.gnu_debuglink' <<<"$sections" || fail "the packaged program does not name its symbols' file"
build_id="$(readelf --notes "$program" | sed -n 's/^ *Build ID: //p')"
[ -n "$build_id" ] || fail "the packaged program has no build id"
dpkg-deb --extract "$(ls "$work"/package/corvane-dbgsym_*.ddeb)" "$work/dbgsym"
symbols="$work/dbgsym/usr/lib/debug/.build-id/${build_id:0:2}/${build_id:2}.debug"
[ -f "$symbols" ] || fail "the debug symbols package lacks the program's symbols"
readelf --section-headers --wide "$symbols" 2>/dev/null | grep -q '\.symtab' || fail "the program's symbols file holds no symbols"

# Debian's own checks of the package: no errors (warnings are shown).
lint=0
lintian --fail-on error --tag-display-limit 0 "$deb" >"$work/lintian.log" 2>&1 || lint=$?
grep -v 'running with root privileges' "$work/lintian.log" || true
[ "$lint" -eq 0 ] || fail "lintian found errors in the package"

# The installed program, started from the staging folder, serves its page and
# its icon; its engine loads under Node.js from where it was installed.
node -e "require('$root/lib/corvane/pdf/node_modules/@myriaddreamin/typst-ts-node-compiler')"
mkdir -p "$work/iso"
CORVANE_ISOLATED_DIR="$work/iso" HOME="$work" "$root/bin/corvane" --serve >"$work/serve.log" 2>&1 &
server=$!
url=""
for _ in $(seq 100); do
  url="$(grep -o 'http://127\.0\.0\.1:[0-9]*/?token=[0-9A-Za-z_-]*' "$work/serve.log" || true)"
  [ -n "$url" ] && break
  kill -0 "$server" 2>/dev/null || fail "the installed program stopped: $(cat "$work/serve.log")"
  sleep 0.1
done
[ -n "$url" ] || fail "the installed program printed no address: $(cat "$work/serve.log")"
python3 - "$url" <<'PY'
import sys, urllib.request
url = sys.argv[1]
page = urllib.request.urlopen(url, timeout=10)
assert page.status == 200 and b'<div id="root">' in page.read(), "no page"
token = url.split("token=", 1)[1]
req = urllib.request.Request(url.split("/?", 1)[0] + "/favicon.ico", headers={"X-Corvane-Token": token})
icon = urllib.request.urlopen(req, timeout=10)
assert icon.status == 200 and icon.headers["Content-Type"] == "image/x-icon", "no icon"
PY
echo "check-install: the install, the desktop entry, the MIME description and the package are in order"
