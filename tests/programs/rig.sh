# Sourced by the whole-program tests: the pieces each of them needs alike. The caller sets dist
# (the built package) before it uses make_drive.

fail() {
    echo "FAIL: $*"
    exit 1
}

# A drive C: in $1 with the game installed, as setup leaves it.
make_drive() {
    mkdir -p "$1/WINDOWS/Dorvalen"
    cp "$dist/SUPPORT/EGAVGA.bgi" "$dist/SUPPORT/TRIP.chr" "$1/WINDOWS/Dorvalen/"
    : >"$1/WINDOWS/Dorvalen/DATA.DAT"
}

# Starts a display of size $2 that writes its number into $1/display and its log into
# $1/xvfb.log; sets xvfb_pid and exports DISPLAY.
start_display() {
    mkdir -p "$1"
    exec 3>"$1/display"
    Xvfb -displayfd 3 -screen 0 "$2" -nolisten tcp >"$1/xvfb.log" 2>&1 &
    xvfb_pid=$!
    exec 3>&-
    for _ in $(seq 100); do
        [ -s "$1/display" ] && break
        sleep 0.1
    done
    [ -s "$1/display" ] || fail "Xvfb did not start: $(cat "$1/xvfb.log")"
    DISPLAY=":$(head -n 1 "$1/display")"
    export DISPLAY
}
