#!/usr/bin/env bash
# The launcher's settings, headless: the settings file, the variables over it and the options
# over both (the drive and the video); --record and --replay of a session, the recording
# carrying the records it started from and the replay on a drive of its own, with --headless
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

# --- --record, then --replay on a throw-away drive -------------------------------------------
# A win stored with two names, then the winner list. One such round is on the player's drive
# as the recorded session starts, and the session stores another; its replay, on an empty
# drive, shows, sounds and stores the same, and ends with status 0. No replay writes the
# player's drive: neither an empty one, which stays missing, nor one with records.
printf '%s\n' "key 7" "wait 1500" "key 4 8 5 9" "wait 500" "shot announced" "wait 2000" \
    "key Space" "wait 1500" "key Y" "text Ann" "key Enter" "text Bob" "key Enter" "wait 500" \
    "key Space" "wait 2100" "key s" "wait 400" "shot winner_list" >"$work/win.keys"
settings "drive_c = $work/file-drive"
records="$work/file-drive/WINDOWS/Dorvalen/data.dat"
launch stored DORVALEN_INPUT="$work/win.keys" -- --headless
[ "$(status stored)" = 3 ] && [ -s "$records" ] || fail "no round was stored: $(cat "$work/stored.err")"
cp "$records" "$work/records-before"
launch record DORVALEN_INPUT="$work/win.keys" DORVALEN_SHOTS="$work/recorded" \
    DORVALEN_SOUND_LOG="$work/recorded.log" -- --headless --record session.keys
[ "$(status record)" = 3 ] || fail "--record: status $(status record): $(cat "$work/record.err")"
grep -qx 'drive installed session-records.dat' "$work/session.keys" &&
    grep -qx 'key 4 8 5 9' "$work/session.keys" || fail "--record wrote: $(cat "$work/session.keys")"
cmp -s "$work/records-before" "$work/session-records.dat" ||
    fail "the recording does not carry the records its session started from"
cmp -s "$records" "$work/records-before" && fail "the recorded session stored nothing"
drive_state() { (cd "$1" && find . -printf '%p %s %m\n' | sort && find . -type f -exec sha256sum {} + | sort); }
drive_state "$work/file-drive" >"$work/drive-before"

mkdir -p "$work/scratch"  # where the replays make their drives
launch replay TMPDIR="$work/scratch" DORVALEN_DRIVE_C="$work/empty-drive" DORVALEN_SOUND_LOG="$work/replayed.log" -- \
    --headless --replay session.keys --keep-records
[ "$(status replay)" = 0 ] || fail "--replay: status $(status replay): $(cat "$work/replay.err")"
[ ! -e "$work/empty-drive" ] || fail "the replay wrote the player's empty drive"
grep -q "snapshots go to $work/session-shots" "$work/replay.out" ||
    fail "--replay does not say where its snapshots go: $(cat "$work/replay.out")"
for shot in announced winner_list exit; do
    cmp -s "$work/recorded/$shot.png" "$work/session-shots/$shot.png" ||
        fail "the replay's $shot.png differs from the session's"
done
cmp -s "$work/recorded.log" "$work/replayed.log" || fail "the replay's sound log differs"
cmp -s "$records" "$work/session-shots/DATA.DAT" ||
    fail "the replay's DATA.DAT differs from the session's: $(cat "$work/replay.out")"
launch replay-own TMPDIR="$work/scratch" -- --headless --replay session.keys
[ "$(status replay-own)" = 0 ] || fail "a replay on the player's drive: status $(status replay-own)"
# A key script written by hand plays on a copy of the player's records, and ends as it did.
launch replay-hand TMPDIR="$work/scratch" -- --headless --replay win.keys
[ "$(status replay-hand)" = 3 ] || fail "a hand-written replay: status $(status replay-hand)"
drive_state "$work/file-drive" | cmp -s "$work/drive-before" - ||
    fail "a replay changed the player's drive"
[ -z "$(ls -A "$work/scratch")" ] || fail "a replay left its drive: $(ls "$work/scratch")"
# A recording whose name has a blank names its records file in one word.
cp "$records" "$work/records-blank"
launch blank DORVALEN_INPUT="$work/win.keys" -- --headless --record "my bug.keys"
grep -qx 'drive installed my_bug-records.dat' "$work/my bug.keys" &&
    cmp -s "$work/records-blank" "$work/my_bug-records.dat" ||
    fail "a recording with a blank: $(status blank): $(cat "$work/blank.err")"
