#!/usr/bin/env bash
# The launcher of the build tree bringing an installed game up to date when that cannot be
# done: a damaged package, folders it cannot read, a dangling drive link, launchers started
# together, and (as root, skipped elsewhere) a read-only and a full drive. The installed game
# is kept and started whenever it is whole, one line says why, and nothing is left beside the
# installed files.   launcher_update_test.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
work=$(mktemp -d)
chmod 755 "$work"  # the unreadable folders are tried as another user
mounts=()
cleanup() {
    local m
    for m in "${mounts[@]}"; do umount "$m" 2>/dev/null || umount -l "$m"; done
    chmod -R u+rwx "$work" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
skipped=()

# A package of our own, beside a copy of the launcher (it finds dist/ there).
make_package() {
    mkdir -p "$1"
    cp "$build/dorvalen" "$1/"
    cp -a "$build/dist" "$1/"
}
old="$work/old"
make_package "$old"
new="$work/new"
make_package "$new"
printf 'a newer build' >>"$new/dist/SUPPORT/END.EXE"
(cd "$new/dist" && sha256sum setup SUPPORT/* >SHA256SUMS)

# launch NAME DRIVE LAUNCHER KEYS... [-- OPTION...]: status in $work/NAME.status; output in
# $work/NAME.out and .err. As root with AS_PLAYER set, it runs as nobody.
launch() {
    local name=$1 drive=$2 launcher=$3
    shift 3
    local keys=() options=()
    while [ $# -gt 0 ] && [ "$1" != -- ]; do keys+=("$1"); shift; done
    [ $# -gt 0 ] && shift && options=("$@")
    printf '%s\n' "${keys[@]}" >"$work/$name.keys"
    local as=()
    [ -n "${AS_PLAYER:-}" ] && [ "$(id -u)" = 0 ] && as=(setpriv --reuid=65534 --regid=65534 --clear-groups)
    local status=0
    (cd "$work" && "${as[@]}" env -i PATH=/usr/bin:/bin HOME="$work" XDG_CONFIG_HOME="$work/config" \
        DORVALEN_VIDEO=headless DORVALEN_DRIVE_C="$drive" DORVALEN_INPUT="$work/$name.keys" \
        ${ASAN_OPTIONS:+ASAN_OPTIONS="$ASAN_OPTIONS"} \
        "$launcher" "${options[@]}" >"$work/$name.out" 2>"$work/$name.err") || status=$?
    echo "$status" >"$work/$name.status"
}
status() { cat "$work/$1.status"; }
install_keys=("key Tab Enter x" "wait 20000" "key Space")
play_keys=("wait 14000" "key 0 Tab Enter")  # the intro, then 0 and YES: status 0

# install DRIVE: the old package installed there by setup, through the launcher.
install() {
    launch install "$1" "$old/dorvalen" "${install_keys[@]}"
    [ "$(status install)" = 3 ] || fail "installing on $1: $(status install): $(cat "$work/install.err")"
}
# installed_from PACKAGE DRIVE WHEN: the programs, the driver and the fonts are the package's.
installed_from() {
    local p=$1/dist/SUPPORT d=$2
    cmp -s "$p/GAME.EXE" "$d/Program Files/Dorvalen/GAME.EXE" &&
        cmp -s "$p/END.EXE" "$d/Program Files/Dorvalen/END.EXE" &&
        cmp -s "$p/EGAVGA.bgi" "$d/WINDOWS/Dorvalen/EGAVGA.BGI" ||
        fail "$3: the installation is not the one of $1"
}
# nothing_beside DRIVE WHEN: no temporary file left anywhere on the drive.
nothing_beside() {
    local stray
    stray=$(find "$1" \( -name '.*' -o -name '*.dorvalen-new' \) ! -path "$1" ! -name .dorvalen-version |
        head -1)
    [ -z "$stray" ] || fail "$2: $stray is left on the drive"
}
# one_line NAME PATTERN: the run said one line on standard error, and it matches.
one_line() {
    [ "$(wc -l <"$work/$1.err")" = 1 ] && grep -q -- "$2" "$work/$1.err" ||
        fail "$1: not one line saying '$2': $(cat "$work/$1.err")"
}

# --- a damaged package file is refused, and the installed game starts as it was --------------
drive="$work/drive_c"
install "$drive"
damaged="$work/damaged"
make_package "$damaged"
printf 'damage' >>"$damaged/dist/SUPPORT/END.EXE"  # not in its list of hashes
launch damaged "$drive" "$damaged/dorvalen" "${play_keys[@]}"
[ "$(status damaged)" = 0 ] || fail "a damaged package: status $(status damaged): $(cat "$work/damaged.err")"
one_line damaged "SUPPORT/END.EXE is damaged.*the installed game starts as it is"
[ ! -s "$work/damaged.out" ] || fail "a damaged package was announced: $(cat "$work/damaged.out")"
installed_from "$old" "$drive" "after the damaged package"
# Nor does setup run from it on a new drive.
launch damaged-setup "$work/other_drive" "$damaged/dorvalen" "${install_keys[@]}"
[ "$(status damaged-setup)" = 1 ] && [ ! -e "$work/other_drive/WINDOWS" ] ||
    fail "setup ran from a damaged package: $(status damaged-setup): $(cat "$work/damaged-setup.err")"
one_line damaged-setup "SUPPORT/END.EXE is damaged"

# --- launchers started together after an update take turns ----------------------------------
for count in 2 4; do
    # The old installation back, then $count launchers of the new package at once.
    rm -rf "$drive" && install "$drive"
    # A kill of an older launcher left its fixed temporary name; the update clears it.
    head -c 1000 "$new/dist/SUPPORT/GAME.EXE" >"$drive/Program Files/Dorvalen/GAME.EXE.dorvalen-new"
    pids=()
    for i in $(seq "$count"); do
        launch "together$count-$i" "$drive" "$new/dorvalen" "${play_keys[@]}" &
        pids+=($!)
    done
    wait "${pids[@]}"
    for i in $(seq "$count"); do
        [ "$(status "together$count-$i")" = 0 ] ||
            fail "launcher $i of $count ended with $(status "together$count-$i"): $(cat "$work/together$count-$i.err")"
    done
    updated=$(cat "$work"/together"$count"-*.out | grep -c "updated the installed game" || true)
    [ "$updated" = 1 ] || fail "$count launchers at once: $updated said they updated"
    installed_from "$new" "$drive" "after $count launchers at once"
    nothing_beside "$drive" "after $count launchers at once"
done

# --- folders that cannot be read, a dangling drive link: the right reason -----------------------
if [ "$(id -u)" = 0 ] && ! setpriv --reuid=65534 --regid=65534 --clear-groups true 2>/dev/null; then
    skipped+=("unreadable folders (no setpriv)")
else
    for folder in "WINDOWS/Dorvalen" "Program Files/Dorvalen"; do
        rm -rf "$drive" && install "$drive"
        [ "$(id -u)" = 0 ] && chown -R 65534:65534 "$drive"
        chmod 000 "$drive/$folder"
        AS_PLAYER=1 launch unreadable "$drive" "$new/dorvalen" "${play_keys[@]}"
        chmod 755 "$drive/$folder"
        [ "$(status unreadable)" = 1 ] || fail "unreadable $folder: status $(status unreadable)"
        one_line unreadable "folder $drive/$folder cannot be read (Permission denied)"
        ! grep -q "outside drive C:\|answer YES" "$work/unreadable.out" "$work/unreadable.err" ||
            fail "unreadable $folder: a wrong reason"
    done
fi
ln -s "$work/nowhere" "$work/dangling"
launch dangling "$work/dangling" "$new/dorvalen" "${play_keys[@]}"
[ "$(status dangling)" = 1 ] || fail "a dangling drive link: status $(status dangling)"
one_line dangling "$work/dangling cannot be used: it is a link to $work/nowhere, which is missing"

# --- a read-only and a full drive (root only: a tmpfs of our own) -------------------------------
# on_tmpfs DRIVE KB: a tmpfs of KB KiB mounted at DRIVE; false where none can be mounted.
on_tmpfs() {
    mkdir -p "$1"
    mount -t tmpfs -o "size=$2k" dorvalen-update "$1" 2>/dev/null || return 1
    mounts+=("$1")
}
# Room for two installations: the one that is there and a copy of each file on its way.
room=$(( $(du -sk "$build/dist" | cut -f1) * 4 + 4096 ))
if [ "$(id -u)" != 0 ]; then
    skipped+=("a read-only and a full drive (mounting a tmpfs needs root)")
elif ! on_tmpfs "$work/ro_drive" "$room"; then
    skipped+=("a read-only and a full drive (this host lets no tmpfs be mounted)")
else
    install "$work/ro_drive"
    mount -o remount,ro "$work/ro_drive"
    launch readonly "$work/ro_drive" "$new/dorvalen" "${play_keys[@]}"
    [ "$(status readonly)" = 0 ] ||
        fail "a read-only drive: status $(status readonly): $(cat "$work/readonly.err")"
    one_line readonly "cannot be written: Read-only file system; the installed game starts as it is"
    installed_from "$old" "$work/ro_drive" "on a read-only drive"

    full="$work/full_drive"
    on_tmpfs "$full" "$room"
    install "$full"
    # The drive filled to its last byte.
    dd if=/dev/zero of="$full/filler" bs=64k 2>/dev/null || true
    launch full "$full" "$new/dorvalen" "${play_keys[@]}"
    rm "$full/filler"
    [ "$(status full)" = 0 ] || fail "a full drive: status $(status full): $(cat "$work/full.err")"
    one_line full "cannot be written: No space left on device; the installed game starts as it is"
    installed_from "$old" "$full" "on a full drive"
    nothing_beside "$full" "on a full drive"
fi

for what in "${skipped[@]}"; do echo "skipped: $what"; done
echo "launcher update: damaged package, launchers together, unreadable folders, drive faults"
[ ${#skipped[@]} = 0 ] || exit 77
