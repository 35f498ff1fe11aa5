#!/usr/bin/env bash
# `cmake --install` into a scratch DESTDIR, as a packager runs it: the tree it makes, the
# desktop files checked by their own validators, the licences as they are in the source, and
# the installed launcher played headless
# through a player's first run, a later run, an update, a repair and its options.
#   install_test.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
cache() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }

version=$(cache CMAKE_PROJECT_VERSION)
libdir=$(cache CMAKE_INSTALL_LIBDIR)
app=org.dorvalen.Dorvalen
root="$work/root"
DESTDIR="$root" cmake --install "$build" --prefix /usr --strip >"$work/install.log" ||
    fail "cmake --install failed: $(cat "$work/install.log")"

# --- the tree -------------------------------------------------------------------------------
expected=(
    usr/bin/dorvalen
    "usr/$libdir/dorvalen/setup" "usr/$libdir/dorvalen/SHA256SUMS"
    "usr/$libdir/dorvalen/SUPPORT/"{GAME.EXE,END.EXE,EGAVGA.bgi,BOLD.chr,SANS.chr,TRIP.chr}
    "usr/share/applications/$app.desktop"
    "usr/share/metainfo/$app.metainfo.xml"
    usr/share/man/man6/dorvalen.6.gz
    usr/share/doc/dorvalen/{LICENSE,CONSOLE-FONTS-LICENSE,HERSHEY-LICENSE}
)
for size in 16 32 48 64 128 256; do
    expected+=("usr/share/icons/hicolor/${size}x$size/apps/$app.png")
done
got=$(cd "$root" && find . -type f -o -type l | sed 's|^\./||' | sort)
want=$(printf '%s\n' "${expected[@]}" | sort)
[ "$got" = "$want" ] || fail "the install tree differs: $(diff <(echo "$want") <(echo "$got"))"
# The list of hashes is made over the stripped files that are shipped.
(cd "$root/usr/$libdir/dorvalen" && sha256sum --quiet -c SHA256SUMS) ||
    fail "the installed SHA256SUMS does not match the installed package"

pkg="$root/usr/$libdir/dorvalen"
for program in usr/bin/dorvalen "usr/$libdir/dorvalen/setup" \
    "usr/$libdir/dorvalen/SUPPORT/GAME.EXE" "usr/$libdir/dorvalen/SUPPORT/END.EXE"; do
    [ -x "$root/$program" ] || fail "$program cannot be run"
    file "$root/$program" | grep -q ', stripped' || fail "$program is not stripped"
done
for size in 16 32 48 64 128 256; do
    file "$root/usr/share/icons/hicolor/${size}x$size/apps/$app.png" |
        grep -q "PNG image data, $size x $size," || fail "the ${size}px icon is no ${size}x$size PNG"
done

# --- the desktop files ------------------------------------------------------------------------
desktop="$root/usr/share/applications/$app.desktop"
metainfo="$root/usr/share/metainfo/$app.metainfo.xml"
desktop-file-validate "$desktop" || fail "desktop-file-validate refuses $app.desktop"
appstreamcli validate --no-net --pedantic "$metainfo" >"$work/as.log" 2>&1 ||
    fail "appstreamcli refuses the metainfo: $(cat "$work/as.log")"
grep -qx 'Categories=Game;BoardGame;' "$desktop" || fail "the desktop entry's categories"
grep -qx 'StartupWMClass=dorvalen' "$desktop" || fail "the desktop entry's StartupWMClass"
grep -qx 'Exec=dorvalen' "$desktop" || fail "the desktop entry does not start dorvalen"
grep -qx "Icon=$app" "$desktop" || fail "the desktop entry's icon is not the installed one"
grep -q "<launchable type=\"desktop-id\">$app.desktop</launchable>" "$metainfo" ||
    fail "the metainfo does not name the desktop entry"
LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$root/usr/share/man/man6/dorvalen.6.gz" \
    >"$work/man.txt" 2>"$work/man.err" || fail "man -l fails: $(cat "$work/man.err")"
[ ! -s "$work/man.err" ] || fail "man -l warns: $(cat "$work/man.err")"
grep -q -- '--uninstall' "$work/man.txt" || fail "the man page does not render its options"
for notice in LICENSE tools/fonts/CONSOLE-FONTS-LICENSE tools/fonts/HERSHEY-LICENSE; do
    cmp -s "$source_dir/$notice" "$root/usr/share/doc/dorvalen/${notice##*/}" ||
        fail "the installed ${notice##*/} differs from $notice"
done

