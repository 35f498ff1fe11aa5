#!/usr/bin/env bash
# GAME.EXE in a real window under Xvfb: a move and an invalid key typed as X key events show
# the same picture as the headless run of the same keys (at twice the size), Ctrl+F5 saves that
# picture without reaching the game, the moves that fill the board show while the game blinks
# its message in a loop of delays, the beeps are on the sound device at 2589 Hz for about
# 150 ms, and SIGTERM ends the game at once with status 0. The intro's banner and the help
# screen's blink, drawn a part at a time, show as headless, the banner no sooner than the
# intro's delays add up to. Setup's window, waiting for a key from its first picture on, gets
# its place and its icon all the same. Without a display the game says so
# in one line; a display that goes away ends the game within seconds with one line naming it, and
# SIGTERM ends it as the display goes away or stops answering. Usage: window_test.sh DIST_DIR
set -u

dist=${1:?usage: window_test.sh DIST_DIR}
game="$dist/SUPPORT/GAME.EXE"
tmp=$(mktemp -d)
xvfb_pid=""
game_pid=""

cleanup() {
    [ -n "$game_pid" ] && kill -KILL "$game_pid" 2>/dev/null
    # A display stopped by a case below ends only once it runs again.
    [ -n "$xvfb_pid" ] && kill -CONT "$xvfb_pid" 2>/dev/null && kill "$xvfb_pid" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$tmp"
}
trap cleanup EXIT

source "$(dirname "$0")/rig.sh"

[ -x "$game" ] || fail "no $game"


# The environment of every run: none of the caller's settings, no display unless given.
clean_env=(env -u DORVALEN_VIDEO -u DORVALEN_INPUT -u DORVALEN_SHOTS -u DORVALEN_SOUND_LOG
    -u DORVALEN_CLOCK -u DORVALEN_VOLUME -u SDL_VIDEODRIVER -u SDL_AUDIODRIVER -u DISPLAY
    -u WAYLAND_DISPLAY)
# Runs with a window: in a sanitizer build, the display and sound libraries' own leaks at exit
# (D-Bus, the GL driver) are not ours to report; memory errors still are. A failure's message
# box goes to a file instead: no box waits for a click.
window_env=("${clean_env[@]}" ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
    DORVALEN_MESSAGE_LOG="$tmp/messages")

# --- no display: one clear line and a non-zero status, before anything is drawn ------------
mkdir -p "$tmp/nodisplay/run"
make_drive "$tmp/nodisplay/drive"
timeout 20 "${window_env[@]}" XDG_RUNTIME_DIR="$tmp/nodisplay/run" \
    DORVALEN_DRIVE_C="$tmp/nodisplay/drive" "$game" >"$tmp/nodisplay/out" 2>"$tmp/nodisplay/err"
status=$?
[ "$status" -ne 124 ] || fail "without a display the game ran on instead of ending"
[ "$status" -ne 0 ] || fail "without a display the game ended with status 0"
[ "$(wc -l <"$tmp/nodisplay/err")" -eq 1 ] || fail "without a display: $(cat "$tmp/nodisplay/err")"
grep -q "DORVALEN_VIDEO=headless" "$tmp/nodisplay/err" ||
    fail "the no-display line does not mention DORVALEN_VIDEO=headless: $(cat "$tmp/nodisplay/err")"

# --- the real window --------------------------------------------------------------------------
for tool in Xvfb xdotool xprop convert import compare od awk; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "skipped: $tool is not installed" \
             "(the real-window test needs xvfb, xdotool, x11-utils, imagemagick)"
        exit 77  # ctest's SKIP_RETURN_CODE
    fi
done

