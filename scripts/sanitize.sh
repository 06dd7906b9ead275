#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer and runs the whole suite:
#   scripts/sanitize.sh [--tz ZONE] [--locale NAME] [ctest options...]
# The build lives in build-asan/ (or $ZM_ASAN_BUILD_DIR). --tz and --locale set the zone and locale
# the tests run in (default America/Sao_Paulo and C.UTF-8), to compare runs. Leaks that are truly
# Qt's own are suppressed by tests/sanitizer/lsan.supp; anything of ours must be fixed instead.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ZM_ASAN_BUILD_DIR:-$root/build-asan}
tz=America/Sao_Paulo
locale=C.UTF-8
while [ $# -gt 0 ]; do
  case $1 in
    --tz) tz=${2:?"--tz needs a zone"}; shift 2 ;;
    --locale) locale=${2:?"--locale needs a name"}; shift 2 ;;
    *) break ;;
  esac
done

if [ -f "$build/CMakeCache.txt" ] && ! grep -q '^ZM_SANITIZE:STRING=address,undefined$' "$build/CMakeCache.txt"; then
  echo "sanitize.sh: $build was configured without -DZM_SANITIZE=address,undefined; remove it or set ZM_ASAN_BUILD_DIR" >&2
  exit 2
fi
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
# RelWithDebInfo so that reports carry file and line; the zone and locale only touch CTest's files.
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZM_SANITIZE=address,undefined \
      -DZM_TEST_TZ="$tz" -DZM_TEST_LC_ALL="$locale" "${launcher[@]}" >/dev/null
cmake --build "$build" -j"$(nproc)"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:fast_unwind_on_malloc=0}
export LSAN_OPTIONS=suppressions=$root/tests/sanitizer/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
if [ -n "$(LC_ALL=$locale locale 2>&1 >/dev/null)" ]; then
  # Qt still takes its own locale from the name; the C library stays in "C" unless LOCPATH has it
  # (localedef -i pt_BR -f UTF-8 <dir>/pt_BR.UTF-8).
  echo "sanitize.sh: locale $locale is not installed for the C library (LOCPATH=${LOCPATH:-unset})" >&2
fi
echo "sanitize.sh: TZ=$tz LC_ALL=$locale in $build"
cd "$build"
ctest -j"$(nproc)" --output-on-failure "$@"
