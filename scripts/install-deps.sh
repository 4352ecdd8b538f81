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
    python3-openpyxl xvfb xauth chromium imagemagick xdotool zip gnome-keyring dbus-daemon dbus-bin
    desktop-file-utils libxml2-utils shared-mime-info lintian x11-utils lld clang
  )
fi
# npm may come bundled with a Node.js from elsewhere; add Debian's only when
# absent. The PDF reports run Debian's nodejs at run time.
command -v npm >/dev/null 2>&1 || DEB_PACKAGES+=(npm)

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

missing=()
for p in "${DEB_PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
if [ "${#missing[@]}" -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The front end's build tools and test tools come from one lock file.
if [ ! -d frontend/node_modules ] || [ frontend/package-lock.json -nt frontend/node_modules/.package-lock.json ]; then
  (cd frontend && npm ci --no-audit --no-fund)
fi
# The typesetting engine the PDF reports run, pinned by pdf/package-lock.json.
if [ ! -d pdf/node_modules ] || [ pdf/package-lock.json -nt pdf/node_modules/.package-lock.json ]; then
  (cd pdf && npm ci --no-audit --no-fund)
fi
