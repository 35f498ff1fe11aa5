#!/usr/bin/env bash
# A `cmake --install --prefix P` from the player's build, then `cpack` in the same folder, as the
# README has a player do both: the install manifest still lists exactly P's files, and the
# uninstall target removes exactly them and the game's own folders, nothing of somebody else's.
#   uninstall_test.sh WORK
set -euo pipefail
build=$(cd "$1/build" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

prefix="$scratch/prefix"
# Somebody else's file in a folder the install shares.
mkdir -p "$prefix/share/applications"
echo '[Desktop Entry]' >"$prefix/share/applications/other.desktop"
files_in_prefix() { (cd "$prefix" && find . -type f -o -type l | sed "s|^\.|$prefix|" | sort); }

cmake --install "$build" --prefix "$prefix" >"$scratch/install.log" ||
    fail "cmake --install failed: $(cat "$scratch/install.log")"
manifest="$build/install_manifest.txt"
cp "$manifest" "$scratch/manifest"
installed=$(files_in_prefix | grep -vx "$prefix/share/applications/other.desktop")
[ "$(sort "$manifest")" = "$installed" ] ||
    fail "the manifest is not the install: $(diff <(sort "$manifest") <(echo "$installed"))"

(cd "$build" && cpack -G DEB >"$scratch/cpack.log" 2>&1) ||
    fail "cpack failed: $(tail -n 20 "$scratch/cpack.log")"
cmp -s "$scratch/manifest" "$manifest" ||
    fail "cpack rewrote the install manifest: $(diff "$scratch/manifest" "$manifest" | head)"

cmake --build "$build" --target uninstall >"$scratch/uninstall.log" 2>&1 ||
    fail "the uninstall target failed: $(tail -n 20 "$scratch/uninstall.log")"
[ "$(files_in_prefix)" = "$prefix/share/applications/other.desktop" ] ||
    fail "the uninstall left or took files: $(files_in_prefix)"
for folder in lib/dorvalen share/doc/dorvalen; do
    [ ! -e "$prefix/$folder" ] || fail "the uninstall left $folder"
done
[ -d "$prefix/share/applications" ] || fail "the uninstall took a shared folder"
# Again, over nothing: it says so and succeeds.
cmake --build "$build" --target uninstall >"$scratch/again.log" 2>&1 ||
    fail "a second uninstall failed: $(tail -n 5 "$scratch/again.log")"
grep -q "already gone: $prefix/bin/dorvalen" "$scratch/again.log" ||
    fail "a second uninstall does not say what is gone: $(cat "$scratch/again.log")"
echo "uninstall: the manifest survives cpack, and uninstall removes exactly the install"
