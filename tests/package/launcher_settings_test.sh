#!/usr/bin/env bash
# The launcher's settings, headless: the settings file, the variables over it and the options
# over both (the drive and the video); --record and --replay of a session, with --headless
# writing the replay's snapshots beside the recording; --help naming every setting, its
# variable and its default; options that cannot be used. Usage: launcher_settings_test.sh BUILD
set -u

build=$(cd "${1:?usage: launcher_settings_test.sh BUILD_DIR}" && pwd)
launcher="$build/dorvalen"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
    echo "FAIL: $*"
    exit 1
}
[ -x "$launcher" ] || fail "no $launcher"

# launch NAME [VAR=VALUE...] -- [OPTION...]: the launcher in $work with a small environment, no
# display, and the settings file of $work/config; status in $work/NAME.status.
launch() {
    local name=$1
    shift
    local vars=()
    while [ "$1" != -- ]; do
        vars+=("$1")
        shift
    done
    shift
    local status=0
    (cd "$work" && env -i PATH=/usr/bin:/bin HOME="$work" XDG_CONFIG_HOME="$work/config" \
        "${vars[@]}" "$launcher" "$@" >"$work/$name.out" 2>"$work/$name.err") || status=$?
    echo "$status" >"$work/$name.status"
}
status() { cat "$work/$1.status"; }
settings() {
    mkdir -p "$work/config/dorvalen"
    printf '%s\n' "$@" >"$work/config/dorvalen/dorvalen.conf"
}
# setup's YES, the key it waits for and one on its summary; the game then runs out of keys.
printf 'key Tab Enter x\nwait 20000\nkey Space\n' >"$work/install.keys"
installed() { [ -f "$1/Program Files/Dorvalen/GAME.EXE" ]; }

# --- precedence: the file, the variable over it, the option over both --------------------------
settings "video = headless" "drive_c = $work/file-drive"
launch file DORVALEN_INPUT="$work/install.keys" --
[ "$(status file)" = 3 ] || fail "the file's settings: status $(status file): $(cat "$work/file.err")"
installed "$work/file-drive" || fail "the file's drive_c was not used"
launch variable DORVALEN_INPUT="$work/install.keys" DORVALEN_DRIVE_C="$work/env-drive" --
installed "$work/env-drive" || fail "DORVALEN_DRIVE_C did not override the file"
launch option DORVALEN_INPUT="$work/install.keys" DORVALEN_DRIVE_C="$work/env-drive" -- \
    --drive "$work/option-drive"
installed "$work/option-drive" || fail "--drive did not override the variable"
# The video: a window (no display here) in the file, headless by the variable or the option.
settings "video = window" "drive_c = $work/file-drive"
launch window DORVALEN_INPUT="$work/install.keys" --
[ "$(status window)" = 1 ] && grep -q "DORVALEN_VIDEO=headless" "$work/window.err" ||
    fail "video = window did not ask for a window: $(status window): $(cat "$work/window.err")"
launch headless-variable DORVALEN_INPUT="$work/install.keys" DORVALEN_VIDEO=headless --
[ "$(status headless-variable)" = 3 ] || fail "DORVALEN_VIDEO=headless did not override the file"
launch headless-option DORVALEN_INPUT="$work/install.keys" DORVALEN_VIDEO=window -- --headless
[ "$(status headless-option)" = 3 ] || fail "--headless did not override DORVALEN_VIDEO"
# A damaged line gets one warning, from the game (the launcher leaves it to the programs), and
# the rest of the file counts.
settings "video = headless" "volume = loud" "drive_c = $work/file-drive"
launch damaged DORVALEN_INPUT="$work/install.keys" --
[ "$(status damaged)" = 3 ] || fail "a damaged file: status $(status damaged)"
[ "$(grep -c "dorvalen.conf:2: volume is 'loud'" "$work/damaged.err")" = 1 ] ||
    fail "a damaged line was not named once: $(cat "$work/damaged.err")"

# --- --record, then --replay with --headless -----------------------------------------------------
settings "drive_c = $work/file-drive"
printf 'wait 14000\nkey 7 5 9\nwait 500\nshot three\n' >"$work/moves.keys"
launch record DORVALEN_INPUT="$work/moves.keys" DORVALEN_SHOTS="$work/recorded" -- \
    --headless --record session.keys
[ "$(status record)" = 3 ] || fail "--record: status $(status record): $(cat "$work/record.err")"
grep -qx 'key 7 5 9' "$work/session.keys" || fail "--record wrote: $(cat "$work/session.keys")"
launch replay -- --headless --replay session.keys
[ "$(status replay)" = 3 ] || fail "--replay: status $(status replay): $(cat "$work/replay.err")"
grep -q "snapshots go to $work/session-shots" "$work/replay.out" ||
    fail "--replay does not say where its snapshots go: $(cat "$work/replay.out")"
for shot in three exit; do
    cmp -s "$work/recorded/$shot.png" "$work/session-shots/$shot.png" ||
        fail "the replay's $shot.png differs from the session's"
done

# A refused recording ends the run with its one line, its name's ESC shown, not sent, and
# leaves no empty snapshot folder.
esc=$(printf '\033')
printf 'bogus line\n' >"$work/refused${esc}[0m.keys"
launch refused -- --headless --replay "refused${esc}[0m.keys"
[ "$(status refused)" = 2 ] && [ "$(wc -l <"$work/refused.err")" = 1 ] &&
    grep -qF 'refused\x1B[0m.keys:1: unknown command' "$work/refused.err" ||
    fail "a refused recording: status $(status refused): $(cat -v "$work/refused.err")"
! grep -q "$esc" "$work/refused.out" "$work/refused.err" || fail "an ESC reached the terminal"
[ ! -e "$work/refused${esc}[0m-shots" ] || fail "a refused recording left its snapshot folder"

# --- --help and options that cannot be used --------------------------------------------------------
launch help -- --help
[ "$(status help)" = 0 ] || fail "--help: status $(status help)"
for row in "video +DORVALEN_VIDEO +window" \
    "drive_c +DORVALEN_DRIVE_C +[$]XDG_DATA_HOME/dorvalen/drive_c" \
    "volume +DORVALEN_VOLUME +30" "fullscreen +DORVALEN_FULLSCREEN +no" \
    "scale +DORVALEN_SCALE +auto"; do
    grep -Eq "^  $row\$" "$work/help.out" || fail "--help lacks the row '$row': $(cat "$work/help.out")"
done
for option in --fullscreen --window --volume --record --replay --headless DORVALEN_RECORD \
    DORVALEN_INPUT DORVALEN_SHOTS DORVALEN_SOUND_LOG DORVALEN_CLOCK dorvalen.conf; do
    grep -q -- "$option" "$work/help.out" || fail "--help does not name $option"
done
for bad in "--volume 101" "--volume loud" "--fullscreen --window" "--record" "--replay="; do
    launch bad -- $bad
    [ "$(status bad)" = 2 ] && [ "$(wc -l <"$work/bad.err")" = 1 ] ||
        fail "'$bad' ended with $(status bad): $(cat "$work/bad.err")"
done
echo "launcher settings: file, variable and option in that order; --record and --replay; --help"
