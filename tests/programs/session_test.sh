#!/usr/bin/env bash
# A window session under Xvfb, recorded and replayed headless: xdotool keys through a whole
# round, the winner dialog, the list and a Ctrl+F5; the replay's exit.png is the window's last
# screen, its shot the Ctrl+F5 picture, its tones the window's. The recording played back in a
# window ends as the session did, a Ctrl+F5 meanwhile notwithstanding; a key ends a play-back
# and the player goes on from there. A window session killed with SIGKILL leaves a recording
# that replays up to its last line. Alt+Enter's choice and the window's scale persist in the
# settings file from one run to the next, beside the file's other lines.
# Usage: session_test.sh DIST_DIR
set -u

dist=$(cd "${1:?usage: session_test.sh DIST_DIR}" && pwd)
game="$dist/SUPPORT/GAME.EXE"
tmp=$(mktemp -d)
xvfb_pid=""
game_pid=""
cleanup() {
    [ -n "$game_pid" ] && kill -KILL "$game_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    wait 2>/dev/null
    [ -n "${KEEP_TMP:-}" ] && echo "kept $tmp" || rm -rf "$tmp"
}
trap cleanup EXIT

source "$(dirname "$0")/rig.sh"

for tool in Xvfb xdotool import convert compare; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "skipped: $tool is not installed (the window session test needs xvfb, xdotool, imagemagick)"
        exit 77  # ctest's SKIP_RETURN_CODE
    fi
done


# Waits up to $1 seconds for the command that follows to succeed.
within() {
    local seconds=$1
    shift
    for _ in $(seq $((seconds * 20))); do
        "$@" && return 0
        sleep 0.05
    done
    return 1
}

start_display "$tmp" 1600x1200x24

# start_window DIR [VAR=VALUE...]: the game in a window with folders of its own in DIR; sets
# game_pid and wid.
start_window() {
    local dir=$1
    shift
    mkdir -p "$dir/shots"
    [ -d "$dir/drive" ] || make_drive "$dir/drive"
    env -u DORVALEN_VIDEO -u DORVALEN_INPUT -u DORVALEN_CLOCK -u DORVALEN_VOLUME \
        -u DORVALEN_FULLSCREEN -u DORVALEN_SCALE -u DORVALEN_RECORD -u WAYLAND_DISPLAY \
        ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" \
        DORVALEN_MESSAGE_LOG="$dir/messages" SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy XDG_DATA_HOME="$dir/data" \
        XDG_CONFIG_HOME="$dir/config" DORVALEN_DRIVE_C="$dir/drive" DORVALEN_SHOTS="$dir/shots" \
        DORVALEN_SOUND_LOG="$dir/sound.log" "$@" "$game" >"$dir/out" 2>"$dir/err" &
    game_pid=$!
    wid=$(timeout 20 xdotool search --sync --onlyvisible --pid "$game_pid" 2>/dev/null | head -n 1)
    [ -n "$wid" ] || fail "no window appeared: $(cat "$dir/err")"
    timeout 10 xdotool windowfocus --sync "$wid" || fail "the window takes no focus"
}

# stop_window: SIGTERM, and the game's status 0.
stop_window() {
    kill -TERM "$game_pid"
    wait "$game_pid"
    local status=$?
    game_pid=""
    [ "$status" -eq 0 ] || fail "the window ended with status $status"
}

# Lines of the recording $1 that hand keys over.
key_lines() { cat "$1" 2>/dev/null | grep -c -E '^(key|byte) '; }

# type FILE KEY...: types each key, waiting until the recording FILE shows that the program
# has been handed it, so that X never queues a burst.
type_keys() {
    local file=$1
    shift
    for key in "$@"; do
        local before
        before=$(key_lines "$file")
        xdotool key "$key"
        within 60 test "$(key_lines "$file")" -gt "$before" ||
            fail "the program was never handed $key: $(cat "$file")"
    done
}

# replay_headless RECORDING DIR: the recording replayed headless into DIR; sets status.
replay_headless() {
    make_drive "$2/drive"
    mkdir -p "$2/shots"
    env -i PATH=/usr/bin:/bin HOME="$2" DORVALEN_VIDEO=headless DORVALEN_DRIVE_C="$2/drive" \
        DORVALEN_INPUT="$1" DORVALEN_SHOTS="$2/shots" DORVALEN_SOUND_LOG="$2/sound.log" \
        "$game" 2>"$2/err"
    status=$?
}

