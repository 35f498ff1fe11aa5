#!/usr/bin/env bash
# A `cmake --install` from the player's build, then `cpack` in the same folder, as the README has
# a player do both: the install manifest still lists exactly the install's files, and the
# uninstall target removes exactly them and the game's own folders, nothing of somebody else's:
# into a prefix inside a folder that happens to be named dorvalen, and into a DESTDIR.
#   uninstall_test.sh WORK
set -euo pipefail
build=$(cd "$1/build" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# name|DESTDIR|prefix (a prefix under a DESTDIR exists nowhere else on this machine)
cases=(
    "prefix||$scratch/dorvalen/prefix"
    "destdir|$scratch/stage|/opt/dorvalen-uninstall-test-$$"
)
for entry in "${cases[@]}"; do
    IFS='|' read -r name destdir prefix <<<"$entry"
    [ -z "$destdir" ] || [ ! -e "$prefix" ] || fail "$name: $prefix exists on this machine"
    root="$destdir$prefix"
    # Somebody else's file in a folder the install shares.
    other="$root/share/applications/other.desktop"
    mkdir -p "${other%/*}"
    echo '[Desktop Entry]' >"$other"
    files() { (cd "$root" && find . -type f -o -type l | sed "s|^\.|$prefix|" | sort); }

    DESTDIR="$destdir" cmake --install "$build" --prefix "$prefix" >"$scratch/install.log" ||
        fail "$name: cmake --install failed: $(cat "$scratch/install.log")"
    manifest="$build/install_manifest.txt"
    cp "$manifest" "$scratch/manifest"
    installed=$(files | grep -vx "$prefix/share/applications/other.desktop")
    [ "$(sort "$manifest")" = "$installed" ] ||
        fail "$name: the manifest is not the install: $(diff <(sort "$manifest") <(echo "$installed"))"

    (cd "$build" && cpack -G DEB >"$scratch/cpack.log" 2>&1) ||
        fail "$name: cpack failed: $(tail -n 20 "$scratch/cpack.log")"
    cmp -s "$scratch/manifest" "$manifest" ||
        fail "$name: cpack rewrote the install manifest: $(diff "$scratch/manifest" "$manifest" | head)"

    # Whatever DESTDIR the uninstall is run with, it removes the install's own files.
    env -u DESTDIR cmake --build "$build" --target uninstall >"$scratch/uninstall.log" 2>&1 ||
        fail "$name: the uninstall target failed: $(tail -n 20 "$scratch/uninstall.log")"
    [ "$(files)" = "$prefix/share/applications/other.desktop" ] ||
        fail "$name: the uninstall left or took files: $(files)"
    for folder in lib/dorvalen share/doc/dorvalen; do
        [ ! -e "$root/$folder" ] || fail "$name: the uninstall left $folder"
    done
    for folder in share/applications share/man/man6; do
        [ -d "$root/$folder" ] || fail "$name: the uninstall took the shared folder $folder"
    done
    # Again, over nothing: it says so and succeeds.
    cmake --build "$build" --target uninstall >"$scratch/again.log" 2>&1 ||
        fail "$name: a second uninstall failed: $(tail -n 5 "$scratch/again.log")"
    grep -q "already gone: $root/bin/dorvalen" "$scratch/again.log" ||
        fail "$name: a second uninstall does not say what is gone: $(cat "$scratch/again.log")"
done
echo "uninstall: the manifest survives cpack, and uninstall removes exactly the install"
