#!/usr/bin/env bash
# Checks that the engine gives the same bits in other builds: builds the engine and the two
# programs with the golden checksums (the determinism tests of tests/dynamics and the
# benchmark scenes' checksums of tests/bench) in a GCC -O0 build and a GCC -march=native
# build, and in the clang build of the bounded fuzz run if it is configured, then runs the
# golden checksum tests in each. The normal and sanitizer builds run them with the rest of
# the suite. Usage: determinism.sh [configuration...] with configurations O0, native, clang
# (default: all three). Exits non-zero if a checksum differs from the recorded one.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
configs=("$@")
if [ ${#configs[@]} -eq 0 ]; then
  configs=(O0 native clang)
fi

jobs=$(nproc)
common=(-DPIVEX_WARNINGS_AS_ERRORS=ON -DPIVEX_BUILD_TESTBED=OFF -DPIVEX_BUILD_BENCHMARKS=OFF -DPIVEX_BUILD_PYTHON=OFF)
filter_step='Determinism.Recorded*:ColoredSolver.EveryInstructionPath*'
# The coloured goldens on one thread, on every instruction path: that the thread count changes no
# bit is checked by the normal build's suite.
filter_bench='Scenes/SceneGolden.*:Scenes/ColoredSceneGolden.*_1threads'
status=0

# check DIR LABEL: builds the two programs in DIR and runs their golden checksum tests.
check() {
  local dir=$1 label=$2
  cmake --build "$root/$dir" --target pivex_step_tests bench_tests --parallel "$jobs"
  local ok=1
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
  "$root/$dir/tests/dynamics/pivex_step_tests" --gtest_filter="$filter_step" --gtest_brief=1 || ok=0
  "$root/$dir/tests/bench/bench_tests" --gtest_filter="$filter_bench" --gtest_brief=1 || ok=0
  if [ $ok -eq 1 ]; then
    echo "determinism.sh: $label: golden checksums equal"
  else
    echo "determinism.sh: $label: golden checksums DIFFER"
    status=1
  fi
}

for config in "${configs[@]}"; do
  case $config in
    O0)
      cmake -S "$root" -B "$root/build-O0" -DCMAKE_BUILD_TYPE=Debug "${common[@]}" \
        -DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++ > /dev/null
      check build-O0 "GCC -O0"
      ;;
    native)
      cmake -S "$root" -B "$root/build-native" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${common[@]}" \
        -DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++ \
        -DCMAKE_CXX_FLAGS=-march=native -DCMAKE_C_FLAGS=-march=native > /dev/null
      check build-native "GCC -march=native"
      ;;
    clang)
      # The clang build of the fuzz run (scripts/fuzz.sh configures it).
      if [ -f "$root/build-fuzz/CMakeCache.txt" ]; then
        check build-fuzz "clang"
      else
        echo "determinism.sh: clang: build-fuzz is not configured; run scripts/fuzz.sh first"
        status=1
      fi
      ;;
    *)
      echo "determinism.sh: unknown configuration $config (O0, native, clang)"
      exit 2
      ;;
  esac
done
exit $status
