#!/usr/bin/env bash
# Runs the micro-benchmarks and the scene benchmark on one pinned core of an idle machine
# and rewrites the measured parts of README.md's "## Performance" section: the table of
# hot routines (between the microbench:begin and microbench:end markers) and the scene
# table (between bench:begin and bench:end), each with the machine, the date and the build.
#
#   scripts/bench-report.sh [BUILD_DIR] [--cpu LIST] [--max-load L] [pivex-bench options...]
#
# BUILD_DIR defaults to build; pivex-bench and pivex-microbench are (re)built there first.
# When scripts/build-peer-release.sh has built the comparison engine in release form (into
# build-peer/install, or the folder the build's PIVEX_PEER_RELEASE_DIR names), pivex-bench is
# built with it and the table has its column too; nothing is fetched here.
# --cpu LIST pins every run to the same logical CPUs (a taskset list; default: the last four,
# or all of them on a smaller machine), so that Pivex and the comparison engine share the same
# cores and caches, and Pivex's rows with 2 and 4 worker threads have a core per thread
# (pivex-bench forks each run, and the runs inherit the pinning). The micro-benchmarks run on
# the first CPU of the list alone. --max-load L is the highest 1-minute load average at which the
# figures are taken (default 1.0): on a busy machine the engines are slowed unequally and
# the ratios mean little, so the script then refuses and leaves README.md untouched. The
# load is read again after the runs, when the benchmark itself adds one. Options after
# these go to pivex-bench (e.g. --runs 3). README.md is left untouched if anything fails.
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

n=$(nproc)
if [ "$n" -ge 4 ]; then cpu="$((n - 4))-$((n - 1))"; else cpu="0-$((n - 1))"; fi
max_load=1.0
while [ $# -gt 0 ]; do
  case $1 in
    --cpu) cpu=$2; shift 2 ;;
    --max-load) max_load=$2; shift 2 ;;
    *) break ;;
  esac
done

command -v taskset >/dev/null || { echo "bench-report.sh: taskset (util-linux) is needed to pin the runs" >&2; exit 1; }

# Refuses unless the 1-minute load average is at most the given limit.
check_load() {
  local limit=$1 when=$2 load
  load=$(cut -d ' ' -f 1 /proc/loadavg)
  if awk -v l="$load" -v m="$limit" 'BEGIN { exit !(l > m) }'; then
    echo "bench-report.sh: load average $load $when is above $limit; the machine is not idle," >&2
    echo "bench-report.sh: so the figures would not hold. README.md is left untouched." >&2
    exit 1
  fi
}
check_load "$max_load" "before the runs"

if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
else
  # Configured again, so that a release build of the peer made since the last time is found.
  cmake -S "$root" -B "$build" > /dev/null
fi
cmake --build "$build" --target pivex-bench pivex-microbench --parallel "$(nproc)"
targets=$(cmake --build "$build" --target help)
if grep -q 'pivex-bench-peer-release' <<< "$targets"; then
  echo "bench-report.sh: the table includes the comparison engine built in release form"
else
  echo "bench-report.sh: no release build of the comparison engine (scripts/build-peer-release.sh makes one); the table has the installed package only"
fi
bench=$build/bench/scenes/pivex-bench
micro=$build/bench/pivex-microbench

readme=$root/README.md
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

args="$*"
taskset -c "${cpu%%[-,]*}" "$micro" --benchmark_color=false --benchmark_repetitions=5 \
  --benchmark_report_aggregates_only=true > "$tmp/micro.txt" 2> "$tmp/micro.err"
taskset -c "$cpu" "$bench" "$@" > "$tmp/table.md"
check_load "$(awk -v m="$max_load" 'BEGIN { print m + 1 }')" "after the runs (one of it their own)"

model=$(lscpu | sed -n 's/^Model name:[[:space:]]*//p' | head -n 1)
cpus=$(nproc)
date=$(date -u +%Y-%m-%d)
load=$(cut -d ' ' -f 1-3 /proc/loadavg)
build_type=$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$build/CMakeCache.txt")
compiler_file=$(ls "$build"/CMakeFiles/*/CMakeCXXCompiler.cmake | head -n 1)
compiler_id=$(sed -n 's/^set(CMAKE_CXX_COMPILER_ID "\(.*\)")$/\1/p' "$compiler_file")
compiler_version=$(sed -n 's/^set(CMAKE_CXX_COMPILER_VERSION "\(.*\)")$/\1/p' "$compiler_file")
compiler="$compiler_id $compiler_version"
flags=$(sed -n "s/^CMAKE_CXX_FLAGS_$(echo "$build_type" | tr '[:lower:]' '[:upper:]'):[A-Z]*=//p" "$build/CMakeCache.txt")
machine="$date on $model ($cpus logical CPUs, the runs pinned to CPUs $cpu, the micro-benchmarks to CPU ${cpu%%[-,]*}; load average $load after the runs), ${build_type:-default} build (${flags:-no extra flags}), $compiler"

{
  echo "Measured $machine,"
  echo "with \`scripts/bench-report.sh\` (\`pivex-bench${args:+ $args}\`); the scenes and the comparison settings"
  echo "are described in \`bench/README.md\`."
  echo
  cat "$tmp/table.md"
} > "$tmp/section.md"

# The micro-benchmarks' medians of five repetitions, one row per benchmark, from the console
# report: "NAME_median  TIME UNIT  CPU UNIT  ITERATIONS  [LABEL] [COUNTER=VALUE ...]".
{
  echo "Measured $machine,"
  echo "with \`scripts/bench-report.sh\` (\`pivex-microbench\`, median of 5 repetitions):"
  echo
  echo "| benchmark | case, counters | time | CPU time |"
  echo "|---|---|--:|--:|"
  awk '
    $1 ~ /_median$/ {
      name = $1
      sub(/_median$/, "", name)
      rest = ""
      for (i = 7; i <= NF; ++i) rest = rest (i > 7 ? " " : "") $i
      printf "| %s | %s | %s %s | %s %s |\n", name, rest, $2, $3, $4, $5
    }
  ' "$tmp/micro.txt"
} > "$tmp/micro.md"
if ! grep -q '^| BM_' "$tmp/micro.md"; then
  echo "bench-report.sh: pivex-microbench reported no medians; README.md is left untouched" >&2
  exit 1
fi

# Replaces the lines between the begin and end markers of the working copy with a file; the
# markers must be there once each.
cp "$readme" "$tmp/readme.md"
replace_section() {
  local begin=$1 end=$2 section=$3 nbegin nend
  nbegin=$(grep -cxF "$begin" "$tmp/readme.md" || true)
  nend=$(grep -cxF "$end" "$tmp/readme.md" || true)
  if [ "$nbegin" != 1 ] || [ "$nend" != 1 ]; then
    echo "bench-report.sh: README.md must hold the lines $begin and $end once each" >&2
    exit 1
  fi
  awk -v begin="$begin" -v end="$end" -v section="$section" '
    $0 == begin { print; while ((getline line < section) > 0) print line; skipping = 1; next }
    $0 == end { skipping = 0 }
    !skipping { print }
  ' "$tmp/readme.md" > "$tmp/next.md"
  mv "$tmp/next.md" "$tmp/readme.md"
}

replace_section '<!-- microbench:begin -->' '<!-- microbench:end -->' "$tmp/micro.md"
replace_section '<!-- bench:begin -->' '<!-- bench:end -->' "$tmp/section.md"
cp "$tmp/readme.md" "$readme"
echo "bench-report.sh: updated the performance section of $readme"
