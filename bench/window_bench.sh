#!/usr/bin/env bash
# GAME.EXE in a real window under Xvfb: the CPU it uses in 10 s of waiting on the board screen
# (goal: under 1% of one core), and the time from a key's X event to the presentation of the
# frame that shows the move (goal: within one display refresh; Xvfb's is taken as 60 Hz).
# Xvfb draws in software on the CPU, so its presents are slower than a desktop's; the desktop
# is 1280x1024, which puts the screen at scale 1.
# Usage: bench/window_bench.sh [DIST_DIR]   (default: build/dist)
set -eu

here=$(cd "$(dirname "$0")" && pwd)
dist=${1:-$here/../build/dist}
game="$dist/SUPPORT/GAME.EXE"
[ -x "$game" ] || { echo "no $game: build first" >&2; exit 1; }
for tool in Xvfb xdotool python3; do
    command -v "$tool" >/dev/null || { echo "window bench needs $tool" >&2; exit 1; }
done

tmp=$(mktemp -d)
xvfb_pid=""
game_pid=""
# The game first, and its display once the game has ended (at most 10 s later): the game closes
# its window on a display that still answers.
cleanup() {
    if [ -n "$game_pid" ]; then
        kill "$game_pid" 2>/dev/null || true
        for _ in $(seq 200); do
            kill -0 "$game_pid" 2>/dev/null || break
            sleep 0.05
        done
        kill -KILL "$game_pid" 2>/dev/null || true
        wait "$game_pid" 2>/dev/null || true
    fi
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    wait 2>/dev/null || true
    rm -rf "$tmp"
}
trap cleanup EXIT

exec 3>"$tmp/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp >"$tmp/xvfb.log" 2>&1 &
xvfb_pid=$!
exec 3>&-
for _ in $(seq 100); do
    [ -s "$tmp/display" ] && break
    sleep 0.1
done
DISPLAY=":$(head -n 1 "$tmp/display")"
export DISPLAY

mkdir -p "$tmp/drive/WINDOWS/Dorvalen"
cp "$dist/SUPPORT/EGAVGA.bgi" "$dist/SUPPORT/TRIP.chr" "$tmp/drive/WINDOWS/Dorvalen/"
: >"$tmp/drive/WINDOWS/Dorvalen/DATA.DAT"

env -u DORVALEN_VIDEO -u DORVALEN_INPUT -u DORVALEN_SHOTS -u DORVALEN_SOUND_LOG \
    SDL_VIDEODRIVER=x11 DORVALEN_DRIVE_C="$tmp/drive" "$game" >"$tmp/out" 2>"$tmp/err" &
game_pid=$!
wid=$(timeout 20 xdotool search --sync --onlyvisible --pid "$game_pid" | head -n 1)
timeout 10 xdotool windowfocus --sync "$wid"
# 7 ends the intro and is the first move: the board screen, waiting for O's move.
xdotool key 7
sleep 2

ticks() { awk '{ print $14 + $15 }' "/proc/$game_pid/stat"; }
hz=$(getconf CLK_TCK)
before=$(ticks)
sleep 10
after=$(ticks)
awk -v t=$((after - before)) -v hz="$hz" 'BEGIN {
    printf "idle CPU, 10 s on the board screen: %.2f%% of one core (goal: under 1%%)\n",
           t / hz / 10 * 100 }'

python3 "$here/window_latency.py" "$wid" >"$tmp/latency"
sort -n "$tmp/latency" | awk '{ ms[NR] = $1 } END {
    printf "key to frame: median %.1f ms, worst %.1f ms over %d moves; one refresh is %.1f ms " \
           "(goal: within one refresh)\n", ms[int((NR + 1) / 2)], ms[NR], NR, 1000 / 60 }'
