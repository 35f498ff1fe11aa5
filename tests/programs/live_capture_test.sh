#!/usr/bin/env bash
# Captures taken while GAME.EXE plays in a real window under Xvfb. Ctrl+Shift+F5 (Ctrl+Alt+F5
# where the display passes it on), moves, then Ctrl+Shift+F5 again leave a video in the screenshots folder whose last frame is the window's
# picture at that moment (Ctrl+F5's screenshot of it); Ctrl+F6 twice leaves a WAV whose bursts
# of tone are the sound log's: the same lengths, gaps and pitch; one still on as the game ends is
# saved then. Neither key reaches the game,
# which would beep at it. Usage: live_capture_test.sh DIST_DIR VIDEO_EXTENSION
set -u

dist=${1:?usage: live_capture_test.sh DIST_DIR VIDEO_EXTENSION}
video_extension=${2:?usage: live_capture_test.sh DIST_DIR VIDEO_EXTENSION}
game="$dist/SUPPORT/GAME.EXE"
tmp=$(mktemp -d)
xvfb_pid=""
game_pid=""

cleanup() {
    [ -n "$game_pid" ] && kill -KILL "$game_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$tmp"
}
trap cleanup EXIT

source "$(dirname "$0")/rig.sh"

[ -x "$game" ] || fail "no $game"
for tool in Xvfb xdotool import compare convert ffmpeg od awk; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "skipped: $tool is not installed" \
             "(the live capture test needs xvfb, xdotool, imagemagick, ffmpeg)"
        exit 77  # ctest's SKIP_RETURN_CODE
    fi
done

# Waits up to 20 s for file $1 to hold $3 lines (default 1) matching $2.
says() {
    for _ in $(seq 400); do
        [ "$(grep -c "$2" "$1" 2>/dev/null)" -ge "${3:-1}" ] && return 0
        sleep 0.05
    done
    return 1
}


# The picture the window is to show at the end, from a headless run of the same keys.
make_drive "$tmp/headless/drive"
mkdir -p "$tmp/headless/shots" "$tmp/data"
printf 'key 7 q q 9\n' >"$tmp/headless/keys"
timeout 60 env -u DORVALEN_SOUND_LOG -u DORVALEN_CLOCK DORVALEN_VIDEO=headless \
    DORVALEN_DRIVE_C="$tmp/headless/drive" DORVALEN_INPUT="$tmp/headless/keys" \
    DORVALEN_SHOTS="$tmp/headless/shots" "$game" 2>/dev/null
[ -f "$tmp/headless/shots/exit.png" ] || fail "the headless run left no exit.png"

# Polls the window until its picture, scaled down from 2x, is $1 (for up to 10 s).
shows() {
    for _ in $(seq 40); do
        sleep 0.25
        import -window "$wid" "$tmp/shot.png" 2>/dev/null || continue
        convert "$tmp/shot.png" -sample 50% "$tmp/unscaled.png"
        differ=$(compare -metric AE "$tmp/unscaled.png" "$1" null: 2>&1)
        [ "$differ" = "0" ] && return 0
    done
    return 1
}

make_drive "$tmp/drive"

start_display "$tmp" 1920x1080x24

env -u DORVALEN_VIDEO -u DORVALEN_INPUT -u DORVALEN_SHOTS -u DORVALEN_CLOCK -u DORVALEN_VOLUME \
    -u WAYLAND_DISPLAY ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" \
    DORVALEN_MESSAGE_LOG="$tmp/messages" SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=disk \
    SDL_DISKAUDIOFILE="$tmp/audio.raw" DORVALEN_DRIVE_C="$tmp/drive" \
    DORVALEN_SOUND_LOG="$tmp/sound.log" XDG_DATA_HOME="$tmp/data" \
    "$game" >"$tmp/out" 2>"$tmp/err" &
game_pid=$!
wid=$(timeout 20 xdotool search --sync --onlyvisible --pid "$game_pid" 2>/dev/null | head -n 1)
[ -n "$wid" ] || fail "no window appeared: $(cat "$tmp/err")"
timeout 10 xdotool windowfocus --sync "$wid" || fail "the window does not take the focus"

shots="$tmp/data/dorvalen/screenshots"
xdotool key ctrl+F6
says "$tmp/err" "^sound capture started: $shots/dorvalen-game-[0-9-]*\.wav$" ||
    fail "Ctrl+F6 started no sound capture: $(cat "$tmp/err")"
# An X server keeps Ctrl+Alt+F5 for switching consoles and never sends it: Ctrl+Shift+F5, which
# the window takes for it, starts and stops the video.
xdotool key ctrl+shift+F5
says "$tmp/err" "^video capture started: $shots/dorvalen-game-[0-9-]*\.$video_extension$" ||
    fail "Ctrl+Shift+F5 started no video capture: $(cat "$tmp/err")"
