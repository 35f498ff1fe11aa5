#!/usr/bin/env bash
# The intro in a real window under Xvfb, every picture it shows read back as it is shown: each
# is a snapshot of the headless run of the intro (taken at every step of its program's clock),
# they come in the snapshots' order (no picture half drawn, such as a white screen before the
# second sweep's first circles), the second sweep's last state shows before the credits, and
# the board last. Usage: window_steps.sh DIST_DIR
set -u

dist=${1:?usage: window_steps.sh DIST_DIR}
game="$dist/SUPPORT/GAME.EXE"
here=$(cd "$(dirname "$0")" && pwd)
tmp=$(mktemp -d)
xvfb_pid=""
cleanup() {
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$tmp"
}
trap cleanup EXIT
source "$(dirname "$0")/rig.sh"
[ -x "$game" ] || fail "no $game"
for tool in Xvfb python3; do
    command -v "$tool" >/dev/null 2>&1 ||
        { echo "skipped: $tool is not installed (the test needs xvfb and python3)"; exit 77; }
done
python3 -c 'import ctypes; ctypes.CDLL("libXdamage.so.1")' 2>/dev/null ||
    { echo "skipped: no libXdamage"; exit 77; }

clean_env=(env -u DORVALEN_VIDEO -u DORVALEN_INPUT -u DORVALEN_SHOTS -u DORVALEN_SOUND_LOG
    -u DORVALEN_CLOCK -u DORVALEN_VOLUME -u SDL_VIDEODRIVER -u SDL_AUDIODRIVER -u DISPLAY
    -u WAYLAND_DISPLAY)

# Every state of the intro on its program's clock: the white screen, the first sweep's 375 steps
# of 9 ms from 1000 ms, the banner's bar and text three times, the second sweep's 195 steps of
# 20 ms from 8475 ms, the credits at 12375 ms; the board is the run's exit.png. Each shot a
# millisecond into the delay that follows the state: one at a delay's very end shows the screen
# as the program's next key test finds it, before the next state is drawn.
times=(0)
for ((k = 0; k < 375; ++k)); do times+=($((1000 + 9 * k))); done
times+=(4375 4575 5575 5775 6775 6975)
for ((k = 0; k < 195; ++k)); do times+=($((8475 + 20 * k))); done
times+=(12375)
at=-1
for t in "${times[@]}"; do
    echo "wait $((t - at))"
    printf 'shot t%05d\n' "$t"  # at t + 1
    at=$t
done >"$tmp/intro.keys"
make_drive "$tmp/headless-drive"
mkdir -p "$tmp/shots"
timeout 120 "${clean_env[@]}" DORVALEN_VIDEO=headless DORVALEN_DRIVE_C="$tmp/headless-drive" \
    DORVALEN_INPUT="$tmp/intro.keys" DORVALEN_SHOTS="$tmp/shots" "$game" 2>/dev/null
[ $? -eq 3 ] || fail "the headless run of the intro did not end at the board's key wait"

start_display "$tmp" 1024x768x24

# A 1024x768 desktop takes the screen at scale 1.
make_drive "$tmp/drive"
"${clean_env[@]}" DISPLAY=":$(head -n 1 "$tmp/display")" SDL_VIDEODRIVER=x11 \
    SDL_AUDIODRIVER=dummy DORVALEN_DRIVE_C="$tmp/drive" \
    ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" \
    python3 "$here/window_pictures.py" "$tmp/shots" --last exit --must t12355 "$game" \
    >"$tmp/out" 2>&1 || fail "$(cat "$tmp/out")"
echo "window steps test passed: $(tail -n 1 "$tmp/out")"
