#!/usr/bin/env bash
# Installs what the benchmarks compare against or need: openpyxl for the
# system python3 (bench_workbook_read times it reading the same workbook) and
# LibreOffice, which saves that workbook as .xls for the .xls preview. Not
# part of the build or the tests.
set -euo pipefail
if /usr/bin/python3 -c 'import openpyxl' 2>/dev/null; then
  echo "openpyxl is installed"
elif command -v apt-get >/dev/null; then
  apt-get install -y python3-openpyxl
else
  /usr/bin/python3 -m pip install --user openpyxl
fi
if command -v soffice >/dev/null; then
  echo "LibreOffice is installed"
elif command -v apt-get >/dev/null; then
  apt-get install -y --no-install-recommends libreoffice-calc-nogui
else
  echo "LibreOffice (soffice) is needed for the .xls case of bench_workbook_read" >&2
fi
