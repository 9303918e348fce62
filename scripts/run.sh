#!/usr/bin/env bash
# Installs what is missing, builds everything and starts the desktop program.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/bootstrap.sh
cmake --preset default >/dev/null
cmake --build --preset default
if [ -x build/gui/tarnwheel ]; then
  exec build/gui/tarnwheel "$@"
else
  exec build/cli/tarnwheel-cli --help
fi