# --- the installed launcher, headless -------------------------------------------------------
drive="$work/drive_c"
login=$(id -un)
program_dir="$drive/Program Files/Dorvalen"
install_dir="$drive/WINDOWS/Dorvalen"
start_menu="$drive/Documents and Settings/$login/Start Menu/Programs/dorvalen"

# launch NAME LAUNCHER [OPTION...] (keys in $work/keys): runs with a small environment (fewer
# than nine entries: the start-menu folder is the login name's); status in $work/NAME.status.
launch() {
    local name=$1 launcher=$2
    shift 2
    local status=0
    mkdir -p "$work/$name"
    (cd "$work" && env -i PATH=/usr/bin:/bin HOME="$work" DORVALEN_VIDEO=headless \
        DORVALEN_DRIVE_C="$drive" DORVALEN_INPUT="$work/keys" DORVALEN_SHOTS="$work/$name" \
        "$launcher" "$@" >"$work/$name.out" 2>"$work/$name.err") || status=$?
    echo "$status" >"$work/$name.status"
}
status() { cat "$work/$1.status"; }
keys() { printf '%s\n' "$@" >"$work/keys"; }
same() { cmp -s "$1" "$2" || fail "$3: $2 differs from $1"; }
# installed_from PACKAGE WHEN: every installed program, driver and font equals the package's.
installed_from() {
    local p=$1/SUPPORT
    for name in GAME.EXE END.EXE; do same "$p/$name" "$program_dir/$name" "$2"; done
    same "$p/GAME.EXE" "$start_menu/GAME.EXE" "$2"
    same "$p/END.EXE" "$start_menu/UNINSTAL.EXE" "$2"
    same "$p/EGAVGA.bgi" "$install_dir/EGAVGA.BGI" "$2"
    for font in BOLD SANS TRIP; do same "$p/$font.chr" "$install_dir/$font.CHR" "$2"; done
}

# The first run: setup installs (YES, the key it waits for, a key on the summary screen), then
# the game starts and plays the same keys until they run out (status 3 passes through).
keys "key Tab Enter x" "wait 20000" "key Space"
launch first "$root/usr/bin/dorvalen"
[ "$(status first)" = 3 ] || fail "the first run ended with $(status first): $(cat "$work/first.err")"
grep -q "installing the game on drive C: ($drive): .*press a key after the thank-you screen" \
    "$work/first.out" ||
    fail "the first run does not say it installs: $(cat "$work/first.out")"
installed_from "$pkg" "after the first run"
grep -qx 'input script ended' "$work/first.err" || fail "the game did not run after setup"

# A later run starts the installed game at once: it shows what the package's game shows.
keys "wait 14000" "shot board" "key 7 5"
launch second "$root/usr/bin/dorvalen"
[ "$(status second)" = 3 ] || fail "the second run ended with $(status second)"
[ ! -s "$work/second.out" ] || fail "the second run says: $(cat "$work/second.out")"
mkdir -p "$work/direct"
(cd "$program_dir" && env -i PATH=/usr/bin:/bin DORVALEN_VIDEO=headless DORVALEN_DRIVE_C="$drive" \
    DORVALEN_INPUT="$work/keys" DORVALEN_SHOTS="$work/direct" ./GAME.EXE 2>/dev/null) || true
same "$work/direct/board.png" "$work/second/board.png" "the board of the second run"
same "$work/direct/exit.png" "$work/second/exit.png" "the last screen of the second run"

# An update: the tree moved elsewhere, its programs changed; they replace the installed ones
# byte for byte, DATA.DAT stays as it was, and a run after that writes nothing.
printf 'winner%.0s' {1..20} >"$install_dir/data.dat"
cp "$install_dir/data.dat" "$work/records"
moved="$work/moved"
mkdir -p "$moved" && cp -a "$root/usr" "$moved/"
new="$moved/usr/$libdir/dorvalen"
# GAME.EXE changes in place, keeping its size: contents decide, not sizes.
size=$(stat -c %s "$new/SUPPORT/GAME.EXE")
LC_ALL=C sed -i 's/LOOSER NAME/LOSERS NAME/' "$new/SUPPORT/GAME.EXE"
[ "$(stat -c %s "$new/SUPPORT/GAME.EXE")" = "$size" ] && ! cmp -s "$new/SUPPORT/GAME.EXE" \
    "$pkg/SUPPORT/GAME.EXE" || fail "the same-size change of GAME.EXE did not take"
