#!/usr/bin/env bash
# Installs what is missing, builds everything with warnings as errors and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/bootstrap.sh
cmake --preset ci >/dev/null
cmake --build --preset ci
ctest --preset ci </dev/null
# The long kill test, within a bound: each row gets TW_KILL_SECONDS of kills.
TW_KILL_SECONDS="${TW_KILL_SECONDS:-15}" ctest --preset ci-long </dev/null
