#!/usr/bin/env bash
# A player's build: Release, tests off, GoogleTest and Google Benchmark out of reach, warnings as
# errors. Leaves WORK/build.
#   player_build.sh WORK CXX
set -euo pipefail
work=$1
cxx=$2
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
fail() { echo "FAIL: $*" >&2; exit 1; }

# The build is kept between runs and configured again in place, so that a run after a change
# builds what changed; with ccache (tools/packages.sh installs it) the objects are shared with
# the player builds of other build folders of this tree, e.g. ./test.sh's plain and sanitizer
# suites, whose own objects are built with other flags.
build="$work/build"
mkdir -p "$work"
rm -f "$work"/*.deb "$work"/*.log
rm -rf "$work/_CPack_Packages"
launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=)
if command -v ccache >/dev/null 2>&1; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
    export CCACHE_BASEDIR=$source_dir  # paths inside the tree hash alike in every build folder
fi
cmake -S "$source_dir" -B "$build" -G "Unix Makefiles" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_CXX_COMPILER="$cxx" -DBUILD_TESTING=OFF -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON \
    -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON -DDORVALEN_WERROR=ON "${launcher[@]}" \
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