# A move, two keys the board does not take (a beep each), another move.
xdotool key 7 q
says "$tmp/sound.log" " 0$" 1 || fail "no beep for q"
xdotool key q
says "$tmp/sound.log" " 0$" 2 || fail "no beep for the second q: $(cat "$tmp/sound.log")"
xdotool key 9
# The captures stop once the move shows, so that the game draws nothing between them.
shows "$tmp/headless/shots/exit.png" || fail "the moves do not show ($differ pixels differ)"
xdotool key ctrl+F6
says "$tmp/err" "^sound capture saved as" || fail "the sound capture was not saved: $(cat "$tmp/err")"
xdotool key ctrl+shift+F5
xdotool key ctrl+F5
says "$tmp/err" "^screenshot saved as" || fail "Ctrl+F5 saved no screenshot: $(cat "$tmp/err")"
says "$tmp/err" "^video capture saved as" || fail "the video was not saved: $(cat "$tmp/err")"

# A capture still on when the game ends is saved as it ends.
xdotool key ctrl+F6
says "$tmp/err" "^sound capture started" 2 || fail "Ctrl+F6 did not start a second capture"
kill -TERM "$game_pid"
timeout 5 tail --pid="$game_pid" -f /dev/null || fail "the game did not end on SIGTERM"
wait "$game_pid"
status=$?
game_pid=""
[ "$status" -eq 0 ] || fail "the game ended with $status: $(cat "$tmp/err")"
[ "$(grep -c "^sound capture saved as" "$tmp/err")" -eq 2 ] ||
    fail "the capture on at the game's end was not saved: $(cat "$tmp/err")"

# None of the capture keys reached the game: two beeps, for the two q's.
beeps=$(awk '$2 != 0' "$tmp/sound.log" | wc -l)
[ "$beeps" -eq 2 ] || fail "the game beeped $beeps times: $(cat "$tmp/sound.log")"

wav=$(sed -n 's/^sound capture saved as //p' "$tmp/err" | head -n 1)
video=$(sed -n 's/^video capture saved as //p' "$tmp/err")
screenshot=$(sed -n 's/^screenshot saved as //p' "$tmp/err")
[ -f "$wav" ] && [ -f "$video" ] && [ -f "$screenshot" ] || fail "a capture is missing: $(cat "$tmp/err")"

# The video's last frame is the window's picture.
ffmpeg -v error -i "$video" -f image2 -update 1 -y "$tmp/last.png" ||
    fail "the video $video does not decode"
differ=$(compare -metric AE "$tmp/last.png" "$screenshot" null: 2>&1)
[ "$differ" = "0" ] || fail "the video's last frame differs from the window's in $differ pixels"

# The WAV: 44 bytes of header, then 16-bit mono at 48 kHz. Its bursts of tone (a burst ends
# where 2 ms of silence follow) against the log's, each as start, length and pitch.
[ "$(head -c 4 "$wav")" = "RIFF" ] || fail "$wav is no WAV file"
tail -c +45 "$wav" | od -An -v -td2 -w2 | awk '
    { n++; v = $1 + 0
      if (v != 0) { if (last == 0 || n - last > 96) first[++b] = n; last = n; end[b] = n }
      s = v > 1000 ? 1 : v < -1000 ? -1 : 0
      if (s != 0) { if (prev != 0 && s != prev && b) crossings[b]++; prev = s } }
    END { for (i = 1; i <= b; i++) {
              len = end[i] - first[i] + 1
              printf "%.1f %.1f %d\n", first[i] / 48, len / 48, crossings[i] / 2 * 48000 / len } }' \
    >"$tmp/bursts"
awk '$2 != 0 { on = $1; hz = $2 } $2 == 0 && on != "" { print on, $1 - on, hz; on = "" }' \
    "$tmp/sound.log" >"$tmp/logged"
[ "$(wc -l <"$tmp/bursts")" -eq 2 ] ||
    fail "the WAV holds $(wc -l <"$tmp/bursts") bursts of tone, not two: $(cat "$tmp/bursts")"
# The gap between the two beeps and each one's length are the log's to a millisecond (the
# wave's ramps and the sample where a tone begins aside), at the logged pitch.
paste "$tmp/bursts" "$tmp/logged" | awk '
    NR == 1 { wav0 = $1; log0 = $4 }
    { gap = ($1 - wav0) - ($4 - log0); len = $2 - $5
      if (gap < -1 || gap > 1) { print "a beep starts " gap " ms off the log"; bad = 1 }
      if (len < -1 || len > 3) { print "a beep lasts " len " ms more than the log"; bad = 1 }
      if ($3 < $6 * 0.97 || $3 > $6 * 1.03) { print "a beep at " $3 " Hz, not " $6; bad = 1 } }
    END { exit bad }' >"$tmp/wrong" || fail "the WAV against the sound log: $(cat "$tmp/wrong")"

echo "live capture test passed: video's last frame is the window's, WAV's beeps are the log's"
