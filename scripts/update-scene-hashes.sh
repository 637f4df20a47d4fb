#!/usr/bin/env bash
# Rewrites tests/testbed/scene_hashes.txt from a build: update-scene-hashes.sh [BUILD_DIR]
# (default build). Run it only after a change that is meant to alter how scenes move, and
# say in the commit why they had to change.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-build}
binary="$root/$build/tests/testbed/pivex_testbed_tests"
table="$root/tests/testbed/scene_hashes.txt"
cmake --build "$root/$build" --target pivex_testbed_tests --parallel "$(nproc)"
tmp=$(mktemp)
trap 'rm -f "$tmp"' EXIT
PIVEX_WRITE_SCENE_HASHES="$tmp" "$binary" --gtest_filter='Registry/SceneHash.*' >/dev/null
{
  echo "# Golden state hashes of the testbed scenes, in list order: written by"
  echo "# scripts/update-scene-hashes.sh, read by SceneHashTest.cpp."
  cat "$tmp"
} >"$table"
echo "wrote $(grep -vc '^#' "$table") scene hashes to ${table#"$root"/}"
