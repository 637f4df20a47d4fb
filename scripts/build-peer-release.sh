#!/usr/bin/env bash
# Builds pivex-bench's comparison engine in release form: fetches the Debian source package of
# the installed libchipmunk-dev (the same version) from the Debian archive that package came
# from, builds the library with its own build system with CMake's release flags (-O3 -DNDEBUG:
# optimised, its debug checks off, its default double precision as in Debian's package), and
# installs it into DIR/install, where pivex-bench's CMake looks for it (PIVEX_PEER_RELEASE_DIR).
#
#   scripts/build-peer-release.sh [DIR] [--fast-math]
#
# --fast-math builds the library's Release configuration exactly as it is, which adds
# -ffast-math to those flags (bench/README.md says why that is not the default).
# DIR defaults to build-peer in the repository. The fetch uses apt's ordinary client with a
# sources list, package lists and cache of its own inside DIR/apt, so the system's apt
# configuration and state stay as they are, and it downloads nothing but the source package
# (its .dsc, the original tarball and the Debian changes, checked against the archive's signed
# index). Once DIR/src holds the unpacked package the script never uses the network again; it
# only rebuilds. Unpacking needs dpkg-source (dpkg-dev, installed by scripts/setup.sh).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=build-peer
fast_math=0
for arg in "$@"; do
  case $arg in
    --fast-math) fast_math=1 ;;
    -*) echo "usage: $0 [DIR] [--fast-math]" >&2; exit 2 ;;
    *) dir=$arg ;;
  esac
done
case $dir in
  /*) ;;
  *) dir=$root/$dir ;;
esac

fail() {
  echo "build-peer-release.sh: $*" >&2
  exit 1
}

binary=libchipmunk-dev
command -v dpkg-source >/dev/null || fail "dpkg-source (dpkg-dev) is needed to unpack the source package; run scripts/setup.sh"
info=$(dpkg-query -W -f='${source:Package} ${source:Version}' "$binary" 2>/dev/null) ||
  fail "$binary is not installed; run scripts/setup.sh"
read -r source version <<< "$info"
file_version=${version#*:}           # file names carry no epoch
upstream_version=${file_version%-*}  # nor the Debian revision, for the unpacked folder
src=$dir/src/$source-$upstream_version

if [ ! -f "$dir/src/${source}_$file_version.dsc" ] || [ ! -d "$src" ]; then
  # The archive, suite and component the installed version came from: the line after the
  # installed version ("***") in apt's policy, e.g. "500 http://deb.debian.org/debian bookworm/main amd64 Packages".
  origin=$(apt-cache policy "$binary" | awk '
    $1 == "***" { installed = 1; next }
    installed && $2 ~ /^[a-z]+:\/\// { print $2, $3; exit }
    installed && $1 ~ /^[0-9]/ && $2 !~ /^\// { exit }
  ')
  [ -n "$origin" ] || fail "apt does not say which archive $binary $version came from"
  read -r uri dist <<< "$origin"
  suite=${dist%%/*}
  component=${dist#*/}

  rm -rf "$dir/apt" "$dir/src"
  mkdir -p "$dir/apt/lists/partial" "$dir/apt/cache/archives/partial" "$dir/src"
  signed_by=
  keyring=/usr/share/keyrings/debian-archive-keyring.gpg
  if [ -f "$keyring" ]; then
    signed_by="[signed-by=$keyring] "
  fi
  echo "deb-src $signed_by$uri $suite $component" > "$dir/apt/sources.list"
  apt_options=(
    -o "Dir::Etc::sourcelist=$dir/apt/sources.list" -o Dir::Etc::sourceparts=-
    -o "Dir::State::Lists=$dir/apt/lists" -o "Dir::Cache=$dir/apt/cache"
  )
  echo "build-peer-release.sh: fetching the source package $source $version from $uri $suite $component"
  apt-get "${apt_options[@]}" update
  (cd "$dir/src" && apt-get "${apt_options[@]}" source "$source=$version")
  [ -d "$src" ] || fail "apt-get source did not unpack $src"
fi

# CMake's release flags, -O3 -DNDEBUG; NDEBUG turns its debug checks (and the notice every new
# space prints) off. Its Release configuration would add -ffast-math to them, so by default the
# same flags are given with the build type None (as Debian's build does with its own flags).
# The number type stays its default, double. The shared library alone, as Debian ships it; the
# environment's flag variables are left out.
if [ $fast_math = 1 ]; then
  flags=(-DCMAKE_BUILD_TYPE=Release -DCMAKE_C_FLAGS=)
else
  flags=(-DCMAKE_BUILD_TYPE=None "-DCMAKE_C_FLAGS=-O3 -DNDEBUG")
fi
env -u CFLAGS -u CPPFLAGS -u LDFLAGS cmake -S "$src" -B "$dir/build" "${flags[@]}" \
  -DBUILD_SHARED=ON -DBUILD_STATIC=OFF -DINSTALL_STATIC=OFF -DBUILD_DEMOS=OFF \
  -DCMAKE_INSTALL_PREFIX="$dir/install" -DCMAKE_INSTALL_LIBDIR=lib
cmake --build "$dir/build" --parallel "$(nproc)"
cmake --install "$dir/build"
echo "build-peer-release.sh: $source $version built in release form (${flags[*]}) into $dir/install"
