#!/usr/bin/env bash
# The verification window, headless, on a list of LINES MD5 lines (default 1,000,000) naming
# files that do not exist, in a writable folder (so the search for new files runs too): its
# peak memory (VmHWM) and processor time once its processor time has stood still for 3 s, and
# the same for a list of ten lines. (peak - peak of ten lines) / LINES is what an entry costs;
# goal: at most 300 bytes.
# Usage: bash bench/verify_window.sh [BUILD_DIR]      (data under $SUMORA_BENCH_DIR or /tmp)
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath -m "${1:-build}")
[ -x "$build/ui/sumora" ] || scripts/build.sh "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
lines=${LINES:-1000000}

data=$(mktemp -d "${SUMORA_BENCH_DIR:-/tmp}/sumora-verify-XXXXXX")
pid=
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$data"' EXIT
awk -v n="$lines" 'BEGIN { for (i = 0; i < n; i++)
  printf "%032d  dir%03d/file_%07d.dat\n", i * 7919, i % 1000, i }' >"$data/list.md5"
head -10 "$data/list.md5" >"$data/ten.md5"
export QT_QPA_PLATFORM=offscreen HOME=$data/home XDG_CONFIG_HOME=$data/home
export XDG_RUNTIME_DIR=$data/runtime
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

measure() { # list; prints "peak_KiB cpu_s wall_s"
  local start last=-1 still=0 t
  start=$(date +%s.%N)
  "$build/ui/sumora" --new-window --verify "$1" >/dev/null 2>&1 &
  pid=$!
  while sleep 0.5; do
    t=$(awk '{ print $14 + $15 }' "/proc/$pid/stat")
    if [ "$t" = "$last" ]; then still=$((still + 1)); else still=0; fi
    last=$t
    [ $still -ge 6 ] && break
  done
  local peak
  peak=$(awk '/VmHWM/ { print $2 }' "/proc/$pid/status")
  kill "$pid"
  wait "$pid" 2>/dev/null || true
  pid=
  echo "$peak $(echo "$last / 100" | bc -l) $(echo "$(date +%s.%N) - $start - 3" | bc -l)"
}

read -r base _ _ < <(measure "$data/ten.md5")
read -r peak cpu wall < <(measure "$data/list.md5")
printf 'ten lines: peak %d KiB\n' "$base"
printf '%d lines: peak %d KiB, %.1f s processor time, idle after %.1f s\n' "$lines" "$peak" "$cpu" "$wall"
printf 'per entry: %.0f bytes (goal: at most 300)\n' "$(echo "($peak - $base) * 1024 / $lines" | bc -l)"
