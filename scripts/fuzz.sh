#!/usr/bin/env bash
# Fuzzes the readers of outside files (Settings.ini, the PO catalogues and checksum files) with
# libFuzzer and AddressSanitizer:   bash scripts/fuzz.sh [SECONDS PER TARGET, default 30] [TARGET...]
# Installs clang if missing, builds the targets into build-fuzz, and runs fuzz_ini, fuzz_po and
# fuzz_checksum (or those named: ini, po, checksum) from the seed corpus in tests/fuzz/corpus
# (copied, so the seeds stay as written).
# A crash or a broken invariant fails the script and leaves the input in build-fuzz/artifacts/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-30}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(ini po checksum)
scripts/deps.sh clang libclang-rt-14-dev
cmake -S . -B build-fuzz -G Ninja --fresh -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSUMORA_FUZZ=ON -DSUMORA_SANITIZE=address \
  -DSUMORA_BUILD_BENCH=OFF -DSUMORA_BUILD_GUI=OFF >/dev/null
cmake --build build-fuzz --parallel "$(nproc)" --target "${targets[@]/#/fuzz_}"
mkdir -p build-fuzz/artifacts
for target in "${targets[@]}"; do
  work=build-fuzz/corpus-$target
  log=build-fuzz/fuzz_$target.log
  mkdir -p "$work"
  cp tests/fuzz/corpus/$target/* "$work"/
  echo "fuzz: fuzz_$target for ${seconds}s"
  status=0
  build-fuzz/tests/fuzz/fuzz_$target "$work" -max_total_time="$seconds" -timeout=10 \
    -rss_limit_mb=2048 -max_len=65536 -print_final_stats=1 \
    -artifact_prefix=build-fuzz/artifacts/ >"$log" 2>&1 || status=$?
  grep -E '^(stat::number_of_executed_units|stat::peak_rss_mb|SUMMARY)|^==[0-9]+==ERROR|Done [0-9]+ runs|INFO: seed corpus' "$log" || true
  if [ "$status" -ne 0 ]; then
    echo "fuzz: fuzz_$target failed (exit $status); see $log and build-fuzz/artifacts/"
    exit 1
  fi
done
echo "fuzz: no crash found"
