#!/usr/bin/env bash
# The .deb on a real system, as root (CI): apt-get installs it, /usr/games/dorvalen runs, and a
# purge leaves nothing of it. Anywhere else it is skipped (status 77), and so is a machine that
# already has a dorvalen package, which is somebody's and not the test's to remove.
#   deb_install_test.sh WORK
set -euo pipefail
work=$(cd "$1" && pwd)
fail() { echo "FAIL: $*" >&2; exit 1; }
if [ "$(id -u)" -ne 0 ]; then
    echo "skipped: installing the .deb needs root"
    exit 77
fi
# The package system is the machine's: a test of another build folder on it (ctest's lock holds
# only within one run) waits until this one has purged its package, and the other way round.
exec 9>/run/lock/dorvalen-deb-install-test
flock 9
if dpkg-query -W -f='${Status}' dorvalen 2>/dev/null | grep -q 'installed'; then
    echo "skipped: a dorvalen package is installed already"
    exit 77
fi
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:[A-Z]*=//p' "$work/build/CMakeCache.txt")
deb="$work/build/dorvalen_${version}_$(dpkg --print-architecture).deb"
[ -f "$deb" ] || fail "no $deb"
wait=(-o DPkg::Lock::Timeout=900)
files=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print substr($NF, 2)}')

purge() { DEBIAN_FRONTEND=noninteractive apt-get "${wait[@]}" purge -y -qq dorvalen >/dev/null 2>&1 || true; }
trap purge EXIT
DEBIAN_FRONTEND=noninteractive apt-get "${wait[@]}" install -y -qq "$deb" >"$work/apt.log" 2>&1 ||
    fail "apt-get install failed: $(tail -n 20 "$work/apt.log")"
# Debian puts games in /usr/games, which is on a user's PATH (not on root's).
[ -x /usr/games/dorvalen ] || fail "no /usr/games/dorvalen"
said=$(/usr/games/dorvalen --version)
[ "$said" = "dorvalen $version" ] || fail "dorvalen --version: $said"
for f in $files; do [ -f "$f" ] || fail "$f was not installed"; done

trap - EXIT
DEBIAN_FRONTEND=noninteractive apt-get "${wait[@]}" purge -y -qq dorvalen >"$work/apt.log" 2>&1 ||
    fail "apt-get purge failed: $(tail -n 20 "$work/apt.log")"
! dpkg-query -W -f='${Status}' dorvalen 2>/dev/null | grep -q 'installed' || fail "still installed"
for f in $files; do [ ! -e "$f" ] || fail "$f is left after the purge"; done
for dir in $(printf '%s\n' $files | xargs -n1 dirname | sort -u | grep '/dorvalen'); do
    [ ! -e "$dir" ] || fail "$dir is left after the purge"
done
echo "deb install: installed, ran dorvalen --version, purged, nothing left"
