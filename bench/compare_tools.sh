#!/usr/bin/env bash
# Whole commands on the same data: sumorasum against rhash and coreutils, on one 1 GiB file
# and on a tree of 20,000 files of 4 KiB in 100 folders. Each command runs three times after
# the data is in the page cache; the best wall time is printed, and for the other tools the
# ratio of their time to sumorasum's (above 1: sumorasum is faster).
# Usage: bash bench/compare_tools.sh [BUILD_DIR]      (data under $SUMORA_BENCH_DIR or /tmp)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh rhash coreutils
build=$(realpath -m "${1:-build}")
[ -x "$build/cli/sumorasum" ] || scripts/build.sh "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
sumorasum=$build/cli/sumorasum

data=$(mktemp -d "${SUMORA_BENCH_DIR:-/tmp}/sumora-compare-XXXXXX")
trap 'rm -rf "$data"' EXIT
head -c 1073741824 /dev/urandom >"$data/large.bin"
for d in $(seq 0 99); do
  mkdir -p "$data/tree/d$d"
  head -c $((200 * 4096)) /dev/urandom | split -b 4096 -a 3 -d - "$data/tree/d$d/f"
done
cat "$data/large.bin" >/dev/null
find "$data/tree" -type f -exec cat {} + >/dev/null

# The same file must give the same digest, or the timings compare nothing.
ours=$("$sumorasum" -a MD5 "$data/large.bin" | sed 's/.* = //')
theirs=$(md5sum "$data/large.bin" | cut -d' ' -f1)
[ "$ours" = "$theirs" ] || { echo "MD5 differs: $ours $theirs" >&2; exit 1; }

best_ms() {
  local best=
  for _ in 1 2 3; do
    local start end ms
    start=$(date +%s%N)
    "$@" >/dev/null
    end=$(date +%s%N)
    ms=$(((end - start) / 1000000))
    if [ -z "$best" ] || [ "$ms" -lt "$best" ]; then best=$ms; fi
  done
  echo "$((best > 0 ? best : 1))"
}

ours_ms=0
row() { # label, files, command... (the first row of a group is sumorasum's)
  local label=$1 files=$2 ms rate ratio=""
  shift 2
  ms=$(best_ms "$@")
  if [ "$(basename "$1")" = sumorasum ]; then
    ours_ms=$ms
  else
    ratio=$(awk -v o="$ours_ms" -v t="$ms" 'BEGIN { printf "ratio %.2f", t / o }')
  fi
  if [ "$files" -gt 1 ]; then
    rate="$((files * 1000 / ms)) files/s"
  else
    rate="$((1024 * 1000 / ms)) MiB/s"
  fi
  printf '%-34s %-10s %8d ms %14s  %s\n' "$label" "$(basename "$1")" "$ms" "$rate" "$ratio"
}

eight_ours=CRC32,MD4,MD5,SHA1,SHA256,SHA512,RipeMD160,ED2K
eight_rhash=(--crc32 --md4 --md5 --sha1 --sha256 --sha512 --ripemd160 --ed2k)
large=$data/large.bin
tree=$data/tree
echo "$(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)"
for entry in CRC32:--crc32: MD4:--md4: MD5:--md5:md5sum SHA1:--sha1:sha1sum \
            SHA256:--sha256:sha256sum SHA512:--sha512:sha512sum RipeMD160:--ripemd160: ED2K:--ed2k:; do
  IFS=: read -r type flag coreutil <<<"$entry"
  row "1 GiB, $type" 1 "$sumorasum" -a "$type" "$large"
  row "1 GiB, $type" 1 rhash "$flag" "$large"
  [ -n "$coreutil" ] && row "1 GiB, $type" 1 "$coreutil" "$large"
done
row "1 GiB, the eight types rhash has" 1 "$sumorasum" -a "$eight_ours" "$large"
row "1 GiB, the eight types rhash has" 1 rhash "${eight_rhash[@]}" "$large"
row "1 GiB, all ten (MD2 bounds it)" 1 "$sumorasum" -a all "$large"
row "20,000 x 4 KiB, CRC32" 20000 "$sumorasum" -a CRC32 "$tree"
row "20,000 x 4 KiB, CRC32" 20000 rhash -r --crc32 "$tree"
row "20,000 x 4 KiB, MD5" 20000 "$sumorasum" -a MD5 "$tree"
row "20,000 x 4 KiB, MD5" 20000 rhash -r --md5 "$tree"
row "20,000 x 4 KiB, the eight types" 20000 "$sumorasum" -a "$eight_ours" "$tree"
row "20,000 x 4 KiB, the eight types" 20000 rhash -r "${eight_rhash[@]}" "$tree"
