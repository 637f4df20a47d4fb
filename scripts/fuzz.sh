#!/usr/bin/env bash
# Builds the scene reader's fuzz target with clang, libFuzzer and the address and
# undefined-behaviour sanitizers, then fuzzes it for a bounded time starting from the seed
# corpus. Usage: fuzz.sh [build-dir, default build-fuzz] [seconds, default 60].
# Exits non-zero when the fuzzer finds a crash, a leak, undefined behaviour or a slow input;
# the input is kept under <build-dir>/fuzz-artifacts/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=${1:-build-fuzz}
seconds=${2:-60}

flags="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
cmake -S "$root" -B "$root/$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DPIVEX_ENABLE_ASSERTS=ON -DPIVEX_BUILD_TESTBED=OFF -DPIVEX_BUILD_BENCHMARKS=OFF \
  "-DCMAKE_CXX_FLAGS=$flags" "-DCMAKE_C_FLAGS=$flags" \
  "-DCMAKE_EXE_LINKER_FLAGS=-fsanitize=address,undefined"
jobs=$(nproc)
if [ "$jobs" -gt 6 ]; then jobs=6; fi
cmake --build "$root/$dir" --target pvjson_reader_fuzz --parallel "$jobs"

fuzz_dir="$root/tests/serializer/fuzz"
corpus="$root/$dir/fuzz-corpus"
artifacts="$root/$dir/fuzz-artifacts/"
rm -rf "$corpus" "$artifacts"
mkdir -p "$corpus" "$artifacts"
cp "$fuzz_dir"/corpus/* "$corpus"/

# Standard output carries the reader's diagnostics for every input; it is closed (-close_fd_mask=1).
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  "$root/$dir/tests/serializer/fuzz/pvjson_reader_fuzz" \
  -max_total_time="$seconds" -max_len=32768 -timeout=10 -rss_limit_mb=2048 \
  -close_fd_mask=1 -print_final_stats=1 \
  -dict="$fuzz_dir/scene.dict" -artifact_prefix="$artifacts" "$corpus"
echo "fuzz.sh: no failure found in $seconds s"
