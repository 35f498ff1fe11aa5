#!/usr/bin/env bash
# A session recorded with DORVALEN_RECORD replays exactly: a headless game through the intro,
# the help, a full board, a win stored with two names and the list, recorded and replayed,
# gives the same snapshots, the same final screen, the same sound log, and a recording of its
# own that is the first line for line; the replay plays to the recording's end and ends with
# status 0. A real-clock session killed with SIGKILL leaves a recording without an end that
# replays up to its last line, and ends as a script that ran short does (3). A recording that cannot be written ends the run
# before anything is drawn, with one line and status 1. Usage: record_test.sh DIST_DIR
set -u

dist=$(cd "${1:?usage: record_test.sh DIST_DIR}" && pwd)
game="$dist/SUPPORT/GAME.EXE"
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
tmp=$(mktemp -d)
game_pid=""
cleanup() {
    [ -n "$game_pid" ] && kill -KILL "$game_pid" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$tmp"
}
trap cleanup EXIT

source "$(dirname "$0")/rig.sh"


# run DIR SCRIPT [VAR=VALUE...]: the game headless in a folder of its own, keys from SCRIPT;
# prints the exit status.
run() {
    local dir=$1 script=$2
    shift 2
    make_drive "$dir/drive"
    mkdir -p "$dir/shots"
    local status=0
    env -i PATH=/usr/bin:/bin HOME="$dir" XDG_CONFIG_HOME="$dir/config" DORVALEN_VIDEO=headless \
        DORVALEN_DRIVE_C="$dir/drive" DORVALEN_INPUT="$script" DORVALEN_SHOTS="$dir/shots" \
        DORVALEN_SOUND_LOG="$dir/sound.log" "$@" "$game" >"$dir/out" 2>"$dir/err" || status=$?
    echo "$status"
}

# --- a whole game, recorded and replayed ------------------------------------------------------
status=$(run "$tmp/session" "$source_dir/tests/acceptance/round_ends.keys" \
    DORVALEN_RECORD="$tmp/session.keys")
[ "$status" = 3 ] || fail "the recorded session ended with $status: $(cat "$tmp/session/err")"
[ "$(tail -n 1 "$tmp/session.keys")" = end ] || fail "the recording does not end with its end"
status=$(run "$tmp/replay" "$tmp/session.keys" DORVALEN_RECORD="$tmp/replay.keys")
[ "$status" = 0 ] || fail "the replay ended with $status: $(cat "$tmp/replay/err")"
[ ! -s "$tmp/replay/err" ] || fail "the whole replay said: $(cat "$tmp/replay/err")"
shots=0
for shot in "$tmp/session/shots"/*.png; do
    cmp -s "$shot" "$tmp/replay/shots/${shot##*/}" || fail "the replay's ${shot##*/} differs"
    shots=$((shots + 1))
done
[ "$shots" -gt 10 ] || fail "the session took only $shots snapshots"
cmp -s "$tmp/session/sound.log" "$tmp/replay/sound.log" || fail "the replay's sound log differs"
[ -s "$tmp/session/sound.log" ] || fail "the session sounded no tone"
cmp -s "$tmp/session.keys" "$tmp/replay.keys" || fail "the replay recorded another session"
cmp -s "$tmp/session/drive/WINDOWS/Dorvalen/DATA.DAT" "$tmp/replay/drive/WINDOWS/Dorvalen/DATA.DAT" ||
    fail "the replay stored other records"

# --- a recording that cannot be written -------------------------------------------------------
status=$(run "$tmp/unwritable" "$source_dir/tests/acceptance/round_ends.keys" \
    DORVALEN_RECORD="$tmp/no/such/folder/session.keys")
[ "$status" = 1 ] || fail "an unwritable recording ended the run with $status"
[ "$(wc -l <"$tmp/unwritable/err")" = 1 ] && grep -q "recording $tmp/no/such/folder/session.keys" \
    "$tmp/unwritable/err" || fail "an unwritable recording said: $(cat "$tmp/unwritable/err")"
[ ! -e "$tmp/unwritable/shots/exit.png" ] || fail "an unwritable recording left a picture"

# --- a real-clock session killed with SIGKILL -------------------------------------------------
# A key ends the intro at once; the moves come 50 ms apart, then the game waits for more.
printf 'wait 100\nkey Esc\nwait 300\nkey Esc\nwait 200\nkey 7\nwait 50\nkey 5\nwait 50\nkey 9\n' \
    >"$tmp/moves.keys"
printf 'wait 50\nkey 1\nwait 100000\nkey 3\n' >>"$tmp/moves.keys"
make_drive "$tmp/killed/drive"
env -i PATH=/usr/bin:/bin HOME="$tmp/killed" XDG_CONFIG_HOME="$tmp/killed/config" \
    DORVALEN_VIDEO=headless DORVALEN_CLOCK=real DORVALEN_DRIVE_C="$tmp/killed/drive" \
    DORVALEN_INPUT="$tmp/moves.keys" DORVALEN_RECORD="$tmp/killed.keys" "$game" \
    >/dev/null 2>"$tmp/killed/err" &
game_pid=$!
# Killed once the fourth move is written down.
for _ in $(seq 200); do
    grep -q '^key 1$' "$tmp/killed.keys" 2>/dev/null && break
    sleep 0.05
done
grep -q '^key 1$' "$tmp/killed.keys" || fail "the real-clock session recorded no fourth move"
kill -KILL "$game_pid"
wait "$game_pid" 2>/dev/null
game_pid=""
grep -qx end "$tmp/killed.keys" && fail "the killed session's recording has an end"
status=$(run "$tmp/killed-replay" "$tmp/killed.keys")
[ "$status" = 3 ] || fail "the cut recording replays with $status: $(cat "$tmp/killed-replay/err")"
# Where it stopped: the moves so far, as a headless run of them shows them.
printf 'key Esc\nwait 300\nkey Esc\nwait 200\nkey 7 5 9 1\n' >"$tmp/prefix.keys"
status=$(run "$tmp/prefix" "$tmp/prefix.keys")
cmp -s "$tmp/prefix/shots/exit.png" "$tmp/killed-replay/shots/exit.png" ||
    fail "the cut recording does not replay up to its fourth move"

echo "record test passed: $shots snapshots, the sound log and the records replayed; a cut" \
    "recording replays; an unwritable one is refused"
