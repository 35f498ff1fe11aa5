#!/usr/bin/env bash
# Builds the web package with emscripten in BUILD_FOLDER (default build-web/): the static page in
# BUILD_FOLDER/site, the same programs for Node in BUILD_FOLDER/node.
#
#   tools/build_web.sh [BUILD_FOLDER] [cmake options...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath -m "${1:-$root/build-web}")
shift || true
for tool in em-config emcc node; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "error: the web package needs $tool (Debian packages emscripten and nodejs;" \
             "tools/packages.sh installs them)" >&2
        exit 1
    fi
done
# Debian's emscripten finds its JavaScript parser among the system's Node modules.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
toolchain=$(em-config EMSCRIPTEN_ROOT)/cmake/Modules/Platform/Emscripten.cmake
# The build-time generator runs under the plain Node, not with the flags emscripten would add.
cmake -S "$root" -B "$build" -G "Unix Makefiles" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_CROSSCOMPILING_EMULATOR="$(command -v node)" \
    "$@" >/dev/null
# As many jobs as the build this one runs in was given (make passes its -j on in MAKEFLAGS),
# or CMAKE_BUILD_PARALLEL_LEVEL, or DORVALEN_JOBS; else one per processor.
jobs=${DORVALEN_JOBS:-}
if [ -z "$jobs" ] && [[ " ${MAKEFLAGS:-} " =~ \ -j([0-9]+)\  ]]; then jobs=${BASH_REMATCH[1]}; fi
jobs=${jobs:-${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}}
cmake --build "$build" -j "$jobs"
