#!/usr/bin/env bash
# Installs what is missing, builds, and opens the program.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
"$root/scripts/build.sh"
build=${ZM_BUILD_DIR:-$root/build}
exec "$build/src/ZarvikMelvane" "$@"
