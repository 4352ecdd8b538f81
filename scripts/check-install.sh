#!/usr/bin/env bash
# Installs a built tree into a staging folder and checks what lands there:
# the files, the desktop entry, the MIME description, the program's hardening
# and that it names no folder of the machine that built it, the Debian
# packages (the program's declared dependencies, its stripped program and
# symbols apart, the md5sums of both, lintian without errors or warnings on
# both) and the installed program serving its page.
# Reuses the build folder as it is (nothing is compiled); it must have been
# configured with CORVANE_PACKAGE_MAINTAINER, as no package is made without.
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
  share/icons/hicolor/scalable/mimetypes/application-x-corvane-project.svg \
  share/icons/hicolor/scalable/mimetypes/application-x-corvane-workspace.svg \
  share/doc/corvane/copyright share/doc/corvane/changelog.gz share/lintian/overrides/corvane; do
  [ -f "$root/$f" ] || fail "missing $f"
done
[ -x "$root/lib/corvane/corvane" ] || fail "the program is not executable"
[ -d "$root/lib/corvane/pdf/node_modules/@myriaddreamin/typst-ts-node-compiler" ] || fail "missing the typesetting engine"
[ "$(readlink "$root/bin/corvane")" = "../lib/corvane/corvane" ] || fail "bin/corvane does not link to the program"

# Built as Debian builds: a position-independent program whose relocations
# are read-only once every symbol is bound at start, with the stack protector
# and the checked functions of glibc, and without the compilers' notes; and
# no path of this machine in it (the sources' or the build's).
hardened() {
  local program="$1" dynamic imports
  dynamic="$(readelf --dynamic --wide "$program")"
  grep -q 'Type: *DYN' <<<"$(readelf --file-header "$program")" || fail "$program is not position-independent"
  grep -q 'FLAGS_1.*PIE' <<<"$dynamic" || fail "$program is not a position-independent executable"
  grep -q 'FLAGS_1.*NOW' <<<"$dynamic" || fail "$program does not bind its symbols at start (-z now)"
  grep -q GNU_RELRO <<<"$(readelf --program-headers --wide "$program")" ||
    fail "$program has no read-only relocations (-z relro)"
  imports="$(nm --dynamic --undefined-only "$program")"
  grep -q ' __stack_chk_fail@' <<<"$imports" || fail "$program has no stack protector"
  grep -q ' __[a-z]*_chk@' <<<"$imports" || fail "$program uses none of glibc's checked functions"
  grep -q '\.comment' <<<"$(readelf --section-headers --wide "$program")" &&
    fail "$program keeps the compilers' notes (.comment)"
  for path in "$PWD" "$BUILD_DIR"; do
    grep -qaF "$path" "$program" && fail "$program names $path, a folder of the machine that built it"
  done
  # It exports only what the libraries it links share with it (a library's
  # template instances, its type data), none of its own functions: not main,
  # nothing of Corvane's, which a debugger would find without the symbols.
  exported="$(nm --dynamic --defined-only --demangle "$program")"
  grep -qE ' (main|corvane::.*)$' <<<"$exported" && fail "$program exports its own functions (--export-dynamic?)"
  return 0
}
# A symbols file: its debug sections compressed and, read uncompressed, no
# folder of the machine that built it.
symbols_file() {
  local file="$1" sections plain="$work/plain.debug"
  sections="$(readelf --section-headers --wide "$file" 2>/dev/null)"
  grep -q '\.debug_info' <<<"$sections" || return 0
  grep -E '\.debug_info ' <<<"$sections" | grep -qE ' [A-Z]*C[A-Z]* +[0-9]+ +[0-9]+ +[0-9]+$' ||
    fail "$file keeps its debug information uncompressed"
  objcopy --decompress-debug-sections "$file" "$plain"
  for path in "$PWD" "$BUILD_DIR"; do
    grep -qaF "$path" "$plain" && fail "$file names $path, a folder of the machine that built it"
  done
  rm -f "$plain"
}
hardened "$root/lib/corvane/corvane"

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
for type in project workspace; do
  grep -qx "application/x-corvane-$type:application-x-corvane-$type" "$work/mime/icons" ||
    fail "the $type file type names no icon of its own"
  [ -f "$root/share/icons/hicolor/scalable/mimetypes/application-x-corvane-$type.svg" ] ||
    fail "the $type file type's icon is not installed"
  xmllint --noout "$root/share/icons/hicolor/scalable/mimetypes/application-x-corvane-$type.svg"
done
grep -q 'application/x-corvane-project:\*\.cvz$' "$work/mime/globs2" || fail "*.cvz is not in the MIME globs"
grep -q 'application/x-corvane-workspace:\*\.cvzdb$' "$work/mime/globs2" || fail "*.cvzdb is not in the MIME globs"

