#!/usr/bin/env bash
# Configures and builds into build/ (or $ZM_BUILD_DIR) with every core (or $ZM_JOBS).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ZM_BUILD_DIR:-$root/build}
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
  # ccache can only cache units built on a precompiled header when the header is preprocessed in
  export CXXFLAGS="${CXXFLAGS:-} -fpch-preprocess"
fi
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=${ZM_BUILD_TYPE:-Release} "${launcher[@]}" "$@"
fi
cmake --build "$build" -j"${ZM_JOBS:-$(nproc)}"
