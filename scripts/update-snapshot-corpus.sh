#!/usr/bin/env bash
# Rewrites the seed corpus of the snapshot restore's fuzz target (tests/dynamics/fuzz/corpus)
# from the worlds of the snapshot tests, after a change of the snapshot format.
# Usage: update-snapshot-corpus.sh [build-dir, default build] (the tests must be built there).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=${1:-build}
corpus="$root/tests/dynamics/fuzz/corpus"
rm -rf "$corpus"
mkdir -p "$corpus"
PIVEX_WRITE_SNAPSHOT_CORPUS="$corpus" "$root/$dir/tests/dynamics/pivex_snapshot_tests" \
  --gtest_filter=Snapshot.RestoredWorldsContinueBitForBit > /dev/null
ls -l "$corpus"
