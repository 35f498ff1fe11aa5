#!/usr/bin/env bash
# Installs what the build needs, builds the game as a player's build (Release, no tests) and
# plays it with the launcher of the build tree. The first run installs the game on drive C:
# with setup; after a `git pull` the launcher brings the installed game up to the new build
# and keeps the records. Options pass to the launcher (see ./play.sh --help).
set -euo pipefail
cd "$(dirname "$0")"
source tools/packages.sh
install_packages "${BUILD_PACKAGES[@]}"

echo "== building"
cmake -S . -B build-play -G "Unix Makefiles" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
    >/dev/null
cmake --build build-play -j "$(nproc)" --target dorvalen >/dev/null
exec build-play/dorvalen "$@"
