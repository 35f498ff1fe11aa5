#!/usr/bin/env bash
# A Debian packager's build, as the README gives it: Debian's build flags with every hardening
# feature exported, the build type None (so that only those flags count), the prefix /usr, tests
# off; then `cpack -G DEB` in it. Leaves WORK/build and WORK/build/*.deb.
#   packager_build.sh WORK CXX
set -euo pipefail
work=$1
cxx=$2
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
fail() { echo "FAIL: $*" >&2; exit 1; }

# Kept between runs and configured again in place, with a compiler cache (compiler_cache.sh).
# The flags come from the environment at the folder's first configuration, as CMake takes them.
mkdir -p "$work"
build="$work/build"
rm -f "$work"/*.log "$build"/*.deb
source "$(dirname "$0")/compiler_cache.sh"
eval "$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --export=sh)"
cmake -S "$source_dir" -B "$build" -G "Unix Makefiles" -DCMAKE_BUILD_TYPE=None \
    -DCMAKE_INSTALL_PREFIX=/usr -DCMAKE_CXX_COMPILER="$cxx" -DBUILD_TESTING=OFF \
    -DDORVALEN_WERROR=ON "${compiler_cache[@]}" >"$work/configure.log" 2>&1 ||
    fail "configuring failed: $(tail -n 20 "$work/configure.log")"
cmake --build "$build" -j "$(nproc)" >"$work/build.log" 2>&1 ||
    fail "building failed: $(tail -n 30 "$work/build.log")"
(cd "$build" && cpack -G DEB >"$work/cpack.log" 2>&1) ||
    fail "cpack failed: $(tail -n 20 "$work/cpack.log")"
ls "$build"/*.deb >/dev/null 2>&1 || fail "cpack made no .deb: $(tail -n 20 "$work/cpack.log")"
echo "packager build: None with dpkg-buildflags, and its .deb"
