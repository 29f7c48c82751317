#!/usr/bin/env bash
# Configures and builds into a folder: build.sh DIR [CMAKE ARGS...]
set -euo pipefail
dir=${1:?build folder}; shift
cmake -S "$(dirname "$0")/.." -B "$dir" -G Ninja "$@" >/dev/null
cmake --build "$dir" --parallel "$(nproc)"
