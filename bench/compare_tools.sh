#!/usr/bin/env bash
# Whole commands on the same data: sumorasum against rhash, coreutils, b3sum, b2sum, xxhsum,
# openssl dgst, cat and itself with MD2 alone, on a 512 MiB file, a 64 MiB file, a folder of 16 files of 8 MiB and a tree of 20,000
# files of 4 KiB in 100 folders, all in the page cache. Each row runs our command and the
# other one in turn, RUNS times each (default 5), and prints the median wall times and the
# median of the per-pair ratios: the other command's time / ours (above 1: we are faster).
# Usage: bash bench/compare_tools.sh [BUILD_DIR]      (data under $SUMORA_BENCH_DIR or /tmp)
# ROWS=REGEX runs only the rows whose first column matches (ROWS='20,000' for the trees).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh rhash coreutils b3sum xxhash openssl
build=$(realpath -m "${1:-build}")
[ -x "$build/cli/sumorasum" ] || scripts/build.sh "$build" -DCMAKE_BUILD_TYPE=Release
sumorasum=$build/cli/sumorasum
runs=${RUNS:-5}

data=$(mktemp -d "${SUMORA_BENCH_DIR:-/tmp}/sumora-compare-XXXXXX")
trap 'rm -rf "$data"' EXIT
head -c 536870912 /dev/urandom >"$data/large.bin"
head -c 67108864 "$data/large.bin" >"$data/64m.bin"
mkdir "$data/folder"
for i in $(seq 0 15); do head -c 8388608 /dev/urandom >"$data/folder/f$i.bin"; done
for d in $(seq 0 99); do
  mkdir -p "$data/tree/d$d"
  head -c $((200 * 4096)) /dev/urandom | split -b 4096 -a 3 -d - "$data/tree/d$d/f"
