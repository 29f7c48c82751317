#!/usr/bin/env bash
# Peak memory and time of `sumorasum -c` against `md5sum -c` on lists that are large or hostile:
# a list of LINES lines (default 1,000,000) naming 1,000 small files over and over, the same
# list through a pipe, 256 MiB of random bytes, and one line of 200 MB. A checker that holds
# its list grows with each of them; one that reads as it checks stays at its own size. Then the
# time of an MD5 list of four 64 MiB files under a name that tells no type (checksums.txt),
# whose 32 digits fit several types, against the same list named MD5SUMS.
# Usage: bash bench/check_lists.sh [BUILD_DIR]      (data under $SUMORA_BENCH_DIR or /tmp)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh time coreutils
build=$(realpath -m "${1:-build}")
[ -x "$build/cli/sumorasum" ] || scripts/build.sh "$build" -DCMAKE_BUILD_TYPE=Release
sumorasum=$build/cli/sumorasum
lines=${LINES:-1000000}

data=$(mktemp -d "${SUMORA_BENCH_DIR:-/tmp}/sumora-lists-XXXXXX")
trap 'rm -rf "$data"' EXIT
mkdir "$data/files"
for i in $(seq 0 999); do printf 'file %d\n' "$i" >"$data/files/f$i"; done
(cd "$data/files" && md5sum f* >"$data/thousand.md5")
awk -v n="$lines" '{ l[NR] = $0 } END { for (i = 0; i < n; i++) print l[i % NR + 1] }' \
  "$data/thousand.md5" >"$data/files/list.md5"
head -c 268435456 /dev/urandom >"$data/junk.md5"
head -c 200000000 /dev/zero | tr '\0' 'a' >"$data/line.md5"

measure() { # prints "peak KiB, seconds" of the command; its output is dropped
  /usr/bin/time -o "$data/time" -f '%M %e' "$@" >/dev/null 2>&1 || true
  awk 'END { printf "%d KiB, %.2f s", $1, $2 }' "$data/time"
}

row() { # what, the list (a path, or a pipe that is read once: it is then made twice), folder
  local what=$1 list=$2 again=${3:-$2} dir=${4:-$data/files}
  printf '| %s | %s | %s |\n' "$what" \
    "$(cd "$dir" && measure "$sumorasum" -c "$list")" \
    "$(cd "$dir" && measure md5sum -c "$again")"
}

echo "| list | sumorasum -c | md5sum -c |"
echo "|---|---|---|"
row "$lines lines, $(du -h "$data/files/list.md5" | cut -f1)" "$data/files/list.md5"
row "the same from a pipe" <(cat "$data/files/list.md5") <(cat "$data/files/list.md5")
row "256 MiB of random bytes" "$data/junk.md5"
row "one line of 200 MB" "$data/line.md5"

mkdir "$data/big"
for i in 1 2 3 4; do head -c 67108864 /dev/urandom >"$data/big/f$i.bin"; done
(cd "$data/big" && md5sum f*.bin >checksums.txt && cp checksums.txt MD5SUMS && cat f*.bin >/dev/null)
row "4 x 64 MiB, MD5 list named checksums.txt" checksums.txt checksums.txt "$data/big"
row "4 x 64 MiB, MD5 list named MD5SUMS" MD5SUMS MD5SUMS "$data/big"