# The last picture of a headless run of the keys $2 into folder $1.
headless() {
    make_drive "$1/drive"
    mkdir -p "$1/shots"
    printf 'key %s\n' "$2" >"$1/keys"
    timeout 60 "${clean_env[@]}" DORVALEN_VIDEO=headless DORVALEN_DRIVE_C="$1/drive" \
        DORVALEN_INPUT="$1/keys" DORVALEN_SHOTS="$1/shots" "$game" 2>/dev/null
    [ $? -eq 3 ] || fail "the headless run of $2 did not end at the end of its keys"
    [ -f "$1/shots/exit.png" ] || fail "the headless run of $2 left no exit.png"
}
# A move on 7, then q, which the board does not take.
headless "$tmp/move" "7"
headless "$tmp/headless" "7 q"
expected="$tmp/headless/shots/exit.png"
# Then moves that fill the board without a winner: the game beeps and blinks a message.
headless "$tmp/full" "7 q 9 8 4 6 5 1 2 3"
grid=185x165+220+140  # the board's cells, which the blinking does not touch
convert "$tmp/full/shots/exit.png" -crop "$grid" +repage "$tmp/full/grid.png"

# Polls the window until its picture, scaled down by $scale and cut by `convert` options $2...,
# is $1 (for up to 10 s).
scale=2
shows() {
    local want=$1
    shift
    for _ in $(seq 40); do
        sleep 0.25
        import -window "$wid" "$tmp/window/shot.png" 2>/dev/null || continue
        size=$(identify -format '%wx%h' "$tmp/window/shot.png")
        [ "$size" = "$((640 * scale))x$((480 * scale))" ] ||
            fail "the window is $size, not $((640 * scale))x$((480 * scale))"
        convert "$tmp/window/shot.png" -sample "$((100 / scale))%" "$@" "$tmp/window/unscaled.png"
        differ=$(compare -metric AE "$tmp/window/unscaled.png" "$want" null: 2>&1)
        [ "$differ" = "0" ] && return 0
    done
    return 1
}

# Waits up to 10 s for file $1 to hold a line matching $2.
says() {
    for _ in $(seq 200); do
        grep -q "$2" "$1" 2>/dev/null && return 0
        sleep 0.05
    done
    return 1
}

# Waits up to $2 seconds for process $1 to end.
ends_within() {
    for _ in $(seq $(($2 * 20))); do
        kill -0 "$1" 2>/dev/null || return 0
        sleep 0.05
    done
    return 1
}

# A desktop of 1920x1080, the most common: the window with a frame fits at scale 2. The scale
# kept, 4, is a larger desktop's: the window opens at 2 all the same, fully on the screen.
start_display "$tmp" 1920x1080x24

make_drive "$tmp/window/drive"
mkdir -p "$tmp/window/data"
"${window_env[@]}" DISPLAY="$DISPLAY" SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=disk DORVALEN_SCALE=4 \
    SDL_DISKAUDIOFILE="$tmp/window/audio.raw" DORVALEN_DRIVE_C="$tmp/window/drive" \
    DORVALEN_SOUND_LOG="$tmp/window/sound.log" XDG_DATA_HOME="$tmp/window/data" \
    "$game" >"$tmp/window/out" 2>"$tmp/window/err" &
game_pid=$!

wid=$(timeout 20 xdotool search --sync --onlyvisible --pid "$game_pid" 2>/dev/null | head -n 1)
[ -n "$wid" ] || fail "no window appeared: $(cat "$tmp/window/err")"
[ "$(xdotool getwindowname "$wid")" = "DORVALEN GAME" ] ||
    fail "the window is called '$(xdotool getwindowname "$wid")'"
# The class the desktop entry's StartupWMClass names, and no size that crops the picture.
class=$(xprop -id "$wid" WM_CLASS)
[ "$class" = 'WM_CLASS(STRING) = "dorvalen", "dorvalen"' ] || fail "the window's class: $class"
xprop -id "$wid" WM_NORMAL_HINTS | grep -q "minimum size: 640 by 480" ||
    fail "the window's minimum size: $(xprop -id "$wid" WM_NORMAL_HINTS)"
