#!/usr/bin/env bash
# Installs what the build needs, builds, and starts the game in a window.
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
cmake -S . -B build-play -G "Unix Makefiles" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build build-play -j "$(nproc)" --target game support_files >/dev/null

drive="${DORVALEN_DRIVE_C:-${XDG_DATA_HOME:-$HOME/.local/share}/dorvalen/drive_c}"
export DORVALEN_DRIVE_C="$drive"

# The game is installed the way the product intends: the first time, setup (run from build-play/dist,
# beside its SUPPORT folder) puts it on drive C:; afterwards the installed copy starts at once.
# Drive C: matches names without regard to case, so the look-ups here do too.
on_drive() { find "${drive%/}" -ipath "${drive%/}/$1" -print -quit 2>/dev/null; }
if [ -z "$(on_drive 'WINDOWS/Dorvalen/EGAVGA.BGI')" ]; then
    cmake --build build-play -j "$(nproc)" --target setup uninstaller >/dev/null
    echo "== installing the game on drive C: ($drive)"
    (cd build-play/dist && ./setup) || { echo "setup did not install the game" >&2; exit 1; }
fi
game=$(on_drive 'Program Files/Dorvalen/GAME.EXE')
if [ -z "$game" ]; then
    if [ -z "$(on_drive 'WINDOWS/Dorvalen/EGAVGA.BGI')" ]; then
        echo "setup ended without installing the game: run ./play.sh again and answer YES" >&2
    else
        echo "drive C: ($drive) holds an installation without $drive/Program Files/Dorvalen/GAME.EXE;" \
             "delete $drive/WINDOWS/Dorvalen/EGAVGA.BGI and run ./play.sh again to install anew" >&2
    fi
    exit 1
fi
cd "$(dirname "$game")"
exec ./"$(basename "$game")"
