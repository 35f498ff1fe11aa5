#!/usr/bin/env bash
# The speed and memory figures of game and setup in one Markdown table, each beside its limit,
# all measured in this run on a Release build of their own. Exit status 1 when a figure misses
# its limit. Usage: bench/run.sh   (build folder: DORVALEN_BENCH_BUILD, default build-bench-release)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${DORVALEN_BENCH_BUILD:-$root/build-bench-release}
dist=$build/dist

# --- limits ---------------------------------------------------------------------------------
# A board redraw touches every pixel about once: clear rewrites what was drawn, glyphs go a row
# of eight pixels at a time.
redraw_ratio=2
# Clear and a solid whole-screen bar compare until a row differs, then fill: a memset.
fill_ratio=1.5
# A patterned bar copies prepared rows of its pattern: about two passes of a memset.
bar_ratio=4
# A whole evening of play in one script.
session_limit_ns=1000000000
# The counting pass reads record by record through the same buffered disk services, which
# copy from their own buffer: little more than the plain read's own cost.
count_ratio=1.5
# The viewer keeps one record at a time: its peak may not grow with the file.
peak_growth_limit_kib=1024
# Setup copies byte by byte through the PC's buffered disk services and flushes each file to
# the disk before it takes its name, beside the host's own file copy of the same files
# in-process, each synced to the disk too.
copy_ratio=2
# The intro's waits add up to 13,375 ms; drawing may add a little on the real clock.
intro_nominal_ms=13375
intro_limit_ms=13600
# A window that waits or blinks sends only what changed, without OpenGL drawn on the processor:
# next to nothing. The intro draws a frame every 9 to 20 ms, and its figure holds the start.
screen_cpu_limit=0.5
intro_cpu_limit=1.0
# A sound server that serves a program in silence: next to nothing too.
server_cpu_limit=0.5
# A start that shows its first picture before a player notices a wait, with a sound device
# or without.
first_frame_limit_ms=50
# The intro as the player sees it, from its first picture to the board's, in the window and in the
# browser: on time within 0.5% alone on its core, within 1% beside four busy loops.
intro_quiet_ms=$(awk -v n=$intro_nominal_ms 'BEGIN { printf "%.0f", n * 0.005 }')
intro_loaded_ms=$(awk -v n=$intro_nominal_ms 'BEGIN { printf "%.0f", n * 0.01 }')
# A tone sounds within 5 ms of the program's call, by the sound server's own reckoning of when
# its first sample plays.
tone_start_limit_ms=5
# A key during a sweep shows within the sweep's step and one refresh.
sweep1_key_limit_ms=25.7
sweep2_key_limit_ms=36.7
# A key's frame within a few milliseconds, and never later than the next refresh.
key_median_limit_ms=3
refresh_ms=16.7
# The web page: what a visit to the game loads, its first picture, and a tab left on the board.
web_size_limit_kib=200
web_first_frame_limit_ms=300
web_idle_cpu_limit=0.5
web_first_visit_limit_kib=250
web_returning_visit_limit_kib=10

# Captures of the intro: rendering as a multiple of real time, and the README's animated PNG.
capture_wav_limit=50
capture_png_limit=20
capture_webm_limit=1
capture_png_size_limit_kib=512

