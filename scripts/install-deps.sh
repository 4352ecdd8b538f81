#!/usr/bin/env bash
# Installs the Debian and npm packages that building and running Corvane
# needs; with --tests, also those the tests, the benchmarks and the package
# check need. Safe to rerun.
set -euo pipefail
cd "$(dirname "$0")/.."

DEB_PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config
  libsqlite3-dev nlohmann-json3-dev libicu-dev libpcre2-dev libargon2-dev
  libzip-dev libzstd-dev libxlsxwriter-dev libpugixml-dev
  libpoppler-cpp-dev libcurl4-openssl-dev libsecret-1-dev
  libspdlog-dev libfmt-dev libwebkit2gtk-4.1-dev libgtk-3-dev libcpp-httplib-dev
  libsodium-dev libqpdf-dev fonts-noto-core nodejs
)
if [ "${1:-}" = "--tests" ]; then
  DEB_PACKAGES+=(
    git clang-format libgtest-dev libgmock-dev libbenchmark-dev poppler-utils
    python3-openpyxl xvfb xauth chromium-headless-shell imagemagick xdotool zip gnome-keyring dbus-daemon dbus-bin
    desktop-file-utils libxml2-utils shared-mime-info lintian x11-utils lld clang
  )
fi
# npm may come bundled with a Node.js from elsewhere; add Debian's only when
# absent. The PDF reports run Debian's nodejs at run time.
command -v npm >/dev/null 2>&1 || DEB_PACKAGES+=(npm)

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

# One query for all of them (unknown ones are left out of its answer).
installed=$'\n'"$(dpkg-query -W -f='${Package} ${Status}\n' "${DEB_PACKAGES[@]}" 2>/dev/null || true)"$'\n'
missing=()
for p in "${DEB_PACKAGES[@]}"; do
  [[ "$installed" == *$'\n'"$p install ok installed"$'\n'* ]] || missing+=("$p")
done
if [ "${#missing[@]}" -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The front end's build and test tools, and the typesetting engine the PDF
# reports run, each from its own lock file; the two installs run side by side.
installs=()
for dir in frontend pdf; do
  if [ ! -d "$dir/node_modules" ] || [ "$dir/package-lock.json" -nt "$dir/node_modules/.package-lock.json" ]; then
    (cd "$dir" && npm ci --no-audit --no-fund) &
    installs+=($!)
  fi
done
for install in "${installs[@]}"; do wait "$install"; done
