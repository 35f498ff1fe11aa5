#!/usr/bin/env bash
# Installs what the build needs, builds the game as a player's build (Release, no tests) and
# plays it with the launcher of the build tree. The first run installs the game on drive C:
# with setup; after a `git pull` the launcher brings the installed game up to the new build
# and keeps the records. Options pass to the launcher (see ./play.sh --help); relative files
# and folders in them are taken against the folder you run it from.
#   ./play.sh --web [--port N]   builds the web package and serves it on 127.0.0.1 for a browser,
#                                on port 8637 unless told: the page's records belong to its address
#   ./play.sh --install          builds, and installs the game for you in ~/.local, on the menu
# DORVALEN_PLAY_BUILD names the build folder (build-play/ in the clone by default).
set -euo pipefail
caller=$PWD
cd "$(dirname "$0")"
here=$PWD
build=${DORVALEN_PLAY_BUILD:-$here/build-play}
case $build in /*) ;; *) build="$caller/$build" ;; esac
launcher="$build/dorvalen"

usage() {
    cat <<TEXT
Usage: ./play.sh [--web [--port N] | --install | OPTION...]
Builds DORVALEN GAME in $build (Release, no tests) and plays it with its launcher.
  --web        build the web package in build-web/ and serve it on 127.0.0.1, port 8637 or N
  --install    build, then install the game for you in ~/.local (on the menu, the command
               dorvalen in ~/.local/bin)
Any other options go to the launcher, dorvalen.
TEXT
}

# --help and --version answer from the build there is, without building.
for arg in "$@"; do
    case $arg in
        --help | --version)
            if [ -x "$launcher" ]; then
                [ "$arg" = --help ] && usage && echo
                cd "$caller" && exec "$launcher" "$@"
            fi
            usage
            echo
            echo "There is no build yet: ./play.sh installs the Debian packages the build needs," \
                "then builds the game in $build (about a minute), and plays it; its launcher's" \
                "own options are listed by ./play.sh --help after that."
            exit 0
            ;;
    esac
done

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
# Configured once; a build after a `git pull` configures itself anew where it must.
if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S . -B "$build" -G "Unix Makefiles" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
        >/dev/null
fi
cmake --build "$build" -j "$(nproc)" --target dorvalen >/dev/null

if [ "${1:-}" = "--install" ]; then
    prefix="$HOME/.local"
    echo "== installing in $prefix"
    cmake --build "$build" -j "$(nproc)" --target dorvalen desktop_icons >/dev/null
    cmake --install "$build" --prefix "$prefix" --strip >/dev/null
    # The menu starts the installed launcher wherever ~/.local/bin is not on its PATH.
    entry="$prefix/share/applications/org.dorvalen.Dorvalen.desktop"
    exec_line="Exec=$prefix/bin/dorvalen"
    case $prefix in *[[:space:]]*) exec_line="Exec=\"$prefix/bin/dorvalen\"" ;; esac
    sed -i "s|^Exec=dorvalen\$|$exec_line|" "$entry"
    command -v update-desktop-database >/dev/null 2>&1 &&
        update-desktop-database -q "$prefix/share/applications" || true
    command -v gtk-update-icon-cache >/dev/null 2>&1 &&
        gtk-update-icon-cache -q -t "$prefix/share/icons/hicolor" || true
    echo "DORVALEN GAME is installed for you: on the menu (Games), and as $prefix/bin/dorvalen."
    echo "To remove it: xargs rm < $build/install_manifest.txt"
    exit 0
fi
cd "$caller"
exec "$launcher" "$@"