say() { echo "bench: $*" >&2; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# --- build ----------------------------------------------------------------------------------
say "building the Release benchmarks in $build (log: $build/bench-build.log)"
mkdir -p "$build"
if ! { cmake -S "$root" -B "$build" -G "Unix Makefiles" -DCMAKE_BUILD_TYPE=Release &&
       cmake --build "$build" -j"$(nproc)" --target benchmarks setup_benchmarks game setup \
           tone_start; } \
    >"$build/bench-build.log" 2>&1; then
    tail -n 30 "$build/bench-build.log" >&2
    if grep -q "No rule to make target '.*benchmarks'" "$build/bench-build.log"; then
        say "Google Benchmark was not found: apt-get install libbenchmark-dev"
    else
        say "the build failed"
    fi
    exit 1
fi

# --- helpers --------------------------------------------------------------------------------
rows=()
failed=0
row() {
    rows+=("| $1 | $2 | $3 | $4 |")
    if [ "$4" = NO ]; then failed=1; fi
}
# yes when the awk condition holds, NO otherwise.
verdict() { awk "BEGIN { exit !($1) }" && echo yes || echo NO; }
# A row for a line of the window bench that names its worst time: row WHAT, shown as SHOWN,
# beside LIMIT_TEXT, passing when the worst is at most LIMIT_MS; MISSING where the line has none.
# Usage: worst_row WHAT LINE SHOWN LIMIT_MS LIMIT_TEXT MISSING
worst_row() {
    local worst
    worst=$(sed -n 's/.*worst \([0-9.]*\) ms.*/\1/p' <<<"$2")
    if [ -n "$worst" ]; then
        row "$1" "$3" "$5" "$(verdict "$worst <= $4")"
    else
        row "$1" "$6" "$5" NO
    fi
}

# Field KEY of the run named NAME in the JSON report FILE; empty when there is none.
json_field() {
    awk -v want="\"name\": \"$1\"," -v key="\"$2\":" '
        $1 " " $2 == want { inside = 1; next }
        inside && $1 == key { v = $2; sub(/,$/, "", v); gsub(/"/, "", v); print v; exit }
        inside && /^ *}/ { exit }' "$3"
}
# Median wall time in ns of benchmark NAME (as reported, without _median) in the JSON report
# FILE; empty when it did not run.
median_ns() {
    local t unit
    t=$(json_field "$1_median" real_time "$2")
    unit=$(json_field "$1_median" time_unit "$2")
    [ -n "$t" ] || return 0
    awk -v t="$t" -v u="$unit" 'BEGIN {
        f = u == "ns" ? 1 : u == "us" ? 1e3 : u == "ms" ? 1e6 : 1e9; printf "%.0f\n", t * f }'
}
# A duration in ns in readable units.
human() {
    awk -v t="$1" 'BEGIN {
        if (t < 1e3) printf "%.0f ns", t; else if (t < 1e6) printf "%.1f µs", t / 1e3
        else if (t < 1e9) printf "%.1f ms", t / 1e6; else printf "%.2f s", t / 1e9 }'
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.1f", a / b }'; }
now_ns() { date +%s%N; }

# --- the benchmark programs -----------------------------------------------------------------
# Three repetitions each, medians only; the peak-memory runs go in processes of their own.
say "screen, board, session and winner list benchmarks"
# Interleaved, so that a ratio compares runs under the same load.
(cd "$tmp" && "$build/benchmarks" --benchmark_filter='-BM_WinnerListPeakMemory' \
    --benchmark_repetitions=3 --benchmark_enable_random_interleaving=true \
    --benchmark_report_aggregates_only=true \
    --benchmark_format=json >"$tmp/game.json" 2>"$tmp/game.err") || true
# The package that players install is the default build's (with its debugging information), in
# a build folder of its own beside the Release one.
package=$build-package
say "the players' package in $package (log: $package/package-build.log)"
mkdir -p "$package"
if ! { cmake -S "$root" -B "$package" -G "Unix Makefiles" -DCMAKE_BUILD_TYPE=RelWithDebInfo &&
       cmake --build "$package" -j"$(nproc)" --target game uninstaller support_files; } \
    >"$package/package-build.log" 2>&1; then
    tail -n 30 "$package/package-build.log" >&2
    say "the players' package did not build"
    exit 1
fi
say "setup's installation step and the host's copy"
(cd "$tmp" && DORVALEN_BENCH_PACKAGE="$package/dist/SUPPORT" "$build/setup_benchmarks" \
    --benchmark_repetitions=3 --benchmark_enable_random_interleaving=true \
    --benchmark_report_aggregates_only=true \
    --benchmark_format=json >"$tmp/setup.json" 2>"$tmp/setup.err") || true

memset=$(median_ns BM_MemsetFramebuffer "$tmp/game.json")
redraw=$(median_ns BM_BoardScreen "$tmp/game.json")
bar1=$(median_ns BM_WholeScreenBar/1 "$tmp/game.json")
bar9=$(median_ns BM_WholeScreenBar/9 "$tmp/game.json")
clear=$(median_ns BM_ClearScreen "$tmp/game.json")
session=$(median_ns BM_HeadlessSession1000Moves "$tmp/game.json")
counting=$(median_ns BM_WinnerListCountingPass/1000000 "$tmp/game.json")
plain=$(median_ns BM_PlainReadOfTheSameFile/1000000 "$tmp/game.json")
install=$(median_ns BM_SetupInstallStep/real_time "$tmp/setup.json")
cp_same=$(median_ns BM_CopySameFiles/real_time "$tmp/setup.json")

missing="n/a (benchmark failed)"
if [ -n "$memset" ]; then
    row "\`memset\` of the 307,200-byte framebuffer" "$(human "$memset")" "reference" "—"
else
    row "\`memset\` of the 307,200-byte framebuffer" "$missing" "reference" "NO"
fi
# A time as a ratio of memset beside its limit: row WHAT TIME LIMIT.
memset_row() {
    if [ -n "$2" ] && [ -n "$memset" ]; then
        row "$1" "$(human "$2") ($(ratio "$2" "$memset")× memset)" "≤ ${3}× memset" \
            "$(verdict "$2 <= $3 * $memset")"
    else
        row "$1" "$missing" "≤ ${3}× memset" "NO"
    fi
}
memset_row "board screen redraw (\`Swindow\` + \`subshow\`)" "$redraw" "$redraw_ratio"
memset_row "\`clear\` of a whole screen that differs" "$clear" "$fill_ratio"
memset_row "whole-screen \`bar\`, pattern 1 (solid)" "$bar1" "$fill_ratio"
memset_row "whole-screen \`bar\`, pattern 9" "$bar9" "$bar_ratio"
if [ -n "$session" ]; then
    row "headless session of 1,000 moves" "$(human "$session")" "< $(human $session_limit_ns)" \
        "$(verdict "$session < $session_limit_ns")"
else
    row "headless session of 1,000 moves" "$missing" "< $(human $session_limit_ns)" "NO"
fi
if [ -n "$plain" ]; then
    row "plain read of a 1,000,000-record \`DATA.DAT\`" "$(human "$plain")" "reference" "—"
else
    row "plain read of a 1,000,000-record \`DATA.DAT\`" "$missing" "reference" "NO"
fi
if [ -n "$counting" ] && [ -n "$plain" ]; then
    row "winner list counting pass, 1,000,000 records" \
        "$(human "$counting") ($(ratio "$counting" "$plain")× plain read)" \
        "≤ ${count_ratio}× plain read" "$(verdict "$counting <= $count_ratio * $plain")"
else
    row "winner list counting pass, 1,000,000 records" "$missing" "≤ ${count_ratio}× plain read" NO
fi

# --- peak memory of the winner list ---------------------------------------------------------
# Each size in a process of its own: its whole peak resident set, and what one viewing adds.
say "winner list peak memory at 1,000 and 1,000,000 records"
declare -A peak growth
for n in 1000 1000000; do
    out="$tmp/peak$n.json"
    filter="^BM_WinnerListPeakMemory/$n/"
    if [ -x /usr/bin/time ]; then
        (cd "$tmp" && /usr/bin/time -f %M -o "$tmp/rss$n" "$build/benchmarks" \
            --benchmark_filter="$filter" --benchmark_format=json >"$out" 2>/dev/null) || true
        peak[$n]=$(tail -n 1 "$tmp/rss$n" 2>/dev/null | grep -E '^[0-9]+$' || true)
    else
        (cd "$tmp" && "$build/benchmarks" --benchmark_filter="$filter" \
            --benchmark_format=json >"$out" 2>/dev/null) || true
        peak[$n]=""
    fi
    growth[$n]=$(json_field "BM_WinnerListPeakMemory/$n/iterations:1" peak_growth_KiB "$out" |
        awk '{ printf "%.0f", $1 }')
done
mib() { awk -v k="$1" 'BEGIN { printf "%.1f MiB", k / 1024 }'; }
for n in 1000 1000000; do
    label=$([ $n = 1000 ] && echo "1,000" || echo "1,000,000")
    what="winner list peak memory, $label records"
    if [ -z "${growth[$n]}" ]; then
        row "$what" "n/a (benchmark failed)" "" "NO"
        continue
    fi
    value="${growth[$n]} KiB added by a viewing"
    [ -n "${peak[$n]}" ] && value="$(mib "${peak[$n]}") peak; $value"
    if [ $n = 1000 ]; then
        row "$what" "$value" "a viewing adds < $peak_growth_limit_kib KiB" \
            "$(verdict "${growth[$n]} < $peak_growth_limit_kib")"
    elif [ -n "${peak[1000]}" ] && [ -n "${peak[$n]}" ]; then
        row "$what" "$value" "peak < 1,000-record peak + $(mib $peak_growth_limit_kib)" \
            "$(verdict "${peak[$n]} < ${peak[1000]} + $peak_growth_limit_kib && \
                         ${growth[$n]} < $peak_growth_limit_kib")"
    else
        row "$what" "$value" "a viewing adds < $peak_growth_limit_kib KiB" \
            "$(verdict "${growth[$n]} < $peak_growth_limit_kib")"
    fi
done

# --- installation -----------------------------------------------------------------------------
bytes=0
for f in GAME.EXE END.EXE GAME.EXE END.EXE EGAVGA.bgi BOLD.chr SANS.chr TRIP.chr; do
    bytes=$((bytes + $(stat -c %s "$package/dist/SUPPORT/$f")))
done
kib=$(awk -v b=$bytes 'BEGIN { printf "%.1f MiB", b / 1048576 }')
copy_what="the host's copy of the same eight copies, in-process (\`copy_file\`), and their sync"
if [ -n "$cp_same" ]; then
    row "$copy_what" "$(human "$cp_same")" "reference" "—"
else
    row "$copy_what" "$missing" "reference" "NO"
fi
if [ -n "$install" ] && [ -n "$cp_same" ]; then
    row "setup's installation step (six files, eight copies, $kib)" \
        "$(human "$install") ($(ratio "$install" "$cp_same")× copy and sync)" \
        "≤ ${copy_ratio}× copy and sync" \
        "$(verdict "$install <= $copy_ratio * $cp_same")"
else
    row "setup's installation step (six files, eight copies, $kib)" "$missing" \
        "≤ ${copy_ratio}× copy and sync" "NO"
fi

# --- the intro on the real clock ------------------------------------------------------------
# GAME.EXE on an installed drive, headless on the real clock. The script's one event is due in
# the credits' wait, where no key is tested: the intro plays whole and the run ends at the move
# loop's first key wait. Had drawing put the intro more than 500 ms behind before its credits,
# the event would come during phase 2 and the run would end there, before 13,375 ms.
say "the intro on the real clock (about 13 s)"
drive=$tmp/intro_drive
mkdir -p "$drive/WINDOWS/Dorvalen"
cp "$dist/SUPPORT/EGAVGA.bgi" "$drive/WINDOWS/Dorvalen/EGAVGA.BGI"
cp "$dist/SUPPORT/TRIP.chr" "$drive/WINDOWS/Dorvalen/TRIP.CHR"
printf 'wait %d\nshot credits\n' $((intro_nominal_ms - 500)) >"$tmp/intro.keys"
start=$(now_ns)
status=0
env -u DORVALEN_SHOTS -u DORVALEN_SOUND_LOG DORVALEN_VIDEO=headless DORVALEN_CLOCK=real \
    DORVALEN_DRIVE_C="$drive" DORVALEN_INPUT="$tmp/intro.keys" "$dist/SUPPORT/GAME.EXE" \
    >/dev/null 2>"$tmp/intro.err" || status=$?
intro_ms=$((($(now_ns) - start) / 1000000))
what="intro on the real clock, start to the first board screen"
if [ $status -ne 3 ]; then
    row "$what" "n/a (GAME.EXE ended with status $status: $(head -n 1 "$tmp/intro.err"))" \
        "≤ $intro_limit_ms ms" NO
elif [ $intro_ms -lt $intro_nominal_ms ]; then
    row "$what" "$intro_ms ms: cut short, more than 500 ms behind before the credits" \
        "≤ $intro_limit_ms ms" NO
else
    row "$what" "$(awk -v m=$intro_ms 'BEGIN { printf "%.2f s", m / 1000 }')" \
        "≤ $(awk -v m=$intro_limit_ms 'BEGIN { printf "%.2f s", m / 1000 }') (nominal 13.375 s)" \
        "$(verdict "$intro_ms <= $intro_limit_ms")"
fi

# The intro's length as the player saw it: row WHAT MS LOAD (" under load" or empty).
intro_row() {
    local bound=$([ -n "$3" ] && echo "$intro_loaded_ms" || echo "$intro_quiet_ms")
    local share=$([ -n "$3" ] && echo 1 || echo 0.5)
    local limit="13.375 s ± ${share}% (± $bound ms)"
    if [ -n "$2" ]; then
        row "$1" "$(awk -v m="$2" 'BEGIN { printf "%.3f s", m / 1000 }')" "$limit" \
            "$(verdict "$2 - $intro_nominal_ms <= $bound && $intro_nominal_ms - $2 <= $bound")"
    else
        row "$1" "${no_figure:-n/a (no figure)}" "$limit" NO
    fi
}

# --- captures of the intro ------------------------------------------------------------------
# docs/movies/game-intro.keys rendered by the headless game on the virtual clock into each kind
# of capture: how many times faster than the intro plays (its 13,375 ms and the second the
# last picture is held), the median of three runs; and the size of the animated PNG.
say "the intro rendered as captures"
capture_length_ms=$((intro_nominal_ms + 1000))
capture_kinds=(wav png)
if grep -q "^DORVALEN_FFMPEG:INTERNAL=1" "$build/CMakeCache.txt" 2>/dev/null; then
    capture_kinds+=(webm)
else
    row "the intro rendered as WebM" "n/a (built without FFmpeg's libraries)" \
        "≥ ${capture_webm_limit}× real time" "—"
fi
for kind in "${capture_kinds[@]}"; do
    times=()
    status=0
    for _ in 1 2 3; do
        start=$(now_ns)
        env -u DORVALEN_SHOTS -u DORVALEN_SOUND_LOG DORVALEN_VIDEO=headless DORVALEN_CLOCK=virtual \
            DORVALEN_DRIVE_C="$drive" DORVALEN_INPUT="$root/docs/movies/game-intro.keys" \
            DORVALEN_CAPTURE="$tmp/intro.$kind" "$dist/SUPPORT/GAME.EXE" >/dev/null \
            2>"$tmp/capture.err" || status=$?
        times+=($(($(now_ns) - start)))
    done
    median=$(printf '%s\n' "${times[@]}" | sort -n | sed -n 2p)
    case $kind in
        wav) what="the intro rendered as WAV"; limit=$capture_wav_limit ;;
        png) what="the intro rendered as an animated PNG"; limit=$capture_png_limit ;;
        webm) what="the intro rendered as WebM (lossless VP9, Opus)"; limit=$capture_webm_limit ;;
    esac
    if [ "$status" -ne 3 ] || [ ! -s "$tmp/intro.$kind" ]; then
        row "$what" "n/a (GAME.EXE ended with $status: $(head -n 1 "$tmp/capture.err"))" \
            "≥ ${limit}× real time" NO
        continue
    fi
    speed=$(awk -v l=$capture_length_ms -v t="$median" 'BEGIN { printf "%.1f", l * 1e6 / t }')
    row "$what" "$(human "$median") for $(awk -v l=$capture_length_ms \
        'BEGIN { printf "%.3f s", l / 1000 }'): ${speed}× real time" "≥ ${limit}× real time" \
        "$(verdict "$speed >= $limit")"
    if [ "$kind" = png ]; then
        kib=$(( $(stat -c %s "$tmp/intro.png") / 1024 ))
        row "the intro's animated PNG, scale 1" "$kib KiB" "≤ $capture_png_size_limit_kib KiB" \
            "$(verdict "$kib <= $capture_png_size_limit_kib")"
    fi
