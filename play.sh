#!/usr/bin/env bash
# Installs what the build needs, builds the game as a player's build (Release, no tests) and
# plays it with the launcher of the build tree. The first run installs the game on drive C:
# with setup; after a `git pull` the launcher brings the installed game up to the new build
# and keeps the records. Options pass to the launcher (see ./play.sh --help).
#   ./play.sh --web     builds the web package and serves it on 127.0.0.1 for a browser
set -euo pipefail
cd "$(dirname "$0")"
source tools/packages.sh

if [ "${1:-}" = "--web" ]; then
    install_packages "${BUILD_PACKAGES[@]}" "${WEB_PACKAGES[@]}"
    install_node
    echo "== building the web package in build-web"
    tools/build_web.sh build-web >/dev/null
    # build-web/site is a static folder: any static server can serve it as well.
    exec node web/serve.mjs build-web/site
fi
install_packages "${BUILD_PACKAGES[@]}"

echo "== building"
cmake -S . -B build-play -G "Unix Makefiles" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
    >/dev/null
cmake --build build-play -j "$(nproc)" --target dorvalen >/dev/null
exec build-play/dorvalen "$@"
