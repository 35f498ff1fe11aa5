#!/usr/bin/env bash
# The C++ files that .clang-format holds, in one list: every .cpp and .h of the repository.
#
#   tools/format.sh                   formats them in place
#   tools/format.sh --check           lists the places that differ and ends with 1 (tree.format)
#   tools/format.sh --list            prints the list
#
# CLANG_FORMAT names the program (default clang-format); the check's version is the one
# tools/packages.sh installs, as another version may place some lines differently.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
clang_format=${CLANG_FORMAT:-clang-format}

if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    mapfile -t files < <(git ls-files -- '*.cpp' '*.h')
else
    mapfile -t files < <(find . -path './build*' -prune -o -path '*/node_modules' -prune -o \
                              \( -name '*.cpp' -o -name '*.h' \) -type f -printf '%P\n' | sort)
fi
[ "${#files[@]}" -gt 0 ] || { echo "error: no C++ files found under $root" >&2; exit 1; }

case ${1:-} in
    "") exec "$clang_format" -i "${files[@]}" ;;
    --check) exec "$clang_format" --dry-run -Werror "${files[@]}" ;;
    --list) printf '%s\n' "${files[@]}" ;;
    *) echo "usage: tools/format.sh [--check | --list]" >&2; exit 2 ;;
esac