done

# --- the window under Xvfb ------------------------------------------------------------------
# Three times: without a sound device, with SDL's dummy device, and with a PulseAudio server of
# the bench's own on a null sink, whose CPU counts as well. The screens where a tone sounds
# while they are measured; on the others the server is to rest.
sounding_screens="|winner announcement|help|"
# The rows of one window bench with sound device $1, its figures in $tmp/window-$1.out; $2 says
# which device in each row's name ("" for none).
window_rows() {
    local sound=$1 device=$2 status=0 out=$tmp/window-$1.out
    timeout -k 5 420 "$root/bench/window_bench.sh" "$dist" "$sound" >"$out" \
        2>"$tmp/window-$sound.err" || status=$?
    if [ $status -eq 124 ] || [ $status -eq 137 ]; then
        say "the window bench ($sound) did not end within 420 s and was stopped"
    fi
    local why no_figure program ms what screen limit line pct over server sverdict
    why=$(tail -n 1 "$tmp/window-$sound.err" 2>/dev/null)
    no_figure="n/a (window bench: ${why:-no figure})"
    for program in game setup; do
        line=$(sed -n "s/^first frame, $program: //p" "$out")
        ms=$(sed -n 's/^\([0-9.-]*\) ms.*/\1/p' <<<"$line")
        what="$program's start to its first picture in the window (Xvfb$device)"
        if [ -n "$ms" ] && [ "$ms" != "-1.0" ]; then
            row "$what" "$line" "median ≤ $first_frame_limit_ms ms" \
                "$(verdict "$ms <= $first_frame_limit_ms")"
        else
            row "$what" "$no_figure" "median ≤ $first_frame_limit_ms ms" NO
        fi
    done
    for screen in "${screens[@]}"; do
        limit=$([ "$screen" = "intro from the start" ] && echo $intro_cpu_limit ||
            echo $screen_cpu_limit)
        line=$(grep -F "cpu $screen: " "$out" | grep -v '^server' | head -n 1 || true)
        server=$(grep -F "server cpu $screen: " "$out" | head -n 1 || true)
        if [ "$sound" = pulse ]; then
            what="CPU of the window and of the sound server, $screen (Xvfb$device)"
        else
            what="CPU of the window, $screen (Xvfb$device)"
        fi
        if [ -z "$line" ] || { [ "$sound" = pulse ] && [ -z "$server" ]; }; then
            row "$what" "$no_figure" "≤ ${limit}% of one core" NO
            continue
        fi
        pct=$(sed -n 's/^cpu [^:]*: \([0-9.]*\)% .*/\1/p' <<<"$line")
        over=$(sed -n 's/.* over \(.*\)$/\1/p' <<<"$line")
        if [ "$sound" != pulse ]; then
            row "$what" "${pct}% of one core over $over" "≤ ${limit}% of one core" \
                "$(verdict "$pct <= $limit")"
            continue
        fi
        spct=$(sed -n 's/^server cpu [^:]*: \([0-9.]*\)% .*/\1/p' <<<"$server")
        if [[ $sounding_screens == *"|$screen|"* ]]; then
            row "$what" "${pct}%, server ${spct}% of one core over $over" \
                "≤ ${limit}% of one core (the server: a tone sounds)" "$(verdict "$pct <= $limit")"
        else
            row "$what" "${pct}%, server ${spct}% of one core over $over" \
                "≤ ${limit}% of one core, the server ≤ ${server_cpu_limit}%" \
                "$(verdict "$pct <= $limit && $spct <= $server_cpu_limit")"
        fi
    done
}
screens=("intro from the start" board "winner announcement" help "Incomplite game"
    "winner list" "quit dialog" "setup welcome" "setup thank-you" "setup progress"
    "setup summary")
