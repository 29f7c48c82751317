#!/usr/bin/env bash
# The window against sumorasum, whole processes, headless (QT_QPA_PLATFORM=offscreen). The
# window is started with SUMORA_BENCH_EXIT=1: once its job has gone idle after hashing the
# files given on its command line, it prints on standard error
#     sumora-bench files=N shown_ms=T work_ms=W max_stall_ms=S
# (T: from the start of main() to the last file shown; W: from the first path added to it;
# S: the longest time its event loop did not run a 10 ms timer while busy) and closes itself
# the normal way, settings included (ui/main.cpp).
#
#   1. FILES files of 1 KiB in one folder (default 50,000), CRC32 only: the window's whole run
#      against sumorasum's; goal: window <= 1.5 x sumorasum + 1 s, and a stall below 100 ms.
#   2. SIGTERM one second into a run of the same folder with all ten types: the time until the
#      process has ended, and whether Settings.ini was written; goal: within 1 s.
#   3. One 1 GiB file with TYPES (default MD5,SHA1), the window's work time against the whole
#      sumorasum command; goal: window <= 1.05 x sumorasum.
#   4. MEM_FILES files of 16 bytes (default 200,000) in one folder whose paths are some 60
#      bytes long, all ten types: the window against sumorasum (goal: the last file shown at
#      most 2 s after sumorasum ends, and a stall below 100 ms); then its peak memory (maximum
#      resident set) less that of a run of one file, per file (goal: at most 600 bytes).
# Each timing is the median of three runs, with the data in the page cache.
# Usage: bash bench/window_bench.sh [BUILD_DIR]      (data under $SUMORA_BENCH_DIR or /tmp)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh time
build=$(realpath -m "${1:-build}")
[ -x "$build/ui/sumora" ] && [ -x "$build/cli/sumorasum" ] ||
  scripts/build.sh "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
files=${FILES:-50000}
mem_files=${MEM_FILES:-200000}
failing=${FAILING:-20000}
types=${TYPES:-MD5,SHA1}

data=$(mktemp -d "${SUMORA_BENCH_DIR:-/tmp}/sumora-window-XXXXXX")
trap 'rm -rf "$data"' EXIT
tiny=$data/many-files-of-sixteen-bytes
mkdir -p "$data/small" "$tiny" "$data/one" "$data/program" "$data/fifos"
(cd "$data/fifos" && seq -f 'f%06g' 1 "$failing" | xargs mkfifo)
head -c $((files * 1024)) /dev/urandom | split -b 1024 -a 6 -d - "$data/small/f"
head -c $((mem_files * 16)) /dev/urandom | split -b 16 -a 6 -d - "$tiny/f"
head -c 16 /dev/urandom >"$data/one/f"
head -c 1073741824 /dev/urandom >"$data/large.bin"
cat "$data/large.bin" >/dev/null
find "$data/small" "$tiny" -type f -exec cat {} + >/dev/null

# A program folder of its own: the settings are read from and written beside the program.
cp "$build/ui/sumora" "$build"/ui/*.so "$data/program/" # the program and the modules beside it
settings=$data/program/Settings.ini
window() { # TYPES PATH...: runs the window once; prints its bench line
  local t=$1
  shift
  printf '[General]\r\nHashTypes=%s\r\n' "$t" >"$settings"
  env QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$data/program" SUMORA_BENCH_EXIT=1 \
    "$data/program/sumora" --new-window "$@" 2>&1 >/dev/null | grep '^sumora-bench' || true
}
ms() { # COMMAND...: wall milliseconds of one run
  local start end
  start=$(date +%s%N)
  "$@" >/dev/null
  end=$(date +%s%N)
  echo $(((end - start) / 1000000))
}
median() { printf '%s\n' "$@" | sort -n | sed -n 2p; }
field() { sed -n "s/.*$1=\([0-9]*\).*/\1/p"; }

echo "== $files files of 1 KiB, CRC32"
cli=() win=() stall=()
for _ in 1 2 3; do
  cli+=("$(ms "$build/cli/sumorasum" -a CRC32 "$data/small")")
  start=$(date +%s%N)
  line=$(window CRC32 "$data/small")
  win+=($((($(date +%s%N) - start) / 1000000)))
  echo "   $line"
  [ "$(echo "$line" | field files)" = "$files" ] || { echo "window logged other than $files files" >&2; exit 1; }
  stall+=("$(echo "$line" | field max_stall_ms)")
