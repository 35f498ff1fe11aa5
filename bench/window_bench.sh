#!/usr/bin/env bash
# GAME.EXE and setup in real windows under Xvfb, as a player meets them: the time from each
# program's start to its first frame (the median of five starts of its own); the CPU the game
# uses over its whole intro from its start; the CPU of each screen that waits or blinks (the
# board, the winner announcement, the help screen, "Incomplite game", the winner list, the quit
# dialog, and setup's welcome, thank-you, progress and summary screens), 3 s each; and the time
# from a key's X event to the frame that shows the move; the intro's length as the player sees
# it, from its first picture to the board's, with the game on one core alone and beside four busy
# loops there, and the time from a key typed during each sweep of the intro to the board it
# brings (window_intro.py). CPU is the process's own CPU clock (every thread it has had, those
# that have ended included, in nanoseconds), in % of one core. The programs run on one core
# (DORVALEN_BENCH_CORE, the last by default), kept free of other work.
# Xvfb draws in software on the CPU, as OpenGL on it does (llvmpipe); its desktop is 1280x1024,
# which puts the screen at scale 1. SOUND is the sound device the programs have: none, SDL's
# dummy device ("dummy"), or a PulseAudio server of the run's own with a null sink ("pulse"),
# whose CPU on each screen is measured too, and how soon a tone sounds on it; the key-to-frame
# times only without one.
# Usage: bench/window_bench.sh [DIST_DIR [SOUND]]  (default build/dist, none)
set -eu

here=$(cd "$(dirname "$0")" && pwd)
dist=$(cd "${1:-$here/../build/dist}" && pwd)
sound=${2:-none}
game="$dist/SUPPORT/GAME.EXE"
[ -x "$game" ] || { echo "no $game: build first" >&2; exit 1; }
[ -x "$dist/setup" ] || { echo "no $dist/setup: build first" >&2; exit 1; }
tools=(Xvfb xdotool python3)
[ "$sound" = pulse ] && tools+=(pulseaudio)
for tool in "${tools[@]}"; do
    command -v "$tool" >/dev/null || { echo "window bench needs $tool" >&2; exit 1; }
done

# The core the measured programs run on, alone (the last by default).
core=${DORVALEN_BENCH_CORE:-$(($(nproc) - 1))}
tmp=$(mktemp -d)
xvfb_pid=""
server_pid=""
pid=""
runner=""  # the subshell that runs the program
# The program first, and its display once the program has ended (at most 10 s later): the
# program closes its window on a display that still answers.
stop_program() {
    [ -n "$pid" ] || return 0
    kill "$pid" 2>/dev/null || true
    for _ in $(seq 200); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.05
    done
    kill -KILL "$pid" 2>/dev/null || true
    pid=""
    wait "$runner" 2>/dev/null || true
}
cleanup() {
    stop_program
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null
    wait 2>/dev/null || true
    rm -rf "$tmp"
}
trap cleanup EXIT

# The programs run as a player runs them, as a user, never as root: some libraries act otherwise
# for root (the X library keeps no compose table between starts for it). Run as root, the bench
# starts them as nobody (or DORVALEN_BENCH_PLAYER), in a home of the run's own.
player_env=()
as_player=()
if [ "$(id -u)" = 0 ]; then
    player=${DORVALEN_BENCH_PLAYER:-nobody}
    DORVALEN_BENCH_PLAYER_IDS="$(id -u "$player"):$(id -g "$player")"
    export DORVALEN_BENCH_PLAYER_IDS  # for window_first_frame.py and window_intro.py
    as_player=(setpriv --reuid="$(id -u "$player")" --regid="$(id -g "$player")" --clear-groups)
    chmod 755 "$tmp"
    mkdir -p "$tmp/home/run"
    chmod 700 "$tmp/home/run"
    chown -R "$DORVALEN_BENCH_PLAYER_IDS" "$tmp/home"
    player_env=(HOME="$tmp/home" XDG_CACHE_HOME="$tmp/home/.cache"
                XDG_CONFIG_HOME="$tmp/home/.config" XDG_RUNTIME_DIR="$tmp/home/run")
