#!/usr/bin/env bash
# Installs what is missing, builds, and runs the program with any arguments given.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/build.sh build -DCMAKE_BUILD_TYPE=RelWithDebInfo
if [ -x build/ui/sumora ]; then
  exec build/ui/sumora "$@"
fi
exec build/cli/sumorasum "${@:---help}"