# settles RECORDING DIR: waits until the window shows where a replay of the keys recorded so far
# stops: the program is waiting for the next key.
settles() {
    replay_headless "$1" "$2"
    [ "$status" -eq 3 ] || fail "the replay of the keys so far ended with $status: $(cat "$2/err")"
    within 60 window_shows "$2/shots/exit.png" "$2/window.png" ||
        fail "the window does not show what the replay of its keys shows"
}
window_shows() {
    import -window "$wid" "$2" 2>/dev/null || return 1
    convert "$2" -sample 50% "$2" || return 1
    [ "$(compare -metric AE "$2" "$1" null: 2>&1)" = 0 ]
}

# --- a whole round, the winner dialog, the list and Ctrl+F5, recorded ------------------------
run="$tmp/window"
start_window "$run" DORVALEN_RECORD="$run/session.keys"
# 7 ends the intro and is X's first move; X takes the top row. The key that ends the winner's
# announcement is the dialog's, y stores the names, r starts over, S shows the list.
type_keys "$run/session.keys" 7 1 9 6 8
within 20 grep -q ' 200$' "$run/sound.log" || fail "no winner's announcement"
type_keys "$run/session.keys" space y C y Return D i Return
within 20 grep -q 'Cy' "$run/drive/WINDOWS/Dorvalen/DATA.DAT" || fail "the winner was not stored"
type_keys "$run/session.keys" r S
settles "$run/session.keys" "$tmp/list"
xdotool key ctrl+F5
within 10 grep -q '^shot ' "$run/session.keys" || fail "Ctrl+F5 is not in the recording"
shot=$(awk '$1 == "shot" { print $2 }' "$run/session.keys")
within 10 test -s "$run/data/dorvalen/screenshots/$shot.png" || fail "no Ctrl+F5 picture $shot"
# Back to the board, and 0, YES, Enter: the game ends by itself.
type_keys "$run/session.keys" space 0 Tab Return
timeout 20 tail --pid="$game_pid" -f /dev/null || fail "the game did not end at YES"
wait "$game_pid"
status=$?
game_pid=""
[ "$status" -eq 0 ] || fail "the game ended with $status: $(cat "$run/err")"

replay="$tmp/replay"
replay_headless "$run/session.keys" "$replay"
[ "$status" -eq 0 ] || fail "the replay ended with $status: $(cat "$replay/err")"
cmp -s "$run/shots/exit.png" "$replay/shots/exit.png" ||
    fail "the replay's exit.png is not the window's last screen"
cmp -s "$run/data/dorvalen/screenshots/$shot.png" "$replay/shots/$shot.png" ||
    fail "the replay's shot is not the Ctrl+F5 picture"
[ "$(awk '{ print $2 }' "$run/sound.log")" = "$(awk '{ print $2 }' "$replay/sound.log")" ] ||
    fail "the replay's tones are not the window's"
cmp -s "$run/drive/WINDOWS/Dorvalen/DATA.DAT" "$replay/drive/WINDOWS/Dorvalen/DATA.DAT" ||
    fail "the replay stored other records"

# --- the recording played back in a window, at its pace ----------------------------------------
demo="$tmp/demo"
start_window "$demo" DORVALEN_INPUT="$run/session.keys" DORVALEN_RECORD="$demo/session.keys"
# Ctrl+F5 is the window's, not the game's: it takes a picture and the play-back goes on.
within 30 grep -q '^key 7$' "$demo/session.keys" || fail "the play-back typed no 7"
xdotool key ctrl+F5
within 20 test -n "$(ls "$demo/data/dorvalen/screenshots" 2>/dev/null)" ||
    fail "Ctrl+F5 took no picture during the play-back"
timeout 60 tail --pid="$game_pid" -f /dev/null || fail "the play-back did not end at its YES"
wait "$game_pid"
status=$?
game_pid=""
[ "$status" -eq 0 ] || fail "the play-back ended with $status: $(cat "$demo/err")"
cmp -s "$replay/shots/exit.png" "$demo/shots/exit.png" ||
    fail "the play-back's last screen is not the replay's"
cmp -s "$run/data/dorvalen/screenshots/$shot.png" "$demo/shots/$shot.png" ||
    fail "the play-back's shot is not the Ctrl+F5 picture"
