#!/usr/bin/env bash
# Installs what is missing, checks the format, builds everything with warnings
# as errors and runs every test, checks the install and the Debian package made
# from the build, then builds again with AddressSanitizer and UBSan and runs
# every test under them.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/bootstrap.sh

# The builds and the tests' files take up to about 5 GiB at once, here and in
# the temporary folder; a fuller disk fails tests in ways that do not say why.
for place in . "${TMPDIR:-/tmp}"; do
  free_kib=$(df -Pk "$place" | awk 'NR == 2 { print $4 }')
  if [ "${free_kib:-0}" -lt $((6 * 1024 * 1024)) ]; then
    echo "warning: only $((free_kib / 1024)) MiB free under $place; building and testing need up to about 5 GiB" >&2
  fi
done

cmake --preset ci >/dev/null
cmake --build --preset ci --target format-check
cmake --build --preset ci
ctest --preset ci </dev/null
# The long kill test, within a bound: each row gets TW_KILL_SECONDS of kills.
TW_KILL_SECONDS="${TW_KILL_SECONDS:-15}" ctest --preset ci-long </dev/null
scripts/install_check.sh build-ci

cmake --preset asan >/dev/null
cmake --build --preset asan
ctest --preset asan </dev/null

# Every parser of outside data under libFuzzer (clang), each for a bounded time.
cmake --preset fuzz -DTW_FUZZ_SECONDS="${TW_FUZZ_SECONDS:-20}" >/dev/null
cmake --build --preset fuzz
ctest --preset fuzz </dev/null
