#!/usr/bin/env bash
# Installs what the build and the tests need, then builds and runs every test twice:
# a plain build, and one under AddressSanitizer and UndefinedBehaviorSanitizer. The plain build
# also builds the web package (build/web) and tests it in headless Chromium.
set -euo pipefail
cd "$(dirname "$0")"
source tools/packages.sh
install_packages "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}" "${WEB_PACKAGES[@]}"
install_web_test_packages

jobs=$(nproc)
run_suite() {
    local dir=$1
    shift
    echo "== building in $dir"
    cmake -S . -B "$dir" -G "Unix Makefiles" "$@" >/dev/null
    cmake --build "$dir" -j "$jobs"
    echo "== testing in $dir"
    ctest --test-dir "$dir" --output-on-failure -j "$jobs" --timeout 600
}

run_suite build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDORVALEN_WERROR=ON -DDORVALEN_WEB=ON
# Without video, so that the captures' animated-PNG fallback is tested as well.
run_suite build-sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDORVALEN_SANITIZE=ON -DDORVALEN_WERROR=ON \
    -DDORVALEN_VIDEO=OFF

# The parsers and the winner list under libFuzzer, a few seconds each (tests/fuzz/run.sh).
echo "== fuzzing in build-fuzz"
tests/fuzz/run.sh 12
