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
  # without these sloppinesses ccache refuses every unit built on the precompiled header; the base
  # folder lets another clone of the tree hit the same cache
  export CCACHE_SLOPPINESS=${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}
  export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$(dirname "$root")}
  export CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
fi
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=${ZM_BUILD_TYPE:-Release} "${launcher[@]}" "$@"
fi
cmake --build "$build" -j"${ZM_JOBS:-$(nproc)}"
