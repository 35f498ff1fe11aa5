#!/usr/bin/env bash
# Installs what the build needs, builds the game as a player's build (Release, no tests) and
# plays it with the launcher of the build tree. The first run installs the game on drive C:
# with setup; after a `git pull` the launcher brings the installed game up to the new build
# and keeps the records. Options pass to the launcher (see ./play.sh --help).
#   ./play.sh --web [--port N]   builds the web package and serves it on 127.0.0.1 for a browser,
#                                on port 8637 unless told: the page's records belong to its address
set -euo pipefail
cd "$(dirname "$0")"
source tools/packages.sh

if [ "${1:-}" = "--web" ]; then
    port=8637
    if [ "${2:-}" = "--port" ]; then
        port=${3:-}
        if ! [[ "$port" =~ ^[0-9]+$ ]] || [ "$port" -lt 1 ] || [ "$port" -gt 65535 ]; then
            echo "error: --port needs a port from 1 to 65535" >&2
            exit 2
        fi
    elif [ $# -gt 1 ]; then
        echo "usage: ./play.sh --web [--port N]" >&2
        exit 2
    fi
    install_packages "${BUILD_PACKAGES[@]}" "${WEB_PACKAGES[@]}"
    install_node
    echo "== building the web package in build-web"
    tools/build_web.sh build-web >/dev/null
    # build-web/site is a static folder: any static server can serve it as well.
    exec node web/serve.mjs build-web/site "$port"
fi
install_packages "${BUILD_PACKAGES[@]}"

echo "== building"
cmake -S . -B build-play -G "Unix Makefiles" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
    >/dev/null
cmake --build build-play -j "$(nproc)" --target dorvalen >/dev/null
exec build-play/dorvalen "$@"