if ! command -v Xvfb >/dev/null; then
    row "the game and setup in their windows (Xvfb)" "n/a (no Xvfb)" "" "—"
else
    say "the game and setup in their windows under Xvfb, without a sound device (about 100 s)"
    window_rows none ""
    line=$(grep '^key to frame:' "$tmp/window-none.out" | head -n 1 || true)
    what="key to presented frame in the window (Xvfb)"
    limit="median ≤ $key_median_limit_ms ms, worst ≤ $refresh_ms ms (one 60 Hz refresh)"
    if [ -n "$line" ]; then
        med=$(sed -n 's/.*median \([0-9.]*\) ms.*/\1/p' <<<"$line")
        worst=$(sed -n 's/.*worst \([0-9.]*\) ms.*/\1/p' <<<"$line")
        moves=$(sed -n 's/.* over \([0-9]*\) moves.*/\1/p' <<<"$line")
        row "$what" "median $med ms, worst $worst ms over $moves moves" "$limit" \
            "$(verdict "$med <= $key_median_limit_ms && $worst <= $refresh_ms")"
    else
        row "$what" "n/a (window bench: $(tail -n 1 "$tmp/window-none.err" 2>/dev/null))" \
            "$limit" NO
    fi
    say "the same with SDL's dummy sound device (about 90 s)"
    window_rows dummy ", SDL's dummy sound device"
    if command -v pulseaudio >/dev/null; then
        say "the same on a PulseAudio server with a null sink (about 90 s)"
        window_rows pulse ", PulseAudio with a null sink"
    else
        row "the game and setup in their windows on PulseAudio (Xvfb)" \
            "n/a (no pulseaudio: tools/packages.sh TEST_PACKAGES)" "" "—"
    fi
    # The stream's first tone is shown beside the others, not held to the limit: it opens the
    # stream on a null sink that has rendered 2 s ahead while idle and takes back only the new
    # period's worth (a sound card's sink takes back what it rendered); every later tone is
    # played by the open stream.
    if command -v pulseaudio >/dev/null; then
        line=$(grep '^tone start:' "$tmp/window-pulse.out" | head -n 1 || true)
        first=$(sed -n 's/^first tone: \([0-9.-]*\) ms$/\1/p' "$tmp/window-pulse.out")
        what="a tone's start after the program's call, PulseAudio with a null sink"
        limit="worst ≤ $tone_start_limit_ms ms (each tone after the stream's first)"
        worst_row "$what" "$line" "${line#tone start: }; the stream's first ${first:-?} ms" \
            "$tone_start_limit_ms" "$limit" "n/a (window bench: ${line:-no figure})"
    fi
    # The intro's length and the keys in its sweeps, from the run without a sound device.
    no_figure="n/a (window bench: $(tail -n 1 "$tmp/window-none.err" 2>/dev/null))"
    for load in "" " under load"; do
        ms=$(sed -n "s/^intro in the window$load: \([0-9]*\) ms$/\1/p" "$tmp/window-none.out")
        intro_row "intro in the window, first picture to the board$load (Xvfb)" "$ms" "$load"
    done
    for sweep in first second; do
        line=$(grep "^key in the $sweep sweep:" "$tmp/window-none.out" | head -n 1 || true)
        limit=$([ $sweep = first ] && echo $sweep1_key_limit_ms || echo $sweep2_key_limit_ms)
        worst_row "key to the board during the intro's $sweep sweep (Xvfb)" "$line" \
            "${line#key in the $sweep sweep: }" "$limit" "worst ≤ $limit ms (step and refresh)" \
            "$no_figure"
    done
