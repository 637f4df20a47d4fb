#!/usr/bin/env bash
# Installs what is missing, builds the normal and the sanitizer configurations and
# runs the whole test suite in both. Exits non-zero if anything fails.
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
"$root/scripts/setup.sh"

jobs=$(nproc)
status=0

"$root/scripts/build.sh" build -DPIVEX_WARNINGS_AS_ERRORS=ON
ctest --test-dir "$root/build" --output-on-failure --parallel "$jobs" || status=1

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
  ctest --test-dir "$root/build-asan" --output-on-failure --parallel "$jobs" || status=1

# Bounded fuzzing runs of the scene reader and of the snapshot restore (clang, libFuzzer, sanitizers).
"$root/scripts/fuzz.sh" build-fuzz 60 || status=1

# The golden checksums must come out the same from a GCC -O0 build, a GCC -march=native
# build and the clang build too (the two builds above have already checked them).
"$root/scripts/determinism.sh" O0 native clang || status=1

if [ $status -ne 0 ]; then
  echo "test.sh: FAILED"
else
  echo "test.sh: all tests passed in both builds; the golden checksums hold in every build"
fi
exit $status
