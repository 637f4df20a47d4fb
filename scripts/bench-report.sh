#!/usr/bin/env bash
# Runs the scene benchmark and rewrites the measured part of README.md's
# "## Performance" section (between the bench:begin and bench:end markers) with
# the machine, the date, the build and the table.
#
#   scripts/bench-report.sh [BUILD_DIR] [pivex-bench options...]
#
# BUILD_DIR defaults to build; pivex-bench is (re)built there first. Options after
# it go to pivex-bench (e.g. --runs 3). README.md is left untouched if a run fails.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=build
if [ $# -gt 0 ] && [ "${1#-}" = "$1" ]; then
  dir=$1
  shift
fi
case $dir in
  /*) build=$dir ;;
  *) build=$root/$dir ;;
esac

if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build "$build" --target pivex-bench --parallel "$(nproc)"
bench=$build/bench/scenes/pivex-bench

readme=$root/README.md
begin='<!-- bench:begin -->'
end='<!-- bench:end -->'

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

args="$*"
"$bench" "$@" > "$tmp/table.md"

model=$(lscpu | sed -n 's/^Model name:[[:space:]]*//p' | head -n 1)
cpus=$(nproc)
date=$(date -u +%Y-%m-%d)
build_type=$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$build/CMakeCache.txt")
compiler_file=$(ls "$build"/CMakeFiles/*/CMakeCXXCompiler.cmake | head -n 1)
compiler_id=$(sed -n 's/^set(CMAKE_CXX_COMPILER_ID "\(.*\)")$/\1/p' "$compiler_file")
compiler_version=$(sed -n 's/^set(CMAKE_CXX_COMPILER_VERSION "\(.*\)")$/\1/p' "$compiler_file")
compiler="$compiler_id $compiler_version"
flags=$(sed -n "s/^CMAKE_CXX_FLAGS_$(echo "$build_type" | tr '[:lower:]' '[:upper:]'):[A-Z]*=//p" "$build/CMakeCache.txt")

{
  echo "Measured $date on $model ($cpus logical CPUs), ${build_type:-default} build (${flags:-no extra flags}), $compiler,"
  echo "with \`scripts/bench-report.sh\` (\`pivex-bench${args:+ $args}\`); the scenes and the comparison settings"
  echo "are described in \`bench/README.md\`."
  echo
  cat "$tmp/table.md"
} > "$tmp/section.md"

nbegin=$(grep -cxF "$begin" "$readme" || true)
nend=$(grep -cxF "$end" "$readme" || true)
if [ "$nbegin" != "$nend" ] || [ "$nbegin" -gt 1 ]; then
  echo "bench-report.sh: README.md must hold the lines $begin and $end once each" >&2
  exit 1
fi

# Markers go at the end of the Performance section when they are not there yet.
if [ "$nbegin" = 0 ]; then
  awk -v begin="$begin" -v end="$end" '
    # Before the heading that follows the section, or at the end of the file.
    function close_section() { print begin; print end; print ""; inside = 0; done = 1 }
    /^## / { if (inside) close_section(); else if ($0 == "## Performance") { inside = 1 } }
    { print }
    END {
      if (inside) { print ""; print begin; print end }
      else if (!done) { print ""; print "## Performance"; print ""; print begin; print end }
    }
  ' "$readme" > "$tmp/readme.md"
  cp "$tmp/readme.md" "$readme"
fi

awk -v begin="$begin" -v end="$end" -v section="$tmp/section.md" '
  $0 == begin { print; while ((getline line < section) > 0) print line; skipping = 1; next }
  $0 == end { skipping = 0 }
  !skipping { print }
' "$readme" > "$tmp/readme.md"
cp "$tmp/readme.md" "$readme"
echo "bench-report.sh: updated the performance section of $readme"
