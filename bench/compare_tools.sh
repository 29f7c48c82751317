#!/usr/bin/env bash
# Whole commands on the same data: sumorasum against rhash and coreutils, on one 1 GiB file
# and on a tree of 20,000 files of 4 KiB in 100 folders. Each command runs three times after
# the data is in the page cache; the best wall time is printed.
# Usage: bash bench/compare_tools.sh [BUILD_DIR]      (data under $SUMORA_BENCH_DIR or /tmp)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh rhash
build=$(realpath -m "${1:-build}")
[ -x "$build/cli/sumorasum" ] || scripts/build.sh "$build" -DCMAKE_BUILD_TYPE=Release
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
  echo "$best"
}

row() { # label, files, command...
  local label=$1 files=$2 ms
  shift 2
  ms=$(best_ms "$@")
  if [ "$files" -gt 1 ]; then
    printf '%-34s %-12s %8d ms %10d files/s\n' "$label" "$(basename "$1")" "$ms" $((files * 1000 / (ms > 0 ? ms : 1)))
  else
    printf '%-34s %-12s %8d ms %10d MiB/s\n' "$label" "$(basename "$1")" "$ms" $((1024 * 1000 / (ms > 0 ? ms : 1)))
  fi
}

eight_ours=CRC32,MD4,MD5,SHA1,SHA256,SHA512,RipeMD160,ED2K
eight_rhash=(--crc32 --md4 --md5 --sha1 --sha256 --sha512 --ripemd160 --ed2k)
large=$data/large.bin
tree=$data/tree
echo "$(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)"
row "1 GiB, CRC32" 1 "$sumorasum" -a CRC32 "$large"
row "1 GiB, CRC32" 1 rhash --crc32 "$large"
row "1 GiB, MD5" 1 "$sumorasum" -a MD5 "$large"
row "1 GiB, MD5" 1 rhash --md5 "$large"
row "1 GiB, MD5" 1 md5sum "$large"
row "1 GiB, SHA1" 1 "$sumorasum" -a SHA1 "$large"
row "1 GiB, SHA1" 1 rhash --sha1 "$large"
row "1 GiB, SHA1" 1 sha1sum "$large"
row "1 GiB, SHA256" 1 "$sumorasum" -a SHA256 "$large"
row "1 GiB, SHA256" 1 rhash --sha256 "$large"
row "1 GiB, SHA256" 1 sha256sum "$large"
row "1 GiB, the eight types rhash has" 1 "$sumorasum" -a "$eight_ours" "$large"
row "1 GiB, the eight types rhash has" 1 rhash "${eight_rhash[@]}" "$large"
row "20,000 x 4 KiB, CRC32" 20000 "$sumorasum" -a CRC32 "$tree"
row "20,000 x 4 KiB, CRC32" 20000 rhash -r --crc32 "$tree"
row "20,000 x 4 KiB, MD5" 20000 "$sumorasum" -a MD5 "$tree"
row "20,000 x 4 KiB, MD5" 20000 rhash -r --md5 "$tree"
row "20,000 x 4 KiB, the eight types" 20000 "$sumorasum" -a "$eight_ours" "$tree"
row "20,000 x 4 KiB, the eight types" 20000 rhash -r "${eight_rhash[@]}" "$tree"
