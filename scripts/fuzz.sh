#!/usr/bin/env bash
# Builds the fuzz targets of the scene reader, of the snapshot restore and of the engine's public
# API (world programs) with clang, libFuzzer and the address and undefined-behaviour sanitizers,
# then fuzzes each for a bounded time starting from its seed corpus.
# Usage: fuzz.sh [build-dir, default build-fuzz] [seconds per target, default 60] [inputs per target].
# With a number of inputs, every target runs exactly that many from libFuzzer's seed 1 (the
# seconds still bound it), so that the run finds the same things on every machine: the test
# suite uses this form, and longer open-ended runs go without it.
# Exits non-zero when the fuzzer finds a crash, a leak, undefined behaviour, a broken world
# invariant or a slow input; the input is kept under <build-dir>/fuzz-artifacts/. libFuzzer's
# own output (its progress lines and any report) goes to <build-dir>/fuzz-<target>.log; one
# summary line per target is printed, and on a failure the end of the log.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=${1:-build-fuzz}
seconds=${2:-60}
bounded=()
if [ -n "${3:-}" ]; then
  bounded=(-seed=1 -runs="$3")
fi

flags="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
cmake -S "$root" -B "$root/$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DPIVEX_ENABLE_ASSERTS=ON -DPIVEX_BUILD_TESTBED=OFF -DPIVEX_BUILD_BENCHMARKS=OFF \
  "-DCMAKE_CXX_FLAGS=$flags" "-DCMAKE_C_FLAGS=$flags" \
  "-DCMAKE_EXE_LINKER_FLAGS=-fsanitize=address,undefined"
jobs=$(nproc)
if [ "$jobs" -gt 6 ]; then jobs=6; fi
cmake --build "$root/$dir" --target pvjson_reader_fuzz pivex_snapshot_fuzz pivex_world_fuzz --parallel "$jobs"

# fuzz NAME PROGRAM SEEDS MAX_LEN [libFuzzer options...]: one bounded run from a copy of the seeds.
fuzz() {
  local name=$1 program=$2 seeds=$3 max_len=$4
  shift 4
  local corpus="$root/$dir/fuzz-corpus/$name"
  local artifacts="$root/$dir/fuzz-artifacts/$name/"
  rm -rf "$corpus" "$artifacts"
  mkdir -p "$corpus" "$artifacts"
  cp "$seeds"/* "$corpus"/
  local log="$root/$dir/fuzz-$name.log"
  local status=0
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    "$root/$dir/$program" \
    -max_total_time="$seconds" -max_len="$max_len" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$artifacts" ${bounded[@]+"${bounded[@]}"} "$@" "$corpus" > "$log" 2>&1 || status=$?
  local runs
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  if [ "$status" -ne 0 ]; then
    tail -n 60 "$log"
    echo "fuzz.sh: $name: FAILED after ${runs:-an unknown number of} inputs (status $status); input kept in $artifacts, full log in $log"
    exit 1
  fi
  echo "fuzz.sh: $name: no failure found in ${runs:-?} inputs (at most $seconds s; libFuzzer's log: $log)"
}

# Standard output carries the reader's diagnostics for every input; it is closed (-close_fd_mask=1).
fuzz reader tests/serializer/fuzz/pvjson_reader_fuzz "$root/tests/serializer/fuzz/corpus" 32768 \
  -close_fd_mask=1 -dict="$root/tests/serializer/fuzz/scene.dict"
fuzz snapshot tests/dynamics/fuzz/pivex_snapshot_fuzz "$root/tests/dynamics/fuzz/corpus" 65536
fuzz world tests/dynamics/worldfuzz/pivex_world_fuzz "$root/tests/dynamics/worldfuzz/corpus" 4096
