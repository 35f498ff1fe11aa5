#!/usr/bin/env bash
# Every path of the repository that docs/QUIRKS.md, HACKING.md or a README names in backticks
# exists in it. A name is taken for a path of the repository when its first part is a file or
# folder at the top (`screen/pc/disk.cpp`) or, in a README, beside the README (`rig/` in
# tests/README.md); it must then be found from there, or be the end of a path that is (an
# include's spelling: `dialogs/widgets.h`); a program named by its path is found by its source
# (`tools/mkicon`). A bare file name of a source kind (`graph.cpp`) must exist somewhere. Host
# paths (`drive_c/...`, `/dev/full`), build folders and placeholders (<n>, NAME, *) are not
# checked.
#
#   paths_test.sh SOURCE_DIR
set -euo pipefail
root=$(cd "${1:?usage: paths_test.sh SOURCE_DIR}" && pwd)
cd "$root"

if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    mapfile -t tracked < <(git ls-files)
else
    mapfile -t tracked < <(find . -path './build*' -prune -o -path '*/node_modules' -prune -o \
                                -type f -printf '%P\n')
fi
declare -A known=() base_names=()
for file in "${tracked[@]}"; do
    base_names[${file##*/}]=1
    path=$file
    known[$path]=1
    # Sources of programs: tools/mkicon.cpp stands for tools/mkicon.
    stem=${path%.*}
    [ -n "$stem" ] && known[$stem]=1
    while [[ $path == */* ]]; do
        path=${path%/*}
        known[$path]=1
    done
done
tails=$(printf '/%s\n' "${tracked[@]}")

# found PATH: PATH (a folder may end in /) is a tracked file or folder, or the end of one.
found() {
    local path=${1%/}
    [ -n "${known[$path]:-}" ] && return 0
    grep -qF -- "/$path" <<<"$tails" && grep -qE -- "/$path(/|$)" <<<"$tails"
}

failed=0
for document in README.md HACKING.md docs/QUIRKS.md $(printf '%s\n' "${tracked[@]}" | grep '/README.md$'); do
    [ -f "$document" ] || continue
    folder=$(dirname "$document")
    while IFS=: read -r number name; do
        case $name in
            *'<'* | *'>'* | *'*'* | *'...'* | *' '* | *'$'* | *'='* | -* | /* | .* | ~*) continue ;;
        esac
        first=${name%%/*}
        if [[ $name == */* ]]; then
            if [ -n "${known[$first]:-}" ]; then
                found "$name" && continue
            elif [ "$folder" != . ] && [ -n "${known[$folder/$first]:-}" ]; then
                found "$folder/$name" || found "$name" && continue
            else
                continue
            fi
        elif [[ $name =~ \.(cpp|h|sh|mjs|js|py|cmake)$ ]]; then
            [ -n "${base_names[$name]:-}" ] && continue
        else
            continue
        fi
        echo "$document:$number: \`$name\` names no file of the repository" >&2
        failed=1
    done < <(grep -no '`[^`]*`' "$document" | sed 's/`//g')
done
exit "$failed"