fi

# --- the web package in headless Chromium -------------------------------------------------
# Built in Release beside the benchmarks (tools/build_web.sh); measured by bench/web_bench.mjs.
web_rows=("web package: game.wasm and JavaScript, gzipped|≤ $web_size_limit_kib KiB"
          "web page: first frame after navigation (local server)|≤ $web_first_frame_limit_ms ms"
          "idle CPU of the page's tab on the board screen|≤ ${web_idle_cpu_limit}% of one core"
          "key to canvas in the page|median < $refresh_ms ms (one animation frame)"
          "web page: bytes a first visit takes from the server (page, game, offline copy)|≤ $web_first_visit_limit_kib KiB"
          "web page: bytes a returning visit takes from the server|≤ $web_returning_visit_limit_kib KiB"
          "intro in the page, first picture to the board (real clock)|13.375 s ± 0.5%"
          "intro in the page, first picture to the board under load (real clock)|13.375 s ± 1%")
web_missing() {
    local r
    for r in "${web_rows[@]}"; do row "${r%%|*}" "n/a ($1)" "${r#*|}" "—"; done
}
if ! command -v emcc >/dev/null || ! command -v chromium >/dev/null; then
    web_missing "no emscripten or chromium: tools/packages.sh WEB_PACKAGES"
elif [ ! -d "$root/tests/web/node_modules/puppeteer-core" ]; then
    web_missing "no puppeteer-core: npm ci in tests/web"