# No package names a maintainer nobody can reach: without one CPack refuses,
# and so does the configuration when the setting is given empty.
maintainer_refusal='No package is made without its maintainer: configure the build with -DCORVANE_PACKAGE_MAINTAINER="Name <address>"'
(cd "$work" && cpack --config "$BUILD_DIR/CPackConfig.cmake" -B "$work/refused" -D CPACK_CORVANE_MAINTAINER= \
  >"$work/refused.log" 2>&1) && fail "cpack made a package without a maintainer"
grep -qF "$maintainer_refusal" <(tr -s ' \n' ' ' <"$work/refused.log") ||
  fail "cpack refused without saying why: $(cat "$work/refused.log")"
cmake -S . -B "$work/configure" -G Ninja -DCORVANE_PACKAGE_MAINTAINER= >"$work/configure.log" 2>&1 &&
  fail "an empty CORVANE_PACKAGE_MAINTAINER was taken"
grep -qF 'CORVANE_PACKAGE_MAINTAINER is empty.' "$work/configure.log" ||
  fail "an empty CORVANE_PACKAGE_MAINTAINER was refused without saying why: $(cat "$work/configure.log")"
maintainer="$(sed -n 's/^CORVANE_PACKAGE_MAINTAINER:[A-Z]*=//p' "$BUILD_DIR/CMakeCache.txt")"
[ -n "$maintainer" ] || fail "the build names no package maintainer: configure it with -DCORVANE_PACKAGE_MAINTAINER=\"Name <address>\""

# The package from the same rules, as it ships, with the libraries the
# program links and Node.js among its dependencies.
(cd "$work" && cpack --config "$BUILD_DIR/CPackConfig.cmake" -B "$work/package" >"$work/cpack.log" 2>&1) ||
  fail "cpack: $(cat "$work/cpack.log")"
deb="$(ls "$work"/package/corvane_*.deb)"
[ "$(dpkg-deb --field "$deb" Maintainer)" = "$maintainer" ] || fail "the package does not name its maintainer, $maintainer"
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
ddeb="$(ls "$work"/package/corvane-dbgsym_*.ddeb)"
dpkg-deb --extract "$ddeb" "$work/dbgsym"
symbols="$work/dbgsym/usr/lib/debug/.build-id/${build_id:0:2}/${build_id:2}.debug"
[ -f "$symbols" ] || fail "the debug symbols package lacks the program's symbols"
readelf --section-headers --wide "$symbols" 2>/dev/null | grep -q '\.symtab' || fail "the program's symbols file holds no symbols"
symbols_file "$symbols"
hardened "$program"

# Each package's md5sums name its installed files, every one of them, so
# that dpkg --verify checks them all.
for pkg in "$deb" "$ddeb"; do
  tree="$work/unpacked"
  [ "$pkg" = "$ddeb" ] && tree="$work/dbgsym"
  dpkg-deb --info "$pkg" md5sums >"$work/md5sums"
  grep -v '^[0-9a-f]\{32\}  usr/' "$work/md5sums" && fail "$(basename "$pkg") lists other paths than its own (above)"
  (cd "$tree" && md5sum --check --quiet --strict "$work/md5sums") || fail "$(basename "$pkg"): its files do not match its md5sums"
  listed="$(cut -c35- "$work/md5sums" | sort)"
  shipped="$(cd "$tree" && find usr -type f | sort)"
  [ "$listed" = "$shipped" ] || fail "$(basename "$pkg"): its md5sums do not list every file: $(diff <(echo "$listed") <(echo "$shipped"))"
done

# Debian's own checks of both packages: no errors and no warnings, save the
# one of a build without debug information (Release) about its symbols file;
# none of the hardening tags, informational as they are, on the program.
lintian --fail-on none --info --tag-display-limit 0 "$deb" "$ddeb" >"$work/lintian.log" 2>&1 ||
  fail "lintian could not check the packages: $(cat "$work/lintian.log")"
grep -v 'running with root privileges' "$work/lintian.log" >"$work/lintian.tags" || true
grep '^[EW]: \|\[usr/lib/corvane/corvane\]' "$work/lintian.tags" || true
allowed='^$'
if [ "$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$BUILD_DIR/CMakeCache.txt")" = Release ]; then
  allowed='^W: corvane-dbgsym: debug-file-with-no-debug-symbols '
fi
grep '^[EW]: ' "$work/lintian.tags" | grep -qv "$allowed" && fail "lintian found errors or warnings in the packages"
grep -E '(hardening-|binary-has-unneeded-section).*\[usr/lib/corvane/corvane\]' "$work/lintian.tags" &&
  fail "lintian finds the program not hardened as Debian builds"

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
echo "check-install: the install, the desktop entry, the MIME description and the packages are in order"