done
cat "$data/large.bin" "$data/64m.bin" "$data"/folder/* >/dev/null
find "$data/tree" -type f -exec cat {} + >/dev/null

# The same file must give the same digest, or the timings compare nothing.
same() { # type, then the other command, whose output's first or last word is the digest
  local type=$1 ours theirs
  shift
  ours=$("$sumorasum" -a "$type" "$data/64m.bin" | sed 's/.* = //')
  theirs=$("$@" "$data/64m.bin" | awk '{ print ($NF ~ /^[0-9a-fA-F]+$/) ? $NF : $1 }')
  [ "${ours,,}" = "${theirs,,}" ] || { echo "$type differs: $ours $theirs" >&2; exit 1; }
}
same MD5 md5sum
same BLAKE3 b3sum
same XXH3 xxhsum -H3
same XXH128 xxhsum -H2
same BLAKE2b b2sum
same SHA3-256 openssl dgst -sha3-256 -r
same CRC32C rhash --crc32c
same SHA384 sha384sum

ms() { # wall milliseconds of one run of the command
  local start end
  start=$(date +%s%N)
  "$@" >/dev/null
  end=$(date +%s%N)
  echo $(((end - start) / 1000000))
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

row() { # what, against, then our command, "--", the other command
  local what=$1 against=$2 ours=() other=() a b ta=() tb=() ratios=()
  [[ -z "${ROWS:-}" || "$what" =~ $ROWS ]] || return 0
  shift 2
  while [ "$1" != -- ]; do ours+=("$1"); shift; done
  shift
  other=("$@")
  "${ours[@]}" >/dev/null; "${other[@]}" >/dev/null # warm-up
  for _ in $(seq "$runs"); do
    a=$(ms "${ours[@]}"); b=$(ms "${other[@]}")
    ta+=("$a"); tb+=("$b")
    ratios+=("$(awk -v a="$a" -v b="$b" 'BEGIN { printf "%.4f", b / (a > 0 ? a : 1) }')")
  done
  printf '| %s | %s | %s | %s | %.2f |\n' "$what" "$against" \
    "$(printf '%s\n' "${ta[@]}" | median)" "$(printf '%s\n' "${tb[@]}" | median)" \
    "$(printf '%s\n' "${ratios[@]}" | median)"
}

ten=CRC32,MD2,MD4,MD5,SHA1,SHA256,SHA512,RipeMD128,RipeMD160,ED2K
eight=CRC32,MD4,MD5,SHA1,SHA256,SHA512,RipeMD160,ED2K
eight_rhash=(--crc32 --md4 --md5 --sha1 --sha256 --sha512 --ripemd160 --ed2k)
large=$data/large.bin
echo "$(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg), median of $runs paired runs"
echo "| what | against | ours ms | theirs ms | ratio |"
echo "|---|---|---|---|---|"
row CRC32 "rhash --crc32" "$sumorasum" -a CRC32 "$large" -- rhash --crc32 "$large"
row MD4 "rhash --md4" "$sumorasum" -a MD4 "$large" -- rhash --md4 "$large"
row MD5 md5sum "$sumorasum" -a MD5 "$large" -- md5sum "$large"
row SHA1 sha1sum "$sumorasum" -a SHA1 "$large" -- sha1sum "$large"
row SHA256 sha256sum "$sumorasum" -a SHA256 "$large" -- sha256sum "$large"
row SHA512 sha512sum "$sumorasum" -a SHA512 "$large" -- sha512sum "$large"
row RipeMD160 "rhash --ripemd160" "$sumorasum" -a RipeMD160 "$large" -- rhash --ripemd160 "$large"
row ED2K "rhash --ed2k" "$sumorasum" -a ED2K "$large" -- rhash --ed2k "$large"
row "$eight" "rhash with the same 8" "$sumorasum" -a "$eight" "$large" -- rhash "${eight_rhash[@]}" "$large"
row CRC32,MD5,SHA1 "rhash with the same 3" "$sumorasum" -a CRC32,MD5,SHA1 "$large" \
  -- rhash --crc32 --md5 --sha1 "$large"
row "all ten (64 MiB)" "sumorasum -a MD2 on the same file" \
  "$sumorasum" -a "$ten" "$data/64m.bin" -- "$sumorasum" -a MD2 "$data/64m.bin"
row "all ten, folder of 16 files of 8 MiB" "sumorasum -a MD2 on the same folder" \
  "$sumorasum" -a "$ten" "$data/folder" -- "$sumorasum" -a MD2 "$data/folder"
# MD2 alone now also hashes two files at once; against one file at a time, the row shows
# what two cores make of a selection that MD2 bounds.
row "all ten, folder of 16 files of 8 MiB" "sumorasum --threads 1 -a MD2 on the same folder" \
  "$sumorasum" -a "$ten" "$data/folder" -- "$sumorasum" --threads 1 -a MD2 "$data/folder"
# The newer types against each other tool that computes them; the fastest counts. CRC32,
# XXH3, CRC32C and CRC64 outrun the page cache: against cat, which only reads.
row SHA224 sha224sum "$sumorasum" -a SHA224 "$large" -- sha224sum "$large"
row SHA224 "openssl dgst -sha224" "$sumorasum" -a SHA224 "$large" -- openssl dgst -sha224 "$large"
row SHA384 sha384sum "$sumorasum" -a SHA384 "$large" -- sha384sum "$large"
row SHA384 "openssl dgst -sha384" "$sumorasum" -a SHA384 "$large" -- openssl dgst -sha384 "$large"
for bits in 224 256 384 512; do
  row "SHA3-$bits" "openssl dgst -sha3-$bits" \
    "$sumorasum" -a "SHA3-$bits" "$large" -- openssl dgst "-sha3-$bits" "$large"
  row "SHA3-$bits" "rhash --sha3-$bits" \
    "$sumorasum" -a "SHA3-$bits" "$large" -- rhash "--sha3-$bits" "$large"
done
row BLAKE2b b2sum "$sumorasum" -a BLAKE2b "$large" -- b2sum "$large"
row BLAKE2b "openssl dgst -blake2b512" \
  "$sumorasum" -a BLAKE2b "$large" -- openssl dgst -blake2b512 "$large"
row BLAKE2b "rhash --blake2b" "$sumorasum" -a BLAKE2b "$large" -- rhash --blake2b "$large"
row BLAKE2s "openssl dgst -blake2s256" \
  "$sumorasum" -a BLAKE2s "$large" -- openssl dgst -blake2s256 "$large"
row BLAKE2s "rhash --blake2s" "$sumorasum" -a BLAKE2s "$large" -- rhash --blake2s "$large"
row BLAKE3 "b3sum --no-mmap" "$sumorasum" -a BLAKE3 "$large" -- b3sum --no-mmap "$large"
row BLAKE3 b3sum "$sumorasum" -a BLAKE3 "$large" -- b3sum "$large"
row XXH3 "xxhsum -H3" "$sumorasum" -a XXH3 "$large" -- xxhsum -H3 "$large"
row XXH128 "xxhsum -H2" "$sumorasum" -a XXH128 "$large" -- xxhsum -H2 "$large"
row CRC32C "rhash --crc32c" "$sumorasum" -a CRC32C "$large" -- rhash --crc32c "$large"
for type in CRC32 XXH3 XXH128 CRC32C CRC64; do
  row "$type" "cat FILE > /dev/null" "$sumorasum" -a "$type" "$large" -- cat "$large"
done
row "20,000 files of 4 KiB, the 8 types" "rhash -r with the same 8" \
  "$sumorasum" -a "$eight" "$data/tree" -- rhash -r "${eight_rhash[@]}" "$data/tree"
row "20,000 files of 4 KiB, CRC32" "rhash -r --crc32" \
  "$sumorasum" -a CRC32 "$data/tree" -- rhash -r --crc32 "$data/tree"
