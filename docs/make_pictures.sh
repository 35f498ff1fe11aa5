#!/usr/bin/env bash
# Makes the README's pictures: builds the programs, installs the game with setup on a new drive
# C: in a temporary folder, plays the key scripts of docs/screens/ on the headless PC, and copies
# every snapshot that a script names with `shot NAME` to docs/pictures/NAME.png. Beside each
# script SCRIPT.keys it stores what the run leaves: SCRIPT.sound, the speaker log (when the run
# sounds a tone), and SCRIPT.DATA.DAT, the record file (when there is one on the drive).
#
# This is the one way to store new pictures, sound logs and record files. The replay test
# (tests/replays) plays the same scripts the same way and fails on any pixel or byte that
# differs from what is stored here. The scripts of docs/movies/ are rendered the same way into
# animated pictures, docs/pictures/NAME.png for docs/movies/NAME.keys, which the replay test
# holds frame by frame and time by time.
#
#   docs/make_pictures.sh [BUILD_FOLDER]     (default: build/ at the top of the tree)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath -m "${1:-$root/build}")
cd "$root"
screens="$root/docs/screens"
pictures="$root/docs/pictures"

source tools/packages.sh
install_packages "${BUILD_PACKAGES[@]}"

echo "== building in $build"
if [ -f "$build/CMakeCache.txt" ]; then
    cmake -S . -B "$build" >/dev/null
else
    cmake -S . -B "$build" -G "Unix Makefiles" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$build" -j "$(nproc)" --target game setup uninstaller support_files >/dev/null
dist="$build/dist"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
drive="$work/drive_c"
mkdir -p "$work/home" "$work/shots" "$work/sounds" "$work/records"

fail() { echo "make_pictures: $*" >&2; exit 1; }

# Drive C: matches names without regard to case, so the look-ups here do too.
on_drive() { find "$drive" -ipath "$drive/$1" -print -quit; }

# play DIR PROGRAM SCRIPT STATUS: runs PROGRAM in DIR on the headless PC with the key script
# docs/screens/SCRIPT.keys and a small fixed environment, checks its exit status, and keeps the
# record file the run leaves.
play() {
    local dir=$1 program=$2 script="$screens/$3.keys" want=$4 status=0 left
    echo "== $3"
    mkdir -p "$work/shots/$3"
    (cd "$dir" && env -i PATH=/usr/bin:/bin HOME="$work/home" DORVALEN_VIDEO=headless \
        DORVALEN_CLOCK=virtual DORVALEN_DRIVE_C="$drive" DORVALEN_INPUT="$script" \
        DORVALEN_SHOTS="$work/shots/$3" DORVALEN_SOUND_LOG="$work/sounds/$3.log" \
        "$program" 2>"$work/stderr") || status=$?
    [ "$status" = "$want" ] ||
        fail "$program ran $3.keys to exit status $status, not $want: $(cat "$work/stderr")"
    left=$(on_drive 'WINDOWS/Dorvalen/DATA.DAT')
    if [ -n "$left" ]; then cp "$left" "$work/records/$3.DATA.DAT"; fi
}

# setup from the package, as a user runs it: it installs onto the new drive, then refuses to
# install a second time.
play "$dist" ./setup setup-install 0
play "$dist" ./setup setup-again 0
game_dir=$(dirname "$(on_drive 'Program Files/Dorvalen/GAME.EXE')")
[ -x "$game_dir/GAME.EXE" ] || fail "setup did not install GAME.EXE"
records=$(on_drive 'WINDOWS/Dorvalen/DATA.DAT')
[ -f "$records" ] || fail "setup did not create DATA.DAT"

# The installed game: an empty list first, then the rounds that store the records the list
# shows, then the list with its file gone.
play "$game_dir" ./GAME.EXE game-no-records 0
play "$game_dir" ./GAME.EXE game-round 0
play "$game_dir" ./GAME.EXE game-records 0
size=$(stat -c %s "$records")
[ "$size" = $((12 * 120)) ] || fail "DATA.DAT holds $size bytes, not 12 records"
mv "$records" "$work/DATA.DAT"
play "$game_dir" ./GAME.EXE game-no-data 0
mv "$work/DATA.DAT" "$records"

# The animated pictures, by the installed game: each run ends where its script runs out.
mkdir -p "$work/movies"
for keys in "$root/docs/movies"/*.keys; do
    movie=$(basename "$keys" .keys)
    echo "== $movie (animated)"
    status=0
    (cd "$game_dir" && env -i PATH=/usr/bin:/bin HOME="$work/home" DORVALEN_VIDEO=headless \
        DORVALEN_CLOCK=virtual DORVALEN_DRIVE_C="$drive" DORVALEN_INPUT="$keys" \
        DORVALEN_CAPTURE="$work/movies/$movie.png" ./GAME.EXE 2>"$work/stderr") || status=$?
    [ "$status" = 0 ] || [ "$status" = 3 ] ||
        fail "$movie.keys ended with status $status: $(cat "$work/stderr")"
    [ -s "$work/movies/$movie.png" ] || fail "$movie.keys made no animated picture"
done

# The installed uninstaller takes the game away; the package's one then finds nothing.
play "$game_dir" ./END.EXE uninstall 0
play "$dist/SUPPORT" ./END.EXE uninstall-again 0

echo "== copying to docs/pictures"
mkdir -p "$work/pictures"
count=0
for keys in "$screens"/*.keys; do
    script=$(basename "$keys" .keys)
    for name in $(sed -n 's/^[[:space:]]*shot[[:space:]]\+\([^[:space:]]\+\).*/\1/p' "$keys"); do
        shot="$work/shots/$script/$name.png"
        [ -s "$shot" ] || fail "$script.keys made no $name.png"
        # Our own PNGs are small and the same on every run; a large one is made a palette
        # PNG when ImageMagick is at hand, and kept only if every pixel is the same.
        if [ "$(stat -c %s "$shot")" -gt 65536 ] && command -v convert >/dev/null; then
            convert "$shot" -strip -define png:exclude-chunks=date,time PNG8:"$work/small.png"
            if [ "$(compare -metric AE "$shot" "$work/small.png" null: 2>&1)" = 0 ]; then
                mv "$work/small.png" "$shot"
            fi
        fi
        cp "$shot" "$work/pictures/$name.png"
        count=$((count + 1))
    done
done
# Only now that every run went well, the old pictures, logs and records give way to the new.
mkdir -p "$pictures"
rm -f "$pictures"/*.png "$screens"/*.sound "$screens"/*.DATA.DAT
cp "$work/pictures"/*.png "$pictures/"
cp "$work/movies"/*.png "$pictures/"
for log in "$work/sounds"/*.log; do
    # A run without a tone leaves an empty log, which is no log.
    if [ -s "$log" ]; then cp "$log" "$screens/$(basename "$log" .log).sound"; fi
done
cp "$work/records"/*.DATA.DAT "$screens/"
echo "$count pictures in docs/pictures; sound logs and record files in docs/screens"
