#!/usr/bin/env bash
# Installs what the benchmarks compare against: openpyxl for the system
# python3 (bench_workbook_read times it reading the same workbook). Not part
# of the build or the tests.
set -euo pipefail
if /usr/bin/python3 -c 'import openpyxl' 2>/dev/null; then
  echo "openpyxl is installed"
  exit 0
fi
if command -v apt-get >/dev/null; then
  apt-get install -y python3-openpyxl
else
  /usr/bin/python3 -m pip install --user openpyxl
fi
