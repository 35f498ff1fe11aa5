#!/usr/bin/env bash
# dorvalen --replay FILE --capture OUT where OUT cannot be had: a folder that is not there, a
# disk that fills up while the capture is written (a small tmpfs of our own, as root), a damaged
# recording, a kind of file this build cannot make. Each ends with one line on standard error
# and a failing status, and leaves nothing under OUT's name (a file that was there stays as it
# was). Usage: capture_errors.sh BUILD_DIR video|no-video (whether the build makes videos)
set -euo pipefail
build=$(cd "$1" && pwd)
video=${2:-no-video}
launcher="$build/dorvalen"
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
full="$work/full"
mounted=0
cleanup() {
    if [ "$mounted" = 1 ]; then umount "$full" || umount -l "$full"; fi
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data"
mkdir -p "$HOME"
unset DORVALEN_VIDEO DORVALEN_DRIVE_C DORVALEN_SHOTS DORVALEN_SOUND_LOG DORVALEN_RECORD
# A recording of a whole round, made on a drive that setup installed (the game then runs out
# of keys at once).
status=0
DORVALEN_INPUT="$source_dir/docs/screens/setup-install.keys" "$launcher" --headless \
    >/dev/null 2>&1 || status=$?
[ "$status" = 3 ] || fail "setup did not install the game ($status)"
DORVALEN_INPUT="$source_dir/docs/screens/game-round.keys" "$launcher" --headless \
    --record "$work/round.keys" >/dev/null 2>&1 || fail "the round was not recorded"

# capture WANT_STATUS SAYS OUT [ARGS...]: one line that says SAYS, the status, no OUT.
capture() {
    local want=$1 says=$2 out=$3 status=0
    shift 3
    "$launcher" --replay "$work/round.keys" --capture "$out" "$@" >"$work/out" 2>"$work/err" ||
        status=$?
    [ "$status" = "$want" ] || fail "--capture $out ended with $status, not $want: $(cat "$work/err")"
    [ "$(wc -l <"$work/err")" = 1 ] || fail "--capture $out said more than one line: $(cat "$work/err")"
    grep -qF -- "$says" "$work/err" || fail "--capture $out said: $(cat "$work/err")"
}

"$launcher" --replay "$work/round.keys" --capture "$work/fine.png" --scale 2 >/dev/null ||
    fail "a capture that can be written was not"
[ -s "$work/fine.png" ] || fail "the capture is empty"

capture 1 "$work/missing/round.png cannot be written: No such file or directory" "$work/missing/round.png"
if [ "$video" = no-video ]; then
    capture 1 "libavformat-dev" "$work/round.webm"
    [ ! -e "$work/round.webm" ] || fail "a capture this build cannot make left a file"
else
    capture 1 "$work/missing/round.webm cannot be written" "$work/missing/round.webm"
    # FFmpeg's libraries are loaded only for a video: on a host where one cannot be loaded (here
    # one hidden under a mount of our own, as root), the video alone fails, in one line.
    # awk reads to the end: leaving early would end ldconfig by SIGPIPE, and pipefail this script.
    library=$(ldconfig -p | awk '/libavutil\.so\.[0-9]+ / && !found { print $NF; found = 1 }')
    if [ "$(id -u)" = 0 ] && [ -n "$library" ] && command -v unshare >/dev/null &&
        unshare -m true 2>/dev/null; then
        status=0
        DORVALEN_LIBRARY="$library" unshare -m sh -c 'mount --bind /dev/null "$DORVALEN_LIBRARY" &&
            exec "$@"' sh "$launcher" --replay "$work/round.keys" --capture "$work/round.webm" \
            >/dev/null 2>"$work/err" || status=$?
        [ "$status" = 1 ] || fail "a video without FFmpeg's libraries ended with $status: $(cat "$work/err")"
        [ "$(wc -l <"$work/err")" = 1 ] && grep -q "needs FFmpeg's libraries, which cannot be loaded" \
            "$work/err" || fail "a video without FFmpeg's libraries said: $(cat "$work/err")"
        [ ! -e "$work/round.webm" ] || fail "a video without FFmpeg's libraries left a file"
    else
        echo "no mount of our own here: a host without FFmpeg's libraries is not tested"
    fi
fi

sed 's/^wait 500$/wait half a second/' "$work/round.keys" >"$work/damaged.keys"
status=0
"$launcher" --replay "$work/damaged.keys" --capture "$work/damaged.png" >/dev/null \
    2>"$work/err" || status=$?
[ "$status" = 2 ] || fail "a damaged recording ended with $status: $(cat "$work/err")"
[ "$(wc -l <"$work/err")" = 1 ] || fail "a damaged recording said: $(cat "$work/err")"
[ ! -e "$work/damaged.png" ] || fail "a damaged recording left a capture"

if [ "$(id -u)" = 0 ]; then
    mkdir "$full"
    # Room for less than a tenth of the capture: it fills up while the frames are written.
    room=$(( $(stat -c %s "$work/fine.png") / 10240 + 8 ))
    if mount -t tmpfs -o "size=${room}k" dorvalen-capture "$full" 2>/dev/null; then
        mounted=1
        echo before >"$full/round.png"
        capture 1 "$full/round.png cannot be written: No space left on device" "$full/round.png" \
            --scale 2
        [ "$(cat "$full/round.png")" = before ] || fail "a full disk changed the file there"
        [ "$(ls -A "$full")" = round.png ] || fail "a full disk left: $(ls -A "$full")"
        if [ "$video" = video ]; then
            capture 1 "$full/round.mkv cannot be written: No space left on device" \
                "$full/round.mkv" --scale 2
            [ "$(ls -A "$full")" = round.png ] || fail "a full disk left: $(ls -A "$full")"
        fi
    else
        echo "this host lets no tmpfs be mounted: the full disk is not tested"
    fi
else
    echo "not root: the full disk is not tested"
fi
echo "capture errors: ok"
