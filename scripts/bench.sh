#!/usr/bin/env bash
# Installs what is missing (the build's packages and the benchmarks' own, PostgreSQL for
# bench_peer), builds Release into build-bench/ (or $ZM_BENCH_DIR) and runs every bench_*
# executable; each prints its figures against their floors. Exits non-zero when a benchmark reports a figure over
# its limit. Arguments are passed to every benchmark. ZM_JOBS bounds the build's jobs; the date and the
# load are printed first, as the figures depend on them.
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
cmake --build "$build" --target "${targets[@]}" -j"${ZM_JOBS:-$(nproc)}"
echo "== $(date -u '+%Y-%m-%d %H:%M UTC'), load $(cut -d' ' -f1-3 /proc/loadavg), $(nproc) cores"
status=0
for name in "${targets[@]}"; do
  echo "== $name"
  "$build/bench/$name" "$@" || status=1
done
exit $status
