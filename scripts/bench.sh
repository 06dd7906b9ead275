#!/usr/bin/env bash
# Installs what is missing (the build's packages and the benchmarks' own, PostgreSQL for
# bench_peer), builds Release into build-bench/ (or $ZM_BENCH_DIR) and runs every bench_*
# executable; each prints its figures against their floors. Exits non-zero when a benchmark reports a figure over
# its limit. Arguments are passed to every benchmark.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ZM_BENCH_DIR:-$root/build-bench}
bash "$root/scripts/setup.sh"
bash "$root/scripts/setup.sh" "$root/scripts/bench-packages.txt"
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release "${launcher[@]}"
fi
mapfile -t targets < <(cd "$root/bench" && ls bench_*.cpp 2>/dev/null | sed 's/\.cpp$//')
[ ${#targets[@]} -gt 0 ] || { echo "no benchmarks"; exit 0; }
cmake --build "$build" --target "${targets[@]}" -j"$(nproc)"
status=0
for name in "${targets[@]}"; do
  echo "== $name"
  "$build/bench/$name" "$@" || status=1
done
exit $status
