#!/usr/bin/env bash
# ./play.sh as a player runs it, on a build that is there (DORVALEN_PLAY_BUILD): from another
# folder, relative --drive and --record land in that folder, not in the clone; --help and
# --version answer without building, and without a build say what will be built; --install
# puts the game in ~/.local with a desktop entry that starts it.
#   play_script_test.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# play NAME [VAR=VALUE...] -- [OPTION...]: play.sh from $work/elsewhere; status in NAME.status.
play() {
    local name=$1
    shift
    local vars=()
    while [ "$1" != -- ]; do vars+=("$1") && shift; done
    shift
    local status=0
    (cd "$work/elsewhere" && env -i PATH=/usr/bin:/bin HOME="$work/home" \
        XDG_CONFIG_HOME="$work/config" DORVALEN_PLAY_BUILD="$build" "${vars[@]}" \
        "$source_dir/play.sh" "$@" >"$work/$name.out" 2>"$work/$name.err") || status=$?
    echo "$status" >"$work/$name.status"
}
status() { cat "$work/$1.status"; }
mkdir -p "$work/elsewhere/bugs" "$work/home"

# setup's YES, its key and one on its summary; the game's first move, then the keys run out.
printf 'key Tab Enter x\nwait 20000\nkey Space\nwait 14000\nkey 7\n' >"$work/keys"
play relative DORVALEN_VIDEO=headless DORVALEN_INPUT="$work/keys" -- \
    --drive my-drive --record bugs/first.keys
[ "$(status relative)" = 3 ] || fail "play.sh ended with $(status relative): $(cat "$work/relative.err")"
[ -f "$work/elsewhere/my-drive/Program Files/Dorvalen/GAME.EXE" ] ||
    fail "the relative drive is not in the caller's folder: $(cat "$work/relative.out")"
grep -qx 'key 7' "$work/elsewhere/bugs/first.keys" || fail "the relative recording is not there"
[ ! -e "$source_dir/my-drive" ] && [ ! -e "$source_dir/bugs" ] ||
    fail "play.sh wrote into the clone"

# --help and --version: the build there answers, and nothing is built.
play help -- --help
[ "$(status help)" = 0 ] && grep -q -- '--install' "$work/help.out" &&
    grep -q -- '--replay FILE' "$work/help.out" || fail "--help said: $(cat "$work/help.out")"
! grep -q '== building' "$work/help.out" || fail "--help built first"
play version -- --version
[ "$(cat "$work/version.out")" = "$("$build/dorvalen" --version)" ] ||
    fail "--version said: $(cat "$work/version.out")"
play nobuild DORVALEN_PLAY_BUILD="$work/none" -- --help
[ "$(status nobuild)" = 0 ] && grep -q "no build yet.*builds the game in $work/none" "$work/nobuild.out" ||
    fail "--help without a build said: $(cat "$work/nobuild.out")"
[ ! -e "$work/none" ] || fail "--help without a build built"

# --install: the launcher, its package and the menu entry in ~/.local.
play install -- --install
[ "$(status install)" = 0 ] || fail "--install ended with $(status install): $(cat "$work/install.err")"
local_dir="$work/home/.local"
entry="$local_dir/share/applications/org.dorvalen.Dorvalen.desktop"
[ -x "$local_dir/bin/dorvalen" ] && [ -f "$entry" ] &&
    [ -f "$local_dir/share/icons/hicolor/256x256/apps/org.dorvalen.Dorvalen.png" ] ||
    fail "--install left: $(cd "$work/home" && find . -type f | head -20)"
grep -qx "Exec=$local_dir/bin/dorvalen" "$entry" || fail "the entry starts: $(grep Exec "$entry")"
if command -v desktop-file-validate >/dev/null 2>&1; then
    desktop-file-validate "$entry" || fail "desktop-file-validate refuses the installed entry"
fi
[ "$("$local_dir/bin/dorvalen" --version)" = "$("$build/dorvalen" --version)" ] ||
    fail "the installed launcher does not run"
echo "play.sh: relative paths from the caller's folder; --help and --version; --install"