done
c=$(median "${cli[@]}") w=$(median "${win[@]}") s=$(median "${stall[@]}")
echo "sumorasum ${c} ms, window ${w} ms (goal <= $((c * 3 / 2 + 1000)) ms), longest stall ${s} ms (goal < 100)"

echo "== SIGTERM one second into a run of $files files, all types"
printf '[General]\r\nHashTypes=CRC32,MD2,MD4,MD5,SHA1,SHA256,SHA512,RipeMD128,RipeMD160,ED2K\r\n; written by the bench\r\n' >"$settings"
env QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$data/program" \
  "$data/program/sumora" --new-window "$data/small" >/dev/null 2>&1 &
pid=$!
sleep 1
start=$(date +%s%N)
kill -TERM "$pid"
wait "$pid" || true
end=$(date +%s%N)
written=no
grep -q 'written by the bench' "$settings" || written=yes
echo "ended $(((end - start) / 1000000)) ms after SIGTERM (goal <= 1000), settings written: $written"

echo "== one 1 GiB file, $types"
# The window's start (about half a second for Qt) is left out: work_ms runs from the path
# added to the file shown, against the whole sumorasum command.
cli=() win=()
for _ in 1 2 3; do
  cli+=("$(ms "$build/cli/sumorasum" -a "$types" "$data/large.bin")")
  line=$(window "$types" "$data/large.bin")
  echo "   $line"
  win+=("$(echo "$line" | field work_ms)")
done
c=$(median "${cli[@]}") w=$(median "${win[@]}")
echo "sumorasum ${c} ms, window ${w} ms, ratio $(awk "BEGIN{printf \"%.3f\", $w/$c}") (goal <= 1.05)"

all=CRC32,MD2,MD4,MD5,SHA1,SHA256,SHA512,RipeMD128,RipeMD160,ED2K
echo "== $mem_files files of 16 bytes, all types"
cli=() win=() stall=()
for _ in 1 2 3; do
  cli+=("$(ms "$build/cli/sumorasum" -a "$all" "$tiny")")
  line=$(window "$all" "$tiny")
  echo "   $line"
  [ "$(echo "$line" | field files)" = "$mem_files" ] || { echo "window logged other than $mem_files files" >&2; exit 1; }
  win+=("$(echo "$line" | field shown_ms)")
  stall+=("$(echo "$line" | field max_stall_ms)")
done
c=$(median "${cli[@]}") w=$(median "${win[@]}") s=$(median "${stall[@]}")
echo "sumorasum ${c} ms, window ${w} ms to the last file shown (goal <= $((c + 2000)) ms)," \
  "longest stall ${s} ms (goal < 100)"

echo "== peak memory, $mem_files files of 16 bytes, all types"
rss() { # PATH: maximum resident set of one window run, KiB
  printf '[General]\r\nHashTypes=CRC32,MD2,MD4,MD5,SHA1,SHA256,SHA512,RipeMD128,RipeMD160,ED2K\r\n' >"$settings"
  env QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$data/program" SUMORA_BENCH_EXIT=1 \
    /usr/bin/time -f 'rss=%M' "$data/program/sumora" --new-window "$1" 2>&1 >/dev/null | field rss
}
base=$(rss "$data/one") full=$(rss "$tiny")
echo "one file ${base} KiB, $mem_files files ${full} KiB:" \
  "$(((full - base) * 1024 / (mem_files - 1))) bytes per logged file (goal <= 600)"

echo "== $failing FIFOs in a folder: every file fails"
cli=() win=() stall=()
for _ in 1 2 3; do
  cli+=("$(ms sh -c "'$build/cli/sumorasum' -a CRC32 '$data/fifos' 2>/dev/null; true")")
  line=$(window CRC32 "$data/fifos")
  echo "   $line"
  [ "$(echo "$line" | field files)" = "$failing" ] || { echo "window logged other than $failing files" >&2; exit 1; }
  win+=("$(echo "$line" | field shown_ms)")
  stall+=("$(echo "$line" | field max_stall_ms)")
done
c=$(median "${cli[@]}") w=$(median "${win[@]}") s=$(median "${stall[@]}")
echo "sumorasum ${c} ms, window ${w} ms to the last file shown, longest stall ${s} ms (goal < 100)"
