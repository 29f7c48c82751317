#!/usr/bin/env bash
# sumorasum on one folder of FILES files of 1 byte (default 1,000,000) against `rhash -r` and
# `md5sum` (fed by find and xargs) with the same type: the three whole commands in turn, RUNS
# times each (default 3), the median wall time and the largest peak memory of each (GNU time),
# and the median of the pairs' ratios, the other command's time over ours (above 1: we are
# faster). Then sumorasum's peak on a folder of a tenth as many files, to show what the walk
# holds per file. Every command's digests are first compared with md5sum's, sorted.
# Usage: bash bench/scale_cli.sh [BUILD_DIR]   TYPE (default MD5) must have an `rhash --TYPE`
# and a `TYPEsum`. The files go under $SUMORA_BENCH_DIR or /tmp (a million of them take about
# 4 GiB of blocks and a million inodes, and some minutes to make and to remove).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh time rhash coreutils findutils
build=$(realpath -m "${1:-build}")
[ -x "$build/cli/sumorasum" ] || scripts/build.sh "$build" -DCMAKE_BUILD_TYPE=Release
sumorasum=$build/cli/sumorasum
files=${FILES:-1000000}
runs=${RUNS:-3}
type=${TYPE:-MD5}
lower=${type,,}

data=$(mktemp -d "${SUMORA_BENCH_DIR:-/tmp}/sumora-scale-XXXXXX")
trap 'rm -rf "$data"' EXIT
cd "$data"
make_folder() { # folder, number of files: split names them with as many letters as it takes
  local width=1
  while [ $((26 ** width)) -lt "$2" ]; do width=$((width + 1)); done
  mkdir "$1"
  head -c "$2" /dev/urandom | split -b 1 -a "$width" - "$1/f"
}
make_folder many "$files"
make_folder tenth $((files / 10))

ours=("$sumorasum" -a "$type" many)
rhash=(rhash -r "--$lower" many)
sums=(sh -c "find many -type f -print0 | xargs -0 ${lower}sum")

# The same digests for the same names, or the timings compare nothing.
"$sumorasum" -a "$type" --untagged many | sort >ours.txt
"${sums[@]}" | sort >sums.txt
"${rhash[@]}" | sort >rhash.txt
[ "$(wc -l <sums.txt)" -eq "$files" ] || { echo "${lower}sum hashed $(wc -l <sums.txt) files" >&2; exit 1; }
cmp -s ours.txt sums.txt || { echo "sumorasum and ${lower}sum differ" >&2; exit 1; }
cmp -s rhash.txt sums.txt || { echo "rhash and ${lower}sum differ" >&2; exit 1; }
rm ours.txt sums.txt rhash.txt

measure() { # prints "seconds peak_KiB" of one run; the output is dropped
  /usr/bin/time -o time.txt -f '%e %M' "$@" >/dev/null
  cat time.txt
}
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

: >times.txt
for _ in $(seq "$runs"); do
  a=$(measure "${ours[@]}")
  b=$(measure "${rhash[@]}")
  c=$(measure "${sums[@]}")
  echo "$a $b $c" >>times.txt
done
column() { awk -v c="$1" '{ print $c }' times.txt; }
peak() { column "$1" | sort -n | tail -1 | awk '{ printf "%.1f", $1 / 1024 }'; }
ratio() { awk -v c="$1" '{ printf "%.4f\n", $c / ($1 > 0 ? $1 : 0.01) }' times.txt | median; }
tenth=$(measure "$sumorasum" -a "$type" tenth | awk '{ print $2 }')

echo "$(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg), $files files of 1 byte in one folder, $type, median of $runs runs in turn"
echo "| command | wall s | peak MiB | its time / ours |"
echo "|---|---|---|---|"
printf '| sumorasum -a %s | %s | %s | 1 |\n' "$type" "$(column 1 | median)" "$(peak 2)"
printf '| rhash -r --%s | %s | %s | %.2f |\n' "$lower" "$(column 3 | median)" "$(peak 4)" "$(ratio 3)"
printf '| find \\| xargs %ssum | %s | %s | %.2f |\n' "$lower" "$(column 5 | median)" "$(peak 6)" "$(ratio 5)"
awk -v big="$(peak 2)" -v small="$tenth" -v n="$files" 'BEGIN {
  printf "sumorasum peak with %d files: %.1f MiB; %.1f bytes a file more than with %d\n",
    n / 10, small / 1024, (big * 1024 - small) * 1024 / (n - n / 10), n / 10 }'
