#!/usr/bin/env bash
# Installs what is missing, builds, and starts the testbed from testbed/data/.
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
"$root/scripts/setup.sh"
"$root/scripts/build.sh" build
if [ ! -x "$root/build/testbed/testbed" ]; then
  echo "The testbed program is not part of this build yet; the engine and its tests are built in build/."
  exit 0
fi
cd "$root/testbed/data"
exec "$root/build/testbed/testbed" "$@"