timeout 10 xdotool windowfocus --sync "$wid" || fail "the window does not take the focus"
xdotool key 7
# q only once the move shows, as in the headless run, where it comes after the move.
shows "$tmp/move/shots/exit.png" || fail "the move on 7 does not show ($differ pixels differ)"
xdotool key q
read -r x y < <(xwininfo -id "$wid" | awk '/Absolute upper-left X/ { x = $4 }
    /Absolute upper-left Y/ { print x, $4 }')
[ "$x" -ge 0 ] && [ "$y" -ge 0 ] && [ $((x + 1280)) -le 1920 ] && [ $((y + 960)) -le 1080 ] ||
    fail "the window at $x,$y is not fully on the 1920x1080 screen"
# The icon at every size a title bar, a task bar or a switcher may want, set once the first
# picture shows.
icons=$(xprop -len 1000000 -id "$wid" _NET_WM_ICON | grep -o 'Icon ([0-9]* x [0-9]*)' | tr '\n' ' ')
[ "$icons" = "Icon (16 x 16) Icon (32 x 32) Icon (48 x 48) Icon (64 x 64) Icon (128 x 128) Icon (256 x 256) " ] ||
    fail "the window's icons: $icons"

# The window shows what the headless run shows, each pixel as a 2x2 block.
shows "$expected" || fail "the window's picture differs from the headless one in $differ pixels"

# Ctrl+F5 saves the screen and is not passed to the game (which would beep at a 0 and a 63).
xdotool key ctrl+F5
# The game says so once the file is written whole.
says "$tmp/window/err" "screenshot saved as" ||
    fail "Ctrl+F5 saved no screenshot: $(cat "$tmp/window/err")"
saved=$(find "$tmp/window/data/dorvalen/screenshots" -name '*.png' 2>/dev/null | head -n 1)
[ -n "$saved" ] || fail "the screenshot is not in the screenshot folder: $(cat "$tmp/window/err")"
differ=$(compare -metric AE "$saved" "$expected" null: 2>&1)
[ "$differ" = "0" ] || fail "the Ctrl+F5 screenshot differs from the screen in $differ pixels"

# The game now only tests for a key between delays; what it draws shows all the same.
xdotool key 9 8 4 6 5 1 2 3
shows "$tmp/full/grid.png" -crop "$grid" +repage ||
    fail "the full board does not show in the window ($differ pixels differ)"

# SIGTERM ends the game at once, with status 0.
kill -TERM "$game_pid"
timeout 5 tail --pid="$game_pid" -f /dev/null || fail "the game did not end on SIGTERM"
wait "$game_pid"
status=$?
game_pid=""
[ "$status" -eq 0 ] || fail "the game ended with $status on SIGTERM: $(cat "$tmp/window/err")"

# Two beeps, for q and for the full board; none for Ctrl+F5.
beeps=$(awk '$2 == 2589' "$tmp/window/sound.log" | wc -l)
[ "$beeps" -eq 2 ] || fail "the game beeped $beeps times: $(cat "$tmp/window/sound.log")"

# On the sound device, one burst of tone for each: ~150 ms at 2589 Hz (16-bit mono, 48 kHz).
od -An -v -td2 -w2 "$tmp/window/audio.raw" | awk '
    { n++; v = $1 + 0
      if (v != 0) { if (last == 0 || n - last > 48) first[++b] = n; last = n; end[b] = n }
      s = v > 1000 ? 1 : v < -1000 ? -1 : 0
      if (s != 0) { if (prev != 0 && s != prev && b) crossings[b]++; prev = s } }
    END { for (i = 1; i <= b; i++) {
              len = end[i] - first[i] + 1
              printf "%d %d\n", len * 1000 / 48000, crossings[i] / 2 * 48000 / len } }' \
    >"$tmp/window/bursts"
[ "$(wc -l <"$tmp/window/bursts")" -eq 2 ] ||
    fail "the sound device got $(wc -l <"$tmp/window/bursts") bursts of tone, not two"
while read -r ms hz; do
    if [ "$ms" -lt 100 ] || [ "$ms" -gt 250 ]; then fail "a beep lasted $ms ms, not about 150"; fi
    if [ "$hz" -lt 2510 ] || [ "$hz" -gt 2670 ]; then fail "a beep sounded at $hz Hz, not 2589"; fi
done <"$tmp/window/bursts"

# --- a program whose first picture waits for a key -------------------------------------------
# Setup's welcome waits for a key from its first picture on: its window gets its place and its
# icon all the same, with no key typed.
mkdir -p "$tmp/setup/drive"
(cd "$dist" && exec "${window_env[@]}" DISPLAY="$DISPLAY" SDL_VIDEODRIVER=x11 \
    SDL_AUDIODRIVER=dummy DORVALEN_DRIVE_C="$tmp/setup/drive" ./setup) \
    >"$tmp/setup/out" 2>"$tmp/setup/err" &
game_pid=$!
wid=$(timeout 20 xdotool search --sync --onlyvisible --pid "$game_pid" 2>/dev/null | head -n 1)
[ -n "$wid" ] || fail "no window appeared for setup: $(cat "$tmp/setup/err")"
icons=""
for _ in $(seq 100); do
    icons=$(xprop -len 1000000 -id "$wid" _NET_WM_ICON 2>/dev/null |
        grep -o 'Icon ([0-9]* x [0-9]*)' | tr '\n' ' ')
    [ -n "$icons" ] && break
    sleep 0.1
done
[ "$icons" = "Icon (16 x 16) Icon (32 x 32) Icon (48 x 48) Icon (64 x 64) Icon (128 x 128) Icon (256 x 256) " ] ||
    fail "setup's window, waiting for a key, has the icons '$icons'"
read -r x y < <(xwininfo -id "$wid" | awk '/Absolute upper-left X/ { x = $4 }
    /Absolute upper-left Y/ { print x, $4 }')
[ "$x" -ge 0 ] && [ "$y" -ge 0 ] && [ $((x + 1280)) -le 1920 ] && [ $((y + 960)) -le 1080 ] ||
    fail "setup's window at $x,$y is not fully on the 1920x1080 screen"
kill -TERM "$game_pid"
wait "$game_pid"
status=$?
game_pid=""
[ "$status" -eq 0 ] || fail "setup ended with $status on SIGTERM: $(cat "$tmp/setup/err")"

# --- pictures that change a part at a time ---------------------------------------------------
# The intro's banner comes after hundreds of frames that each move two circles, and the help
# screen's banner comes and goes: the window, sent only what changed since its last frame,
# shows each as the headless run does. A run of its own, for the help screen's tones.
parts=$tmp/parts
mkdir -p "$parts/shots"
make_drive "$parts/headless-drive"
printf '%s\n' "wait 6500" "shot banner" "wait 7300" "key 7 Esc" "wait 300" "shot help-on" \
    "wait 500" "shot help-off" >"$parts/keys"
timeout 60 "${clean_env[@]}" DORVALEN_VIDEO=headless DORVALEN_DRIVE_C="$parts/headless-drive" \
    DORVALEN_INPUT="$parts/keys" DORVALEN_SHOTS="$parts/shots" "$game" 2>/dev/null
[ $? -eq 3 ] || fail "the headless run of the intro and the help screen did not end at its keys"
make_drive "$parts/drive"
started=$(date +%s%N)
"${window_env[@]}" DISPLAY="$DISPLAY" SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=disk \
    SDL_DISKAUDIOFILE="$parts/audio.raw" DORVALEN_DRIVE_C="$parts/drive" \
    "$game" >"$parts/out" 2>"$parts/err" &
game_pid=$!
wid=$(timeout 20 xdotool search --sync --onlyvisible --pid "$game_pid" 2>/dev/null | head -n 1)
[ -n "$wid" ] || fail "no window appeared for the intro: $(cat "$parts/err")"
shows "$parts/shots/banner.png" ||
    fail "the intro's banner does not show as headless ($differ pixels differ)"
# Its text comes 4575 ms into the program's clock (a second, 375 steps of 9 ms, 200 ms): the
# short delays that end at once still count on that clock.
banner_ms=$((($(date +%s%N) - started) / 1000000))
[ "$banner_ms" -ge 4575 ] || fail "the intro's banner showed $banner_ms ms after the start"
timeout 10 xdotool windowfocus --sync "$wid" || fail "the window does not take the focus"
xdotool key 7 Escape
shows "$parts/shots/help-on.png" ||
    fail "the help screen with its banner does not show as headless ($differ pixels differ)"
shows "$parts/shots/help-off.png" ||
    fail "the help screen without its banner does not show as headless ($differ pixels differ)"
# Ctrl+C in the window ends the game as closing it does.
xdotool key ctrl+c
timeout 5 tail --pid="$game_pid" -f /dev/null || fail "the game did not end on Ctrl+C"
wait "$game_pid"
status=$?
game_pid=""
[ "$status" = 0 ] && [ ! -s "$parts/err" ] || fail "Ctrl+C ended the game with $status: $(cat "$parts/err")"

kill "$xvfb_pid"
wait "$xvfb_pid"
xvfb_pid=""

# --- the display goes away or stops answering -------------------------------------------------
# Each case on a display of its own: the case's name, the keys typed first ("-": none, so the
# intro's animation is drawing), and what happens then:
#   lost    the display's server ends: the game ends with one line naming the display, status 1
#   both    SIGTERM to the game and its display at once: status 0, or 1 with that one line
#   frozen  the display stops answering, then SIGTERM: the game cannot close its window, and
#           ends with status 0 all the same
display_cases=(
    "intro - lost"
    "board 7 lost"
    "board-both 7 both"
    "frozen 7 frozen"
)
for entry in "${display_cases[@]}"; do
    read -r name keys event <<<"$entry"
    dir="$tmp/gone-$name"
    start_display "$dir" 1024x768x24
    make_drive "$dir/drive"
    "${window_env[@]}" DISPLAY="$DISPLAY" SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=disk \
        SDL_DISKAUDIOFILE="$dir/audio.raw" DORVALEN_DRIVE_C="$dir/drive" \
        "$game" >"$dir/out" 2>"$dir/err" &
    game_pid=$!
    wid=$(timeout 20 xdotool search --sync --onlyvisible --pid "$game_pid" 2>/dev/null | head -n 1)
    [ -n "$wid" ] || fail "$name: no window appeared: $(cat "$dir/err")"
    if [ "$keys" != "-" ]; then
        timeout 10 xdotool windowfocus --sync "$wid" || fail "$name: the window takes no focus"
        xdotool key "$keys"
        # The display goes once the move shows (a 1024x768 desktop takes the screen at scale 1).
        scale=1 shows "$tmp/move/shots/exit.png" ||
            fail "$name: the move on $keys does not show ($differ pixels differ)"
    fi
    case $event in
        lost) kill "$xvfb_pid" ;;
        both) kill -TERM "$game_pid" "$xvfb_pid" ;;
        frozen)
            kill -STOP "$xvfb_pid"
            # SIGTERM only once the display has stopped.
            for _ in $(seq 200); do
                [ "$(awk '{ print $3 }' "/proc/$xvfb_pid/stat" 2>/dev/null)" = T ] && break
                sleep 0.05
            done
            kill -TERM "$game_pid"
            ;;
    esac
    ends_within "$game_pid" 10 || fail "$name: the game still runs 10 s after the display's $event"
    wait "$game_pid"
    status=$?
    game_pid=""
    kill -CONT "$xvfb_pid" 2>/dev/null && kill "$xvfb_pid" 2>/dev/null
    wait "$xvfb_pid"
    xvfb_pid=""
    lines=$(wc -l <"$dir/err")
    said_lost=no
    if [ "$lines" -eq 1 ] && grep -q "display $DISPLAY went away" "$dir/err"; then said_lost=yes; fi
    case $event/$status/$said_lost in
        lost/1/yes | both/1/yes) ;;
        both/0/* | frozen/0/*)
            [ "$lines" -eq 0 ] || fail "$name: status 0, yet the game said: $(cat "$dir/err")"
            ;;
        *) fail "$name: the game ended with status $status and said: $(cat "$dir/err")" ;;
    esac
done

echo "window test passed: picture at scale 2, screenshot, board shown in a delay loop," \
    "setup's icon and place while it waits for a key," \
    "the intro's banner and the help screen's blink as headless," \
    "beeps of $(awk '{ printf "%s%d ms at %d Hz", (NR > 1 ? ", " : ""), $1, $2 }' \
    "$tmp/window/bursts"), SIGTERM, display lost, SIGTERM as the display goes or freezes"
