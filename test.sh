#!/usr/bin/env bash
# Installs what is missing, builds the normal and the sanitizer configurations, runs the
# whole test suite in both, fuzzes the scene reader and the snapshot restore for a minute each
# and checks the golden checksums in three more builds. The last line says what ran and how
# it went; exits non-zero if anything fails.
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
"$root/scripts/setup.sh"

jobs=$(nproc)
status=0
# One entry per stage, "what: passed" or "what: FAILED", for the closing line.
ran=()

# stage WHAT COMMAND...: runs the command and records how it went under WHAT.
stage() {
  local what=$1
  shift
  if "$@"; then
    ran+=("$what: passed")
  else
    ran+=("$what: FAILED")
    status=1
  fi
}

"$root/scripts/build.sh" build -DPIVEX_WARNINGS_AS_ERRORS=ON
stage "tests in build/" ctest --test-dir "$root/build" --output-on-failure --parallel "$jobs"

san="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
# The reports need the line tables only; tracking where every variable lives through the
# solver's inlined code would take a good part of this build's time.
lines_only="-fno-var-tracking-assignments"
# The Python module is left out here: the interpreter would need the sanitizer runtimes
# preloaded to load an instrumented extension. Its tests run in the normal build.
"$root/scripts/build.sh" build-asan -DPIVEX_WARNINGS_AS_ERRORS=ON -DPIVEX_ENABLE_ASSERTS=ON \
  -DPIVEX_BUILD_BENCHMARKS=OFF -DPIVEX_BUILD_PYTHON=OFF \
  "-DCMAKE_CXX_FLAGS=$san $lines_only" "-DCMAKE_C_FLAGS=$san $lines_only" \
  "-DCMAKE_EXE_LINKER_FLAGS=-fsanitize=address,undefined"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  stage "sanitizer tests in build-asan/" ctest --test-dir "$root/build-asan" --output-on-failure --parallel "$jobs"

# Bounded fuzzing runs of the scene reader, of the snapshot restore and of the engine's public API
# through world programs (clang, libFuzzer, sanitizers): 40,000 inputs each from a fixed seed, so
# that every run tries the same inputs; open-ended runs are scripts/fuzz.sh without the count.
stage "40,000 inputs each of fuzzing the scene reader, the snapshot restore and the world API in build-fuzz/" \
  "$root/scripts/fuzz.sh" build-fuzz 120 40000

# The golden checksums must come out the same from a GCC -O0 build, a GCC -march=native
# build and the clang build too (the two builds above have already checked them).
stage "golden checksums in the -O0, -march=native and clang builds" "$root/scripts/determinism.sh" O0 native clang

summary=$(IFS=';'; echo "${ran[*]}" | sed 's/;/; /g')
if [ $status -ne 0 ]; then
  echo "test.sh: FAILED ($summary)"
else
  echo "test.sh: everything passed ($summary)"
fi
exit $status
