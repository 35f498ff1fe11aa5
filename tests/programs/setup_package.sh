#!/usr/bin/env bash
# The built package as a user meets it: setup installs from build/dist onto a new drive, a second
# run finds the installation, the installed game starts from the program directory, and the
# installed uninstaller (as END.EXE and as UNINSTAL.EXE) takes it away and keeps the records.
set -euo pipefail
dist=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
drive="$work/drive_c"
login=$(id -un)
program_dir="$drive/Program Files/Dorvalen"
install_dir="$drive/WINDOWS/Dorvalen"
start_menu="$drive/Documents and Settings/$login/Start Menu/Programs/dorvalen"

fail() { echo "FAIL: $*" >&2; exit 1; }

# run DIR PROGRAM KEYS...: starts PROGRAM in DIR on the headless PC with a small environment
# (fewer than nine entries, so the start-menu folder is the login name's); prints the status.
run() {
    local dir=$1 program=$2
    shift 2
    printf '%s\n' "$@" >"$work/keys"
    local status=0
    (cd "$dir" && env -i PATH=/usr/bin:/bin HOME="$work" DORVALEN_VIDEO=headless \
        DORVALEN_DRIVE_C="$drive" DORVALEN_INPUT="$work/keys" DORVALEN_SHOTS="$work/shots" \
        "$program" 2>"$work/stderr") || status=$?
    echo "$status"
}

same() { cmp -s "$1" "$2" || fail "$2 differs from $1"; }

# A fresh install: YES, the key install waits for, and a key on the summary screen.
status=$(run "$dist" ./setup "key Tab Enter x" "wait 20000" "key Space")
[ "$status" = 0 ] || fail "setup ended with $status: $(cat "$work/stderr")"
for name in GAME.EXE END.EXE; do same "$dist/SUPPORT/$name" "$program_dir/$name"; done
same "$dist/SUPPORT/GAME.EXE" "$start_menu/GAME.EXE"
same "$dist/SUPPORT/END.EXE" "$start_menu/UNINSTAL.EXE"
same "$dist/SUPPORT/EGAVGA.bgi" "$install_dir/EGAVGA.BGI"
for font in BOLD SANS TRIP; do same "$dist/SUPPORT/$font.chr" "$install_dir/$font.CHR"; done
[ -f "$install_dir/data.dat" ] && [ ! -s "$install_dir/data.dat" ] || fail "no empty data.dat"
[ -x "$program_dir/GAME.EXE" ] || fail "the installed GAME.EXE cannot be run"

# A second run finds the installation and changes nothing.
before=$(cd "$drive" && find . -printf '%p %s %T@\n' | sort)
status=$(run "$dist" ./setup "key Tab Enter")
[ "$status" = 0 ] || fail "second setup ended with $status"
after=$(cd "$drive" && find . -printf '%p %s %T@\n' | sort)
[ "$before" = "$after" ] || fail "the second run changed the drive"

# The installed game starts from the program directory and draws with the installed driver;
# with no keys scripted its first key wait ends the run.
rm -f "$work/shots/exit.png"
status=$(run "$program_dir" ./GAME.EXE)
[ "$status" = 3 ] || fail "the installed game ended with $status: $(cat "$work/stderr")"
grep -q "input script ended" "$work/stderr" || fail "the installed game did not reach a key wait"
[ -s "$work/shots/exit.png" ] || fail "the installed game left no final screen"

# The uninstaller from the program directory keeps the records.
printf 'records' >"$install_dir/data.dat"
status=$(run "$program_dir" ./END.EXE "key Tab Enter Space")
[ "$status" = 0 ] || fail "END.EXE ended with $status: $(cat "$work/stderr")"
[ ! -e "$program_dir" ] && [ ! -e "$start_menu" ] || fail "END.EXE left installed folders"
[ "$(ls "$install_dir")" = data.dat ] || fail "END.EXE left $(ls "$install_dir")"
[ "$(cat "$install_dir/data.dat")" = records ] || fail "END.EXE changed the records"

# Installed again over the kept records, then removed from the start-menu folder's copy.
status=$(run "$dist" ./setup "key Tab Enter x" "wait 20000" "key Space")
[ "$status" = 0 ] || fail "setup after uninstall ended with $status"
[ "$(cat "$install_dir/data.dat")" = records ] || fail "setup changed the kept records"
status=$(run "$start_menu" ./UNINSTAL.EXE "key Tab Enter Space")
[ "$status" = 0 ] || fail "UNINSTAL.EXE ended with $status: $(cat "$work/stderr")"
[ ! -e "$program_dir" ] && [ ! -e "$start_menu" ] || fail "UNINSTAL.EXE left installed folders"
[ "$(cat "$install_dir/data.dat")" = records ] || fail "UNINSTAL.EXE changed the records"
echo "setup package: ok"
