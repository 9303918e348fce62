#!/usr/bin/env bash
# Installs what is missing, checks the format, builds everything with warnings
# as errors and runs every test, checks the install and the Debian package made
# from the build, then builds again with AddressSanitizer and UBSan and runs
# every test under them.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/bootstrap.sh

cmake --preset ci >/dev/null
cmake --build --preset ci --target format-check
cmake --build --preset ci
ctest --preset ci </dev/null
scripts/install_check.sh build-ci

cmake --preset asan >/dev/null
cmake --build --preset asan
ctest --preset asan </dev/null
