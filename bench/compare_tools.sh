#!/usr/bin/env bash
# Times sumorasum against rhash and the coreutils digest commands on one 1 GiB file, all in
# one run, best of N, with the file in the page cache. Prints seconds, MB/s and the ratio
# (other tool's time / sumorasum's time: above 1 means sumorasum is faster).
#   bash bench/compare_tools.sh [SIZE_MIB] [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
size_mib=${1:-1024}
runs=${2:-3}
scripts/deps.sh rhash coreutils bc
[ -x build/cli/sumorasum ] || scripts/build.sh build -DCMAKE_BUILD_TYPE=RelWithDebInfo
sum=build/cli/sumorasum

file=$(mktemp /var/tmp/sumora-bench-XXXXXX)
trap 'rm -f "$file"' EXIT
head -c $((size_mib * 1048576)) /dev/urandom >"$file"
cat "$file" >/dev/null

best() { # best wall time of $runs runs of the command, in seconds
  local b=""
  for _ in $(seq "$runs"); do
    local s e t
    s=$(date +%s.%N); "$@" >/dev/null; e=$(date +%s.%N)
    t=$(echo "$e - $s" | bc -l)
    if [ -z "$b" ] || [ "$(echo "$t < $b" | bc -l)" = 1 ]; then b=$t; fi
  done
  echo "$b"
}

row() { # label, sumorasum types, other command...
  local label=$1 types=$2; shift 2
  local ts to
  ts=$(best "$sum" -a "$types" "$file")
  to=$(best "$@" "$file")
  printf '%-34s sumorasum %7.3f s %8.1f MB/s | %-10s %7.3f s %8.1f MB/s | ratio %5.2f\n' \
    "$label" "$ts" "$(echo "$size_mib * 1.048576 / $ts" | bc -l)" "$1" "$to" \
    "$(echo "$size_mib * 1.048576 / $to" | bc -l)" "$(echo "$to / $ts" | bc -l)"
}

echo "file: $size_mib MiB, best of $runs, $(nproc) cores"
row "MD5"                    MD5        md5sum
row "SHA1"                   SHA1       sha1sum
row "SHA256"                 SHA256     sha256sum
row "SHA512"                 SHA512     sha512sum
row "CRC32"                  CRC32      rhash --crc32
row "MD4"                    MD4        rhash --md4
row "RipeMD160"              RipeMD160  rhash --ripemd160
row "ED2K"                   ED2K       rhash --ed2k
row "8 types rhash also has" CRC32,MD4,MD5,SHA1,SHA256,SHA512,RipeMD160,ED2K \
    rhash --crc32 --md4 --md5 --sha1 --sha256 --sha512 --ripemd160 --ed2k
ts=$(best "$sum" -a all "$file")
printf '%-34s sumorasum %7.3f s %8.1f MB/s (MD2 alone bounds it)\n' "all ten" "$ts" \
  "$(echo "$size_mib * 1.048576 / $ts" | bc -l)"