launch blank-replay TMPDIR="$work/scratch" -- --headless --replay "my bug.keys"
[ "$(status blank-replay)" = 0 ] || fail "its replay: $(status blank-replay): $(cat "$work/blank-replay.err")"
# A recording whose records file did not come with it says so.
mkdir -p "$work/lone" && cp "$work/session.keys" "$work/lone/"
launch lone -- --headless --replay lone/session.keys
[ "$(status lone)" = 1 ] && grep -q "$work/lone/session-records.dat, which is missing" \
    "$work/lone.err" || fail "a recording without its records: $(status lone): $(cat "$work/lone.err")"

# --- failures a player started from the menu sees ---------------------------------------------
# With standard error no terminal and a display named, the launcher's and a program's failure
# lines go into a message box as well (here its seam, DORVALEN_MESSAGE_LOG); a headless run and
# a terminal get the line alone.
settings "drive_c = $work/file-drive"
: >"$work/a-file"
# box NAME [VAR=VALUE...] -- PROGRAM [OPTION...]: PROGRAM as launch runs the launcher, with a
# display named (none answers) and the box's seam; status in $work/NAME.status.
box() {
    local name=$1
    shift
    local vars=()
    while [ "$1" != -- ]; do vars+=("$1") && shift; done
    shift
    local status=0
    rm -f "$work/messages"
    (cd "$work" && env -i PATH=/usr/bin:/bin HOME="$work" XDG_CONFIG_HOME="$work/config" \
        DISPLAY=:97 DORVALEN_MESSAGE_LOG="$work/messages" "${vars[@]}" "$@" \
        >"$work/$name.out" 2>"$work/$name.err") || status=$?
    echo "$status" >"$work/$name.status"
}
game="$build/dist/SUPPORT/GAME.EXE"
#   name            status  shown  variables            -- program and options
box_cases=(
    "drive          1       yes                         -- $launcher --drive a-file"
    "headless-drive 1       no                          -- $launcher --drive a-file --headless"
    "bad-variable   2       yes    DORVALEN_VOLUME=loud -- $launcher"
    "program        2       yes    DORVALEN_VOLUME=loud -- $game"
)
for entry in "${box_cases[@]}"; do
    read -r name want shown rest <<<"$entry"
    read -r -a words <<<"$rest"
    box "$name" "${words[@]}"
    [ "$(status "$name")" = "$want" ] && [ "$(wc -l <"$work/$name.err")" = 1 ] ||
        fail "$name: status $(status "$name"): $(cat "$work/$name.err")"
    if [ "$shown" = no ]; then
        [ ! -e "$work/messages" ] || fail "$name showed a box: $(cat "$work/messages")"
    else
        [ "$(cat "$work/messages" 2>/dev/null)" = "DORVALEN GAME: $(cat "$work/$name.err")" ] ||
            fail "$name: the box said '$(cat "$work/messages" 2>/dev/null)'"
    fi
done
# A settings file that cannot be read: its warning is shown before the failure that follows.
mkdir -p "$work/unreadable/dorvalen/dorvalen.conf"
box unreadable XDG_CONFIG_HOME="$work/unreadable" -- "$launcher" --drive a-file
[ "$(head -n 1 "$work/messages")" = "DORVALEN GAME: warning: settings file $work/unreadable/dorvalen/dorvalen.conf cannot be read (it is a folder); the defaults are used" ] &&
    [ "$(sed -n 2p "$work/messages")" = "DORVALEN GAME: $(cat "$work/unreadable.err")" ] ||
    fail "an unreadable settings file showed: $(cat "$work/messages")"
if command -v script >/dev/null 2>&1; then
    rm -f "$work/messages"
    (cd "$work" && env -i PATH=/usr/bin:/bin HOME="$work" XDG_CONFIG_HOME="$work/config" \
        DISPLAY=:97 DORVALEN_MESSAGE_LOG="$work/messages" \
        script -qec "$launcher --drive a-file" /dev/null >"$work/terminal.out" 2>&1)
    grep -q "cannot be used" "$work/terminal.out" && [ ! -e "$work/messages" ] ||
        fail "on a terminal: $(cat "$work/terminal.out"); box: $(cat "$work/messages" 2>/dev/null)"
fi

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
