#!/usr/bin/env bash
# GAME.EXE's speaker on a real PulseAudio server of the test's own (a null sink, whose monitor is
# recorded): no stream before the first tone; a beep at 2589 Hz on the server; and the stream
# corked once the beep has played, so the server has nothing of ours to play in silence. How
# long the beep lasts and its fades are left to the window test and the tone's own tests: a
# null sink's monitor does not show what a sink takes back and renders anew when a stream
# starts, so it shows a tone's start cut off.
# Usage: pulse_speaker_test.sh DIST_DIR
set -u

dist=${1:?usage: pulse_speaker_test.sh DIST_DIR}
game="$dist/SUPPORT/GAME.EXE"
tmp=$(mktemp -d)
xvfb_pid=""
server_pid=""
game_pid=""
record_pid=""

cleanup() {
    for p in $game_pid $record_pid $server_pid $xvfb_pid; do kill "$p" 2>/dev/null; done
    wait 2>/dev/null
    rm -rf "$tmp"
}
trap cleanup EXIT

source "$(dirname "$0")/rig.sh"

for tool in Xvfb xdotool pulseaudio pactl parec od awk; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "skipped: $tool is not installed (the speaker test needs xvfb, xdotool, pulseaudio)"
        exit 77  # ctest's SKIP_RETURN_CODE
    fi
done

# Polls for up to 10 s until command $@ succeeds.
within_10s() {
    for _ in $(seq 100); do
        "$@" && return 0
        sleep 0.1
    done
    return 1
}

start_display "$tmp" 1280x1024x24

mkdir -p "$tmp/pulse/home" "$tmp/pulse/run"
HOME="$tmp/pulse/home" XDG_RUNTIME_DIR="$tmp/pulse/run" pulseaudio -n --daemonize=no \
    --exit-idle-time=-1 --use-pid-file=no --log-target=stderr \
    -L "module-native-protocol-unix socket=$tmp/pulse/socket auth-anonymous=1" \
    -L "module-null-sink sink_name=speaker rate=48000 channels=1" >"$tmp/pulse.log" 2>&1 &
server_pid=$!
within_10s test -S "$tmp/pulse/socket" || fail "pulseaudio did not start: $(tail -n 3 "$tmp/pulse.log")"
export PULSE_SERVER="unix:$tmp/pulse/socket"
# Sink inputs: the game's streams.
streams() { pactl list short sink-inputs | wc -l; }

parec -d speaker.monitor --raw --format=s16le --rate=48000 --channels=1 --latency-msec=20 \
    >"$tmp/heard.raw" &
record_pid=$!

mkdir -p "$tmp/drive/WINDOWS/Dorvalen"
cp "$dist/SUPPORT/EGAVGA.bgi" "$dist/SUPPORT/TRIP.chr" "$tmp/drive/WINDOWS/Dorvalen/"
: >"$tmp/drive/WINDOWS/Dorvalen/DATA.DAT"
env -u DORVALEN_VIDEO -u DORVALEN_INPUT -u DORVALEN_SHOTS -u DORVALEN_CLOCK -u DORVALEN_VOLUME \
    -u SDL_AUDIODRIVER -u WAYLAND_DISPLAY SDL_VIDEODRIVER=x11 DORVALEN_DRIVE_C="$tmp/drive" \
    DORVALEN_SOUND_LOG="$tmp/sound.log" \
    ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" \
    "$game" >"$tmp/out" 2>"$tmp/err" &
game_pid=$!
wid=$(timeout 20 xdotool search --sync --onlyvisible --pid "$game_pid" 2>/dev/null | head -n 1)
[ -n "$wid" ] || fail "no window appeared: $(cat "$tmp/err")"
timeout 10 xdotool windowfocus --sync "$wid" || fail "the window does not take the focus"

# 7 ends the intro and is X's move: the board, and no tone has sounded yet.
xdotool key 7
[ ! -s "$tmp/sound.log" ] || fail "a tone before the first key: $(cat "$tmp/sound.log")"
[ "$(streams)" -eq 0 ] || fail "the game has a stream on the server before its first tone"

# q is no move: the beep.
xdotool key q
beeped() { grep -q ' 0$' "$tmp/sound.log" 2>/dev/null; }
within_10s beeped || fail "the game did not beep on q: $(cat "$tmp/sound.log" 2>/dev/null)"
[ "$(awk '$2 == 2589' "$tmp/sound.log" | wc -l)" -eq 1 ] ||
    fail "the sound log: $(cat "$tmp/sound.log")"
# The stream is corked once the beep has played.
corked() { [ "$(streams)" -eq 1 ] && pactl list sink-inputs | grep -q "Corked: yes"; }
within_10s corked || fail "the game's stream still plays 10 s after its beep"

# What the server played has reached the recording: a tone, then 100 ms of silence.
heard() {
    od -An -v -td2 -w2 "$tmp/heard.raw" |
        awk '$1 != 0 { tone = 1; quiet = 0; next } tone { quiet++ } END { exit !(quiet > 4800) }'
}
within_10s heard || fail "the server's monitor recorded no tone and silence after it"
kill "$record_pid"
wait "$record_pid" 2>/dev/null
record_pid=""
od -An -v -td2 -w2 "$tmp/heard.raw" | awk '
    { n++; v = $1 + 0
      if (v != 0) { if (last == 0 || n - last > 48) first[++b] = n; last = n; end[b] = n }
      s = v > 1000 ? 1 : v < -1000 ? -1 : 0
      if (s != 0) { if (prev != 0 && s != prev && b) crossings[b]++; prev = s } }
    END { for (i = 1; i <= b; i++) {
              len = end[i] - first[i] + 1
              printf "%d %d\n", len * 1000 / 48000, crossings[i] / 2 * 48000 / len } }' \
    >"$tmp/bursts"
[ "$(wc -l <"$tmp/bursts")" -eq 1 ] ||
    fail "the server played $(wc -l <"$tmp/bursts") bursts of tone, not one: $(cat "$tmp/bursts")"
read -r ms hz <"$tmp/bursts"
[ "$ms" -le 250 ] || fail "the beep lasted $ms ms, not about 150"
if [ "$hz" -lt 2510 ] || [ "$hz" -gt 2670 ]; then fail "the beep sounded at $hz Hz, not 2589"; fi

kill -TERM "$game_pid"
timeout 10 tail --pid="$game_pid" -f /dev/null || fail "the game did not end on SIGTERM"
wait "$game_pid"
status=$?
game_pid=""
[ "$status" -eq 0 ] || fail "the game ended with $status on SIGTERM: $(cat "$tmp/err")"
echo "speaker test passed: no stream before the first tone, a beep at $hz Hz on the server," \
    "its stream corked after it"
