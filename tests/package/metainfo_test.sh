#!/usr/bin/env bash
# The addresses of the metainfo and of the copyright file come from the build's cache variables
# alone: none at all by default, and the given ones when a build is given them. Either way the
# metainfo passes appstreamcli's pedantic validation.
#   metainfo_test.sh WORK
set -euo pipefail
work=$1
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
fail() { echo "FAIL: $*" >&2; exit 1; }
rm -rf "$work"
mkdir -p "$work"

# name|home page|screenshots' base address|the base the images must have
site=https://games.example/dorvalen
cases=(
    "none|||"
    "given|$site|$site/pictures/|$site/pictures"
)
for entry in "${cases[@]}"; do
    IFS='|' read -r name homepage pictures base <<<"$entry"
    build="$work/$name"
    cmake -S "$source_dir" -B "$build" -G "Unix Makefiles" -DBUILD_TESTING=OFF \
        -DDORVALEN_HOMEPAGE_URL="$homepage" -DDORVALEN_SCREENSHOT_URL="$pictures" \
        >"$work/$name.log" 2>&1 || fail "$name: configuring failed: $(tail -n 20 "$work/$name.log")"
    cmake --build "$build" --target package_documents >>"$work/$name.log" 2>&1 ||
        fail "$name: the documents were not made: $(tail -n 20 "$work/$name.log")"
    metainfo="$build/packaging/org.dorvalen.Dorvalen.metainfo.xml"
    copyright="$build/packaging/copyright"
    appstreamcli validate --no-net --pedantic "$metainfo" >"$work/$name.as" 2>&1 ||
        fail "$name: appstreamcli refuses the metainfo: $(cat "$work/$name.as")"
    grep -q '<project_license>MIT</project_license>' "$metainfo" || fail "$name: no project licence"
    grep -q '<metadata_license>' "$metainfo" || fail "$name: no metadata licence"
    if [ -z "$homepage" ]; then
        ! grep -n '://' "$metainfo" || fail "$name: an address in the metainfo"
        ! grep -v '^Format: ' "$copyright" | grep -n '://' ||
            fail "$name: an address in the copyright file"
        continue
    fi
    grep -qx "  <url type=\"homepage\">$homepage</url>" "$metainfo" || fail "$name: the home page"
    grep -qx "Source: $homepage" "$copyright" || fail "$name: the copyright file's Source"
    images=$(grep -o '<image[^>]*>[^<]*</image>' "$metainfo" | sed 's|<[^>]*>||g')
    [ -n "$images" ] || fail "$name: no screenshots"
    for image in $images; do
        [ "${image%/*}" = "$base" ] || fail "$name: screenshot $image is not under $base"
        [ -f "$source_dir/docs/pictures/${image##*/}" ] ||
            fail "$name: screenshot ${image##*/} is not in docs/pictures"
    done
done
echo "metainfo: no address by default, the given ones otherwise, valid either way"
