#!/usr/bin/env bash
# A player's build: Release, tests off, GoogleTest and Google Benchmark out of reach, warnings as
# errors. Leaves WORK/build.
#   player_build.sh WORK CXX
set -euo pipefail
work=$1
cxx=$2
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
fail() { echo "FAIL: $*" >&2; exit 1; }

# Kept between runs and configured again in place, with a compiler cache (compiler_cache.sh).
build="$work/build"
mkdir -p "$work"
rm -f "$work"/*.log
source "$(dirname "$0")/compiler_cache.sh"
cmake -S "$source_dir" -B "$build" -G "Unix Makefiles" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_CXX_COMPILER="$cxx" -DBUILD_TESTING=OFF -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON \
    -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON -DDORVALEN_WERROR=ON "${compiler_cache[@]}" \
    >"$work/configure.log" 2>&1 || fail "configuring failed: $(tail -n 20 "$work/configure.log")"
cmake --build "$build" -j "$(nproc)" >"$work/build.log" 2>&1 ||
    fail "building failed: $(tail -n 30 "$work/build.log")"
! grep -Eq '^(GTest_DIR|GTEST_[A-Z_]*|benchmark_DIR):' "$build/CMakeCache.txt" ||
    fail "the build looked for the test packages"
[ ! -e "$build/screen_tests" ] || fail "tests were built"
for program in dorvalen dist/setup dist/SUPPORT/GAME.EXE dist/SUPPORT/END.EXE; do
    ! file "$build/$program" | grep -q 'with debug_info' || fail "$program carries debug information"
done
echo "player build: Release without the test packages"