printf 'a newer build' >>"$new/SUPPORT/END.EXE"
(cd "$new" && sha256sum setup SUPPORT/* >SHA256SUMS)  # as its build makes it
keys "wait 14000"
launch update "$moved/usr/bin/dorvalen"
[ "$(status update)" = 3 ] || fail "the update run ended with $(status update): $(cat "$work/update.err")"
[ "$(wc -l <"$work/update.out")" = 1 ] && grep -q "updated the installed game" "$work/update.out" ||
    fail "the update is not said in one line: $(cat "$work/update.out")"
installed_from "$new" "after the update"
same "$work/records" "$install_dir/data.dat" "the records after the update"
launch current "$moved/usr/bin/dorvalen"
[ ! -s "$work/current.out" ] || fail "a current installation was updated: $(cat "$work/current.out")"
# The drive notes the version that installed it; an older package replacing a newer
# installation says so rather than "updated".
[ "$(cat "$drive/.dorvalen-version")" = "$version" ] ||
    fail "the drive notes version '$(cat "$drive/.dorvalen-version")'"
echo 99.0.1 >"$drive/.dorvalen-version"
launch older "$root/usr/bin/dorvalen"
grep -q "of version 99.0.1 on drive C: ($drive) replaced by version $version (older)" \
    "$work/older.out" || fail "a step back is not said: $(cat "$work/older.out")"
[ "$(cat "$drive/.dorvalen-version")" = "$version" ] || fail "the step back was not noted"
installed_from "$pkg" "after the step back"

# An incomplete installation (the driver there, GAME.EXE gone, a font cut short) is repaired.
rm "$program_dir/GAME.EXE"
head -c 100 "$new/SUPPORT/TRIP.chr" >"$install_dir/TRIP.CHR"
launch repair "$moved/usr/bin/dorvalen"
[ "$(status repair)" = 3 ] || fail "the repair run ended with $(status repair): $(cat "$work/repair.err")"
grep -q "repaired the incomplete installation" "$work/repair.out" ||
    fail "the repair is not said: $(cat "$work/repair.out")"
installed_from "$new" "after the repair"
same "$work/records" "$install_dir/data.dat" "the records after the repair"

# --- options ----------------------------------------------------------------------------------
launch version "$root/usr/bin/dorvalen" --version
[ "$(status version)" = 0 ] && [ "$(cat "$work/version.out")" = "dorvalen $version" ] ||
    fail "--version says '$(cat "$work/version.out")'"
launch help "$root/usr/bin/dorvalen" --help
for option in --help --version --setup --uninstall --drive; do
    grep -q -- "$option" "$work/help.out" || fail "--help does not list $option"
done
for bad in --bogus -x extra --drive --version=1; do
    launch bad "$root/usr/bin/dorvalen" $bad
    [ "$(status bad)" = 2 ] && [ "$(wc -l <"$work/bad.err")" = 1 ] ||
        fail "'$bad' ended with $(status bad): $(cat "$work/bad.err")"
done
: >"$work/a-file"
launch nodrive "$root/usr/bin/dorvalen" --drive a-file
[ "$(status nodrive)" = 1 ] && [ "$(wc -l <"$work/nodrive.err")" = 1 ] &&
    grep -q "$work/a-file.*not a folder" "$work/nodrive.err" ||
    fail "an unusable drive: status $(status nodrive): $(cat "$work/nodrive.err")"
# A relative drive is taken against the folder the launcher starts in, for every program.
keys "key Tab Enter x" "wait 20000" "key Space"
launch relative "$root/usr/bin/dorvalen" --drive "relative/drive"
[ -f "$work/relative/drive/Program Files/Dorvalen/GAME.EXE" ] ||
    fail "setup did not install on the relative drive: $(cat "$work/relative.err")"
# The launcher alone, without its package, names the places it looked in.
mkdir -p "$work/lone" && cp "$root/usr/bin/dorvalen" "$work/lone/"
launch alone "$work/lone/dorvalen"
[ "$(status alone)" = 1 ] && grep -q "package is missing" "$work/alone.err" ||
    fail "a launcher without a package: $(status alone): $(cat "$work/alone.err")"

# --uninstall runs the installed END.EXE: the game goes, the records stay.
keys "wait 1000" "key Tab Enter" "wait 1000" "key Space"
launch uninstall "$moved/usr/bin/dorvalen" --uninstall
[ "$(status uninstall)" = 0 ] || fail "--uninstall ended with $(status uninstall): $(cat "$work/uninstall.err")"
[ ! -e "$program_dir/GAME.EXE" ] && [ ! -e "$install_dir/EGAVGA.BGI" ] ||
    fail "--uninstall left the game"
same "$work/records" "$install_dir/data.dat" "the records after --uninstall"
echo "install: tree, desktop files and launcher runs as expected"
