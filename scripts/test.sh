#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the whole suite in a normal build,
# then the tests of threaded code again under ThreadSanitizer, then the core's tests under
# AddressSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d)}

# The house style is checked before anything is built: a file that differs from
# .clang-format fails the run (clang-format -i FILE mends it).
mapfile -t sources < <(git ls-files '*.cpp' '*.h' 2>/dev/null || find . -path ./build\* -prune -o \( -name '*.cpp' -o -name '*.h' \) -print)
clang-format --dry-run -Werror "${sources[@]}"

scripts/build.sh build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSUMORA_STRICT=ON
ctest --test-dir build --output-on-failure --parallel "$(nproc)"

# The sanitizer builds compile at -O1 with line tables only: a third less compile time, and
# their reports still name functions and lines.
sanitized=(-DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG"
  "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG" -DSUMORA_STRICT=ON -DSUMORA_BUILD_BENCH=OFF)

# Threaded tests carry the label "threads"; Qt itself is not built with TSan, so its
# libraries are suppressed as a whole (see tests/tsan.supp). Some tests start a tool
# (msgfmt, the program itself): a fork that execs at once is safe, so TSan may allow it.
if grep -rqE --include=CMakeLists.txt '^\s*LABELS threads' tests; then
  cmake -S . -B build-tsan -G Ninja "${sanitized[@]}" -DSUMORA_SANITIZE=thread >/dev/null
  # Only the labelled tests (each test is named after its executable, a run as an
  # unprivileged user after it with _as_user) and what they run.
  targets=$(ctest --test-dir build-tsan -N -L threads | sed -n 's/^ *Test *#[0-9]*: //p' |
    sed 's/_as_user$//' | sort -u)
  cmake --build build-tsan --parallel "$(nproc)" --target $targets
  # Tests of permissions start children as nobody, who must read the suppressions too: the
  # checkout may lie in a folder only its owner can enter (mktemp -d, /root).
  supp=$(mktemp -d)
  trap 'rm -rf "$supp"' EXIT
  chmod 755 "$supp"
  install -m 644 tests/tsan.supp "$supp/tsan.supp"
  TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 die_after_fork=0 suppressions=$supp/tsan.supp" \
    ctest --test-dir build-tsan --output-on-failure --parallel "$(nproc)" -L threads
fi
# The core without the windows once more under AddressSanitizer and its leak checker: the
# worker hands records and texts from thread to thread, and one kept or freed twice shows here.
scripts/build.sh build-asan "${sanitized[@]}" -DSUMORA_SANITIZE=address -DSUMORA_BUILD_GUI=OFF
ASAN_OPTIONS="detect_leaks=1 halt_on_error=1" \
  ctest --test-dir build-asan --output-on-failure --parallel "$(nproc)"
echo "All tests passed."