[ "$(awk '{ print $2 }' "$run/sound.log")" = "$(awk '{ print $2 }' "$demo/sound.log")" ] ||
    fail "the play-back's tones are not the window's"
# Recorded again, the play-back's keys come at the session's times.
key_times() { awk '$1 == "wait" { t += $2 } $1 == "key" || $1 == "byte" { print t, $0 }' "$1"; }
[ "$(key_times "$run/session.keys")" = "$(key_times "$demo/session.keys")" ] ||
    fail "the play-back recorded other keys or times than the session's"

# A key ends a play-back (and does only that); the player goes on from there, recorded.
takeover="$tmp/takeover"
mkdir -p "$takeover"
printf 'key 7\nwait 600000\nkey 5\n' >"$takeover/demo.keys"
start_window "$takeover" DORVALEN_INPUT="$takeover/demo.keys" DORVALEN_RECORD="$takeover/session.keys"
within 20 grep -q '^key 7$' "$takeover/session.keys" || fail "the play-back typed no 7"
settles "$takeover/session.keys" "$takeover/demo"
xdotool key 3
type_keys "$takeover/session.keys" 9
settles "$takeover/session.keys" "$takeover/played"
[ "$(grep -E '^(key|byte) ' "$takeover/session.keys")" = "$(printf 'key 7\nkey 9')" ] ||
    fail "the take-over recorded: $(cat "$takeover/session.keys")"
stop_window

# --- a window session killed with SIGKILL ------------------------------------------------------
killed="$tmp/killed"
start_window "$killed" DORVALEN_RECORD="$killed/session.keys"
type_keys "$killed/session.keys" 5 1 3
settles "$killed/session.keys" "$killed/so-far"
xdotool key ctrl+F5
within 10 grep -q '^shot ' "$killed/session.keys" || fail "Ctrl+F5 is not in the recording"
shot=$(awk '$1 == "shot" { print $2 }' "$killed/session.keys")
within 10 test -s "$killed/data/dorvalen/screenshots/$shot.png" || fail "no Ctrl+F5 picture"
kill -KILL "$game_pid"
wait "$game_pid" 2>/dev/null
game_pid=""
replay_headless "$killed/session.keys" "$killed/replay"
[ "$status" -eq 3 ] || fail "the cut recording replays with $status: $(cat "$killed/replay/err")"
for picture in exit "$shot"; do
    cmp -s "$killed/data/dorvalen/screenshots/$shot.png" "$killed/replay/shots/$picture.png" ||
        fail "the cut recording does not replay up to its last line ($picture)"
done

# --- Alt+Enter's choice, kept from one run to the next -----------------------------------------
persist="$tmp/persist"
conf="$persist/config/dorvalen/dorvalen.conf"
mkdir -p "$persist/config/dorvalen"
printf '# mine\nvolume = 20\n' >"$conf"
start_window "$persist"
xdotool key alt+Return
within 10 grep -q '^fullscreen = yes$' "$conf" || fail "Alt+Enter was not kept: $(cat "$conf")"
stop_window
# The second run starts full screen, so its Alt+Enter goes back to the window (under Xvfb,
# without a window manager, nobody carries the request out; the choice is what is kept).
start_window "$persist"
xdotool key alt+Return
within 10 grep -q '^fullscreen = no$' "$conf" || fail "Alt+Enter back was not kept: $(cat "$conf")"
# The window made smaller by the player: its scale is 1 from now on.
geometry() { xdotool getwindowgeometry "$wid" | awk '/Geometry/ { print $2 }'; }
[ "$(geometry)" = 1280x960 ] || fail "the window opened at $(geometry), not at scale 2"
xdotool windowsize "$wid" 700 500
within 10 grep -q '^scale = 1$' "$conf" || fail "the window's new scale was not kept: $(cat "$conf")"
stop_window
start_window "$persist"
within 10 test "$(geometry)" = 640x480 || fail "the third run opened at $(geometry), not at scale 1"
stop_window
[ "$(cat "$conf")" = "$(printf '# mine\nvolume = 20\nfullscreen = no\nscale = 1')" ] ||
    fail "the settings file lost lines: $(cat "$conf")"

echo "session test passed: a window session replays headless and plays back in a window, a key" \
    "takes over a play-back, a killed session replays up to its last line, Alt+Enter and the" \
    "scale persist"
