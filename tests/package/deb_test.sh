#!/usr/bin/env bash
# The .deb of the player's build (player_build.sh): its name, its control fields, and contents
# that are exactly the install tree of that build.
#   deb_test.sh WORK
set -euo pipefail
work=$(cd "$1" && pwd)
build="$work/build"
fail() { echo "FAIL: $*" >&2; exit 1; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:[A-Z]*=//p' "$build/CMakeCache.txt")
arch=$(dpkg --print-architecture)
deb="$work/dorvalen_${version}_$arch.deb"
[ -f "$deb" ] || fail "no $(basename "$deb"); cpack made: $(ls "$work"/*.deb 2>/dev/null)"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = dorvalen ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version)"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture: $(field Architecture)"
[ "$(field Section)" = games ] || fail "Section: $(field Section)"
# Depends as dpkg-shlibdeps computes them from the binaries: SDL2 and zlib among them.
depends=$(field Depends)
names=$(sed 's/ ([^)]*)//g; s/, /\n/g' <<<"$depends")
for library in libsdl2-2.0-0 zlib1g libc6 libstdc++6; do
    grep -Fqx "$library" <<<"$names" || fail "Depends lacks $library: $depends"
done

# Its files are exactly what `cmake --install --strip` puts under /usr, byte for byte.
DESTDIR="$scratch/tree" cmake --install "$build" --prefix /usr --strip >/dev/null
want=$(cd "$scratch/tree" && find . -type f | sort)
got=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $NF}' | sort)
[ "$got" = "$want" ] || fail "the .deb's files differ from the install tree: $(diff <(echo "$want") <(echo "$got"))"
dpkg-deb -x "$deb" "$scratch/unpacked"
diff -r "$scratch/tree" "$scratch/unpacked" >/dev/null || fail "the .deb's files differ in content"
# Unpacked anywhere, its launcher finds its package.
"$scratch/unpacked/usr/bin/dorvalen" --version | grep -qx "dorvalen $version" ||
    fail "the unpacked launcher does not run"
echo "deb: $(basename "$deb"), Depends: $depends"
