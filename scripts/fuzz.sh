#!/usr/bin/env bash
# Runs one libFuzzer target with AddressSanitizer for a while:
#   scripts/fuzz.sh <name> [seconds=60] [more libFuzzer options...]
# Configures build-fuzz (or $ZM_FUZZ_BUILD_DIR) with clang and ZM_FUZZ when needed, builds
# fuzz_<name>, and runs it on a copy of tests/fuzz/corpus/<name>/. New inputs and crashes stay
# under build-fuzz/fuzz-runs/<name>/; the committed corpus is never written.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
name=${1:?"usage: $0 <name> [seconds] [libFuzzer options...]"}
seconds=${2:-60}
shift $(( $# >= 2 ? 2 : 1 ))
build=${ZM_FUZZ_BUILD_DIR:-$root/build-fuzz}
corpus=$root/tests/fuzz/corpus/$name
[ -d "$corpus" ] || { echo "fuzz.sh: no corpus tests/fuzz/corpus/$name/" >&2; exit 2; }

if [ -f "$build/CMakeCache.txt" ] && ! grep -q '^CMAKE_CXX_COMPILER:.*clang' "$build/CMakeCache.txt"; then
  echo "fuzz.sh: $build was configured without clang; remove it or set ZM_FUZZ_BUILD_DIR" >&2
  exit 2
fi
if [ ! -f "$build/build.ninja" ] || ! grep -q '^ZM_FUZZ:BOOL=ON' "$build/CMakeCache.txt"; then
  launcher=()
  command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
  CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZM_FUZZ=ON "${launcher[@]}"
fi
cmake --build "$build" --target "fuzz_$name" -j"$(nproc)"

run=$build/fuzz-runs/$name
mkdir -p "$run/corpus" "$run/findings"
cp -n "$corpus"/* "$run/corpus/" 2>/dev/null || true
options=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1
         -artifact_prefix="$run/findings/")
[ -f "$root/tests/fuzz/corpus/$name.dict" ] && options+=(-dict="$root/tests/fuzz/corpus/$name.dict")

echo "fuzz.sh: fuzz_$name for ${seconds}s; corpus copy $run/corpus, findings $run/findings"
set +e
( cd "$run" && ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1} \
    "$build/tests/fuzz/fuzz_$name" "${options[@]}" "$@" "$run/corpus" )
status=$?
set -e
if [ $status -ne 0 ]; then
  echo "fuzz.sh: fuzz_$name failed (exit $status); reproducer(s) in $run/findings:" >&2
  ls -1 "$run/findings" >&2 || true
  echo "fuzz.sh: replay one with $build/tests/fuzz/fuzz_$name <file>; add it to the corpus once fixed" >&2
fi
exit $status
