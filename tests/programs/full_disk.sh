#!/usr/bin/env bash
# A drive C: that fills up while setup copies: a small tmpfs of our own, mounted where this runs
# as root (skipped elsewhere). No target is left cut short under its name, the failure lines say
# the way back, and it leads back: END.EXE, then setup with room, installs everything.
set -euo pipefail
dist=$(cd "$1" && pwd)
skip() { echo "skipped: $*"; exit 77; }
[ "$(id -u)" = 0 ] || skip "mounting a small tmpfs needs root"
work=$(mktemp -d)
drive="$work/drive_c"
mkdir "$drive"
mounted=0
cleanup() {
    if [ "$mounted" = 1 ]; then umount "$drive" || umount -l "$drive"; fi
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

support="$dist/SUPPORT"
size() { stat -c %s "$1"; }
# Room for GAME.EXE and half of END.EXE: the second copies of both fail, the driver and the
# fonts still fit once the failed copies have given their room back.
room=$(( ($(size "$support/GAME.EXE") + $(size "$support/END.EXE") / 2) / 1024 + 64 ))
mount -t tmpfs -o "size=${room}k" dorvalen-full "$drive" 2>/dev/null ||
    skip "this host lets no tmpfs be mounted"
mounted=1

login=$(id -un)
program_dir="$drive/Program Files/Dorvalen"
install_dir="$drive/WINDOWS/Dorvalen"
start_menu="$drive/Documents and Settings/$login/Start Menu/Programs/dorvalen"

# run DIR PROGRAM KEYS...: PROGRAM in DIR on the headless PC; prints the exit status.
run() {
    local dir=$1 program=$2
    shift 2
    printf '%s\n' "$@" >"$work/keys"
    local status=0
    (cd "$dir" && env -i PATH=/usr/bin:/bin HOME="$work" DORVALEN_VIDEO=headless \
        DORVALEN_DRIVE_C="$drive" DORVALEN_INPUT="$work/keys" \
        ${ASAN_OPTIONS:+ASAN_OPTIONS="$ASAN_OPTIONS"} "$program" 2>"$work/stderr") || status=$?
    echo "$status"
}

# Every target that is there holds its whole source, and nothing else lies beside them.
check_targets() {
    local pair target source
    for pair in "$program_dir/GAME.EXE:GAME.EXE" "$program_dir/END.EXE:END.EXE" \
        "$start_menu/GAME.EXE:GAME.EXE" "$start_menu/UNINSTAL.EXE:END.EXE" \
        "$install_dir/EGAVGA.BGI:EGAVGA.bgi" "$install_dir/BOLD.CHR:BOLD.chr" \
        "$install_dir/SANS.CHR:SANS.chr" "$install_dir/TRIP.CHR:TRIP.chr"; do
        target=${pair%:*}
        source=${pair##*:}
        if [ -e "$target" ]; then
            cmp -s "$support/$source" "$target" || fail "$target is left cut short"
        elif [ "$1" = all ]; then
            fail "$target is missing"
        fi
    done
    local stray
    stray=$(find "$drive" -name '.*' ! -path "$drive" | head -1)
    [ -z "$stray" ] || fail "a file left beside the targets: $stray"
}

status=$(run "$dist" ./setup "key Tab Enter x" "wait 20000" "key Space")
[ "$status" = 1 ] || fail "setup on a full disk ended with $status: $(cat "$work/stderr")"
grep -q "writing failed; run END.EXE, then setup" "$work/stderr" ||
    fail "the failure lines name no way back: $(cat "$work/stderr")"
check_targets some
[ -e "$install_dir/EGAVGA.BGI" ] || fail "the driver did not land, so nothing here is tested"

# With room again, setup refuses over the driver that landed; the way back is the one named.
mount -o remount,size=256m "$drive"
status=$(run "$dist" ./setup "key Tab Enter x" "wait 20000" "key Space")
[ "$status" = 0 ] || fail "setup over the half installation ended with $status"
[ ! -e "$start_menu/GAME.EXE" ] || fail "setup installed over an installation it refuses"
end_dir="$support"
[ -e "$program_dir/END.EXE" ] && end_dir="$program_dir"
status=$(run "$end_dir" ./END.EXE "key Tab Enter Space")
[ "$status" = 0 ] || fail "END.EXE ended with $status: $(cat "$work/stderr")"
[ ! -e "$install_dir/EGAVGA.BGI" ] || fail "END.EXE left the driver"
status=$(run "$dist" ./setup "key Tab Enter x" "wait 20000" "key Space")
[ "$status" = 0 ] || fail "setup after END.EXE ended with $status: $(cat "$work/stderr")"
check_targets all
status=$(run "$program_dir" ./GAME.EXE)
[ "$status" = 3 ] || fail "the installed game ended with $status: $(cat "$work/stderr")"
[ "$(cat "$work/stderr")" = "input script ended" ] || fail "the game said: $(cat "$work/stderr")"
echo "full disk: ok"