fi
# The files and folders $@ become the player's, for the programs to write.
own() { [ -z "${DORVALEN_BENCH_PLAYER_IDS:-}" ] || chown -R "$DORVALEN_BENCH_PLAYER_IDS" "$@"; }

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

# The sound device of the programs' environment.
sound_env=(-u SDL_AUDIODRIVER -u PULSE_SERVER)
case $sound in
    none) sound_env+=(PULSE_SERVER=unix:"$tmp/no-server") ;;
    dummy) sound_env+=(SDL_AUDIODRIVER=dummy) ;;
    pulse)
        # A desktop's server as far as the programs can tell, with a null sink for its sound
        # card: its socket in the run's own folder, its idle sink suspended after 5 s.
        mkdir -p "$tmp/pulse/home" "$tmp/pulse/run"
        HOME="$tmp/pulse/home" XDG_RUNTIME_DIR="$tmp/pulse/run" pulseaudio -n --daemonize=no \
            --exit-idle-time=-1 --use-pid-file=no --log-target=stderr \
            -L "module-native-protocol-unix socket=$tmp/pulse/socket auth-anonymous=1" \
            -L "module-null-sink sink_name=bench" -L module-suspend-on-idle \
            >"$tmp/pulse.log" 2>&1 &
        server_pid=$!
        for _ in $(seq 100); do
            [ -S "$tmp/pulse/socket" ] && break
            sleep 0.1
        done
        [ -S "$tmp/pulse/socket" ] || { echo "pulseaudio did not start: $(tail -n 1 "$tmp/pulse.log")" >&2; exit 1; }
        sound_env+=(PULSE_SERVER=unix:"$tmp/pulse/socket")
        ;;
    *) echo "window bench: unknown sound device $sound" >&2; exit 1 ;;
esac

mkdir -p "$tmp/drive/WINDOWS/Dorvalen"
cp "$dist/SUPPORT/EGAVGA.bgi" "$dist/SUPPORT/TRIP.chr" "$tmp/drive/WINDOWS/Dorvalen/"
: >"$tmp/drive/WINDOWS/Dorvalen/DATA.DAT"
: >"$tmp/messages"
own "$tmp/drive" "$tmp/messages"

# Starts program $2... as run $1 (in its own folder's directory, on drive $drive), timing its
# first frame; sets pid, wid, started (ns) and first_ms. The program runs on the measuring core
# unless `unpinned` is set, as for the first frames: a player's start is scheduled as the
# system likes.
launch() {
    local name=$1
    shift
    rm -f "$tmp/$name.first"
    local pin=(--core "$core")
    [ -n "${unpinned:-}" ] && pin=()
    started=$(date +%s%N)
    (cd "$(dirname "$1")" && env -u DORVALEN_VIDEO -u DORVALEN_INPUT -u DORVALEN_SHOTS \
        -u DORVALEN_SOUND_LOG "${sound_env[@]}" "${player_env[@]}" SDL_VIDEODRIVER=x11 \
        DORVALEN_DRIVE_C="$drive" DORVALEN_MESSAGE_LOG="$tmp/messages" \
        python3 "$here/window_first_frame.py" "${pin[@]}" "$@" >"$tmp/$name.first" \
            2>"$tmp/$name.err") &
    runner=$!
    for _ in $(seq 400); do
        [ -s "$tmp/$name.first" ] && break
        sleep 0.05
    done
    read -r pid first_ms <"$tmp/$name.first" || { echo "$name did not start" >&2; exit 1; }
    wid=$(timeout 20 xdotool search --sync --onlyvisible --pid "$pid" | head -n 1)
    timeout 10 xdotool windowfocus --sync "$wid"
}

# The first frame of program $2 over starts of its own, each ended once it shows, with nothing
# else of the bench running: their median and range ("-1.0 ms" when a start showed none).
first_starts=5
first_frames() {
    local name=$1 program=$2 times=()
    for _ in $(seq $first_starts); do
        unpinned=1 launch "$name-start" "$program"
        times+=("$first_ms")
        stop_program
    done
    printf '%s\n' "${times[@]}" | sort -n | awk -v n="$name" '{ ms[NR] = $1 } END {
        if (ms[1] < 0) { printf "first frame, %s: -1.0 ms\n", n; exit }
        printf "first frame, %s: %.1f ms (median of %d starts, %.1f to %.1f ms)\n",
               n, ms[int((NR + 1) / 2)], NR, ms[1], ms[NR] }'
}

