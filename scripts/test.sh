#!/usr/bin/env bash
# Installs what is missing, builds everything with warnings as errors, runs every test, and
# checks the install and the Debian package made from the build.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/bootstrap.sh
cmake --preset ci >/dev/null
cmake --build --preset ci
ctest --preset ci </dev/null
scripts/install_check.sh build-ci
