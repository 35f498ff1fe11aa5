#!/usr/bin/env bash
# The .deb of the packager's build (packager_build.sh): lintian finds no error and no warning, nor
# a missing hardening feature; its control fields; its copyright file in Debian's
# machine-readable format with every notice in it; its contents, exactly what the install puts
# under /usr for the package; its launcher in /usr/games, finding its package when unpacked.
#   deb_test.sh WORK
set -euo pipefail
work=$(cd "$1" && pwd)
build="$work/build"
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
fail() { echo "FAIL: $*" >&2; exit 1; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:[A-Z]*=//p' "$build/CMakeCache.txt")
arch=$(dpkg --print-architecture)
deb="$build/dorvalen_${version}_$arch.deb"
[ -f "$deb" ] || fail "no $(basename "$deb"); cpack made: $(ls "$build"/*.deb 2>/dev/null)"

# --- Debian's policy, as lintian checks it ------------------------------------------------------
command -v lintian >/dev/null || fail "lintian is missing (tools/packages.sh installs it)"
status=0
lintian --display-info "$deb" >"$scratch/lintian.log" 2>&1 || status=$?
[ "$status" -le 1 ] || fail "lintian could not check the .deb: $(tail -n 5 "$scratch/lintian.log")"
! grep -E '^(E|W): |^I: [^ ]+ hardening-' "$scratch/lintian.log" >"$scratch/tags" ||
    fail "lintian: $(head -n 20 "$scratch/tags")"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = dorvalen ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version)"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture: $(field Architecture)"
[ "$(field Section)" = games ] || fail "Section: $(field Section)"
[ -z "$(field Homepage)" ] || fail "a Homepage that the build was not given: $(field Homepage)"
# Depends as dpkg-shlibdeps computes them from the binaries: SDL2 and zlib among them.
depends=$(field Depends)
names=$(sed 's/ ([^)]*)//g; s/, /\n/g' <<<"$depends")
for library in libsdl2-2.0-0 zlib1g libc6 libstdc++6; do
    grep -Fqx "$library" <<<"$names" || fail "Depends lacks $library: $depends"
done
# FFmpeg's libraries, loaded only for a video capture: recommended where the build makes videos,
# never among the Depends that every start would load.
grep -q '^lib\(avformat\|avcodec\|avutil\)' <<<"$names" && fail "Depends has FFmpeg: $depends"
if grep -q "^DORVALEN_FFMPEG:INTERNAL=1" "$build/CMakeCache.txt"; then
    for library in avformat avcodec avutil; do
        grep -Eq "(^|, )lib$library[0-9]+(,|$)" <<<"$(field Recommends)" ||
            fail "Recommends lacks lib$library: $(field Recommends)"
    done
fi

# --- its files: the install's shared part and its Debian part, under /usr, byte for byte --------
for component in dorvalen deb; do
    DESTDIR="$scratch/tree" cmake --install "$build" --prefix /usr --strip \
        --component "$component" >/dev/null
done
want=$(cd "$scratch/tree" && find . -type f | sort)
got=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $NF}' | sort)
[ "$got" = "$want" ] ||
    fail "the .deb's files differ from the install tree: $(diff <(echo "$want") <(echo "$got"))"
dpkg-deb -x "$deb" "$scratch/unpacked"
diff -r "$scratch/tree" "$scratch/unpacked" >/dev/null || fail "the .deb's files differ in content"
root="$scratch/unpacked"
[ -x "$root/usr/games/dorvalen" ] && [ ! -e "$root/usr/bin" ] ||
    fail "the launcher is not in /usr/games alone: $(grep dorvalen <<<"$got")"
[ -f "$root/usr/share/man/man6/dorvalen.6.gz" ] || fail "no gzipped man page"
zcat "$root/usr/share/doc/dorvalen/changelog.gz" >"$scratch/changelog"
[ "$(dpkg-parsechangelog -l "$scratch/changelog" -S Version)" = "$version" ] ||
    fail "the changelog is not of version $version: $(cat "$scratch/changelog")"

# --- the copyright file ---------------------------------------------------------------------
copyright="$root/usr/share/doc/dorvalen/copyright"
# Stanzas as lines "FIELD: value" joined by \x1f, one stanza a line; continuation lines dropped.
stanzas=$(awk 'BEGIN { RS = ""; FS = "\n" }
               { s = ""; for (i = 1; i <= NF; i++) if ($i !~ /^[ \t]/) s = s $i "\x1f"; print s }' \
          "$copyright")
format=https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
head -n 1 <<<"$stanzas" | grep -q "^Format: $format" ||
    fail "the copyright file does not start with its Format: $(head -n 3 "$copyright")"
[ "$(wc -l <<<"$stanzas")" -gt 1 ] || fail "the copyright file has no Files stanza"
while IFS= read -r stanza; do
    for name in Files Copyright License; do
        grep -Eq "(^|$(printf '\x1f'))$name: [^$(printf '\x1f')]" <<<"$stanza" ||
            fail "a stanza of the copyright file lacks $name: $(tr '\037' '\n' <<<"$stanza")"
    done
done < <(tail -n +2 <<<"$stanzas")
# Every notice is there, word for word once the continuation's indent and "." are taken off.
text=$(sed -n 's/^ \.$//p; t; s/^ //p' "$copyright")
for notice in "$source_dir"/LICENSE "$source_dir"/tools/fonts/*-LICENSE; do
    [ -s "$notice" ] || fail "no notice $notice"
    [[ "$text" == *"$(cat "$notice")"* ]] || fail "the copyright file lacks the text of $notice"
done
# Every font file of the source is covered by a stanza of its own, not by the project's "*".
for font in "$source_dir"/tools/fonts/*.hex "$source_dir"/tools/fonts/*.jhf; do
    path=${font#"$source_dir/"}
    covered=
    for pattern in $(sed -n 's/^Files: //p' "$copyright" | tr ' ' '\n' | grep -vx '\*'); do
        # shellcheck disable=SC2053  # the pattern is matched as a pattern
        [[ $path == $pattern ]] && covered=yes
    done
    [ -n "$covered" ] || fail "no stanza of the copyright file covers $path"
done

# Unpacked anywhere, its launcher finds its package: a first run has setup install the game.
printf '%s\n' "key Tab Enter x" "wait 20000" "key Space" >"$scratch/keys"
status=0
env -i PATH=/usr/bin:/bin HOME="$scratch" DORVALEN_VIDEO=headless \
    DORVALEN_DRIVE_C="$scratch/drive" DORVALEN_INPUT="$scratch/keys" \
    "$root/usr/games/dorvalen" >"$scratch/run.out" 2>&1 || status=$?
[ "$status" = 3 ] && [ -f "$scratch/drive/Program Files/Dorvalen/GAME.EXE" ] ||
    fail "the unpacked launcher did not install and play ($status): $(cat "$scratch/run.out")"
echo "deb: $(basename "$deb"), lintian clean, Depends: $depends"