else
    say "the web package in headless Chromium (build log: $build/web-build.log)"
    if ! "$root/tools/build_web.sh" "$build/web" >"$build/web-build.log" 2>&1; then
        web_missing "the web build failed"
    else
        timeout -k 5 180 env NODE_PATH="$root/tests/web/node_modules" \
            node "$root/bench/web_bench.mjs" "$build/web/site" \
            >"$tmp/web.out" 2>"$tmp/web.err" || true
        size=$(sed -n 's/^web size: \([0-9.]*\) KiB.*/\1/p' "$tmp/web.out")
        parts=$(sed -n 's/^web size: [0-9.]* KiB gzipped (\(.*\))/\1/p' "$tmp/web.out")
        first=$(sed -n 's/^first frame: \([0-9.]*\) ms.*/\1/p' "$tmp/web.out")
        idle=$(sed -n 's/^idle CPU: \([0-9.]*\)% .*/\1/p' "$tmp/web.out")
        idle_runs=$(sed -n 's/^idle CPU: .* (\([0-9]*\) runs of its threads)/\1/p' "$tmp/web.out")
        key=$(grep '^key to canvas:' "$tmp/web.out" | head -n 1 || true)
        visit_first=$(sed -n 's/^web visits: first \([0-9.]*\) KiB.*/\1/p' "$tmp/web.out")
        visit_again=$(sed -n 's/^web visits: .*returning \([0-9.]*\) KiB.*/\1/p' "$tmp/web.out")
        why=$(tail -n 1 "$tmp/web.err" 2>/dev/null)
        figure() {  # row number, value, condition
            local r=${web_rows[$1]}
            if [ -n "$2" ]; then
                row "${r%%|*}" "$2" "${r#*|}" "$(verdict "$3")"
            else
                row "${r%%|*}" "n/a (web bench: ${why:-no figure})" "${r#*|}" NO
            fi
        }
        figure 0 "${size:+$size KiB ($parts)}" "${size:-0} <= $web_size_limit_kib"
        figure 1 "${first:+$first ms}" "${first:-0} <= $web_first_frame_limit_ms"
        figure 2 "${idle:+$idle% of one core over 5 s (its threads ran $idle_runs times)}" \
            "${idle:-0} <= $web_idle_cpu_limit"
        med=$(sed -n 's/.*median \([0-9.]*\) ms.*/\1/p' <<<"$key")
        figure 3 "${key#key to canvas: }" "${med:-99} < $refresh_ms"
        figure 4 "${visit_first:+$visit_first KiB}" "${visit_first:-0} <= $web_first_visit_limit_kib"
        figure 5 "${visit_again:+$visit_again KiB}" "${visit_again:-0} <= $web_returning_visit_limit_kib"
        for load in "" " under load"; do
            ms=$(sed -n "s/^intro$load: \([0-9]*\) ms.*/\1/p" "$tmp/web.out")
            no_figure="n/a (web bench: ${why:-no figure})"
            intro_row "intro in the page, first picture to the board$load (real clock)" "$ms" "$load"
        done
    fi
fi

# --- the table ------------------------------------------------------------------------------
cpu=$(sed -n 's/^model name[^:]*: //p' /proc/cpuinfo | head -n 1)
echo "Measured $(date +%Y-%m-%d) on ${cpu:-an unknown CPU} ($(nproc) CPUs), $(uname -sr)," \
    "load average $(cut -d ' ' -f 1 /proc/loadavg) at the end."
echo
echo "| measure | value | limit | ok |"
echo "|---|---|---|---|"
printf '%s\n' "${rows[@]}"
exit $failed