# At $1 (the time of day in ns; 0: at once), the nanoseconds on the CPU of each process $2...
# since its start, every thread it has had included (its own CPU clock, as exact as the scheduler
# counts), then that time of day, on one line. Waits itself, so that its own start does not
# delay the reading.
cpu_clock() {
    python3 -c 'import sys, time
at, pids = int(sys.argv[1]), [int(p) for p in sys.argv[2:]]
time.sleep(max(0, at - time.time_ns()) / 1e9)
try:
    cpus = [time.clock_gettime_ns(((~pid) << 3) | 2) for pid in pids]  # the process CPU clocks
except OSError:
    sys.exit("window bench: a measured process has ended")
print(*cpus, time.time_ns())' "$@"
}
# The CPU of screen $1 over $2 seconds, and the sound server's beside it.
measure() {
    local before after
    read -r -a before < <(cpu_clock 0 "$pid" ${server_pid:+"$server_pid"})
    sleep "$2"
    read -r -a after < <(cpu_clock 0 "$pid" ${server_pid:+"$server_pid"})
    [ ${#after[@]} -gt 1 ] || { echo "no CPU figure for $1: the program has ended" >&2; exit 1; }
    local last=$((${#after[@]} - 1))
    local span=$((after[last] - before[last]))
    awk -v name="$1" -v t=$((after[0] - before[0])) -v span="$span" -v s="$2" \
        'BEGIN { printf "cpu %s: %.2f%% of one core over %d s\n", name, t / span * 100, s }'
    [ -n "$server_pid" ] || return 0
    awk -v name="$1" -v t=$((after[1] - before[1])) -v span="$span" -v s="$2" 'BEGIN {
        printf "server cpu %s: %.2f%% of one core over %d s\n", name, t / span * 100, s }'
}
# Sleeps until $1 seconds after the program's start.
until_after_start() {
    local left
    left=$(awk -v s="$started" -v now="$(date +%s%N)" -v at="$1" \
        'BEGIN { l = at - (now - s) / 1e9; print (l > 0 ? l : 0) }')
    sleep "$left"
}
keys() { xdotool key --delay 60 "$@"; }

# --- the game, screen by screen ---------------------------------------------------------------
drive=$tmp/drive
first_frames game "$game"
[ -n "$server_pid" ] && read -r server_start _ < <(cpu_clock 0 "$server_pid")
launch game "$game"
# The intro ends at 13,375 ms; all its CPU from the start, threads that have ended included.
read -r -a intro < <(cpu_clock $((started + 13200000000)) "$pid" ${server_pid:+"$server_pid"})
[ ${#intro[@]} -gt 1 ] || { echo "no CPU figure: the game ended during its intro" >&2; exit 1; }
intro_now=${intro[${#intro[@]} - 1]}
awk -v t="${intro[0]}" -v s="$started" -v now="$intro_now" 'BEGIN {
    printf "cpu intro from the start: %.2f%% of one core over %.1f s\n",
           t / (now - s) * 100, (now - s) / 1e9 }'
if [ -n "$server_pid" ]; then
    awk -v t=$((intro[1] - server_start)) -v s="$started" -v now="$intro_now" \
        'BEGIN { printf "server cpu intro from the start: %.2f%% of one core over %.1f s\n",
                        t / (now - s) * 100, (now - s) / 1e9 }'
fi
until_after_start 14.5
measure board 3
# X wins the top row: the announcement blinks with its tone until a key.
keys 7 5 8 4
sleep 0.5
keys 9
sleep 1
measure "winner announcement" 3
keys space
sleep 0.8
keys n
sleep 0.5
keys space
sleep 3
keys Escape
sleep 1
measure help 3
# The key that ends the help screen is the next round's first move; the rest fills the board.
keys 7
sleep 1
keys 8 9 5 4 6 2 1 3
sleep 1
measure "Incomplite game" 3
keys space
sleep 3
keys S
sleep 1
measure "winner list" 3
keys space
sleep 1
keys 0
sleep 1
measure "quit dialog" 3
keys Tab Return
stop_program

# --- setup, on a new drive --------------------------------------------------------------------
drive=$tmp/first-setup-drive
mkdir -p "$drive"
own "$drive"
first_frames setup "$dist/setup"
drive=$tmp/setup-drive
mkdir -p "$drive"
own "$drive"
launch setup "$dist/setup"
sleep 1
measure "setup welcome" 3
keys Tab Return
sleep 1
measure "setup thank-you" 3
keys space
sleep 1
measure "setup progress" 3
# The summary follows 12.6 s after the key.
sleep 9.5
measure "setup summary" 3
keys space
stop_program

# --- how soon a tone sounds on the server ------------------------------------------------------
# The window's speaker alone (bench/tone_start.cpp), its beeps after silences of 0.1 to 2.5 s,
# each one's start as the server's sink reckons it: when its first sample plays.
tone_start=${DORVALEN_TONE_START:-$dist/../tone_start}
if [ "$sound" = pulse ] && [ -x "$tone_start" ]; then
    env "${sound_env[@]}" "${player_env[@]}" taskset -c "$core" "${as_player[@]}" "$tone_start" \
        >"$tmp/tone" 2>"$tmp/tone.err" ||
        echo "tone start: $(tail -n 1 "$tmp/tone.err")"
    grep -E '^(first tone|tone start):' "$tmp/tone" || true
fi

# --- key to frame on the board ----------------------------------------------------------------
[ "$sound" = none ] || exit 0
drive=$tmp/latency-drive
mkdir -p "$drive/WINDOWS/Dorvalen"
cp "$dist/SUPPORT/EGAVGA.bgi" "$dist/SUPPORT/TRIP.chr" "$drive/WINDOWS/Dorvalen/"
: >"$drive/WINDOWS/Dorvalen/DATA.DAT"
own "$drive"
launch latency "$game" >/dev/null
# 7 ends the intro and is the first move: the board screen, waiting for O's move.
keys 7
sleep 1
python3 "$here/window_latency.py" "$wid" >"$tmp/latency"
sort -n "$tmp/latency" | awk '{ ms[NR] = $1 } END {
    printf "key to frame: median %.1f ms, worst %.1f ms over %d moves\n",
           ms[int((NR + 1) / 2)], ms[NR], NR }'

# --- the intro as the player sees it, and keys during its sweeps ------------------------------
# The last core, shared with the busy loops under load; the runs are short, each a game of its own.
drive=$tmp/intro-drive
mkdir -p "$drive/WINDOWS/Dorvalen"
cp "$dist/SUPPORT/EGAVGA.bgi" "$dist/SUPPORT/TRIP.chr" "$drive/WINDOWS/Dorvalen/"
: >"$drive/WINDOWS/Dorvalen/DATA.DAT"
own "$drive"
intro() {
    (cd "$dist/SUPPORT" && env -u DORVALEN_VIDEO -u DORVALEN_INPUT -u DORVALEN_SHOTS \
        -u DORVALEN_SOUND_LOG "${sound_env[@]}" "${player_env[@]}" SDL_VIDEODRIVER=x11 \
        DORVALEN_DRIVE_C="$drive" python3 "$here/window_intro.py" "$@" "$core" ./GAME.EXE)
}
echo "intro in the window: $(intro | sed -n 's/^intro //p') ms"
echo "intro in the window under load: $(intro --load | sed -n 's/^intro //p') ms"
# Keys at different phases of the steps and refreshes: the first sweep runs from 1000 to 4375 ms
# of the program's clock in 9 ms steps, the second from 8475 to 12375 ms in 20 ms steps.
for sweep in "first 1503 2511 3517" "second 9003 10511 11717"; do
    read -r name times <<<"$sweep"
    for at in $times; do intro --key-at "$at" | sed -n 's/^key //p'; done | sort -n | awk -v n="$name" \
        '{ ms[NR] = $1 } END { printf "key in the %s sweep: median %.1f ms, worst %.1f ms over %d keys\n",
                                n, ms[int((NR + 1) / 2)], ms[NR], NR }'
done
