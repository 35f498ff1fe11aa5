#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (ASan+UBSan, a build folder of their own) and runs
# each for a bounded time over its committed corpus. Any crash, leak or failed check stops the
# run with a non-zero status; the input that did it is kept in <build>/fuzz/artifacts/.
#
#   tests/fuzz/run.sh                      # every target, 12 s each (what ./test.sh runs)
#   tests/fuzz/run.sh 600                  # every target, ten minutes each
#   tests/fuzz/run.sh 3600 stroke_font_fuzz record_file_fuzz
#   FUZZ_BUILD=/tmp/fz tests/fuzz/run.sh   # another build folder (default: build-fuzz)
#
# New inputs found along the way go to <build>/fuzz/found/<target>/, never into the committed
# corpus; copy one into tests/fuzz/corpus/<target>/ by hand when it is worth keeping.
# A crash is replayed with: <build>/fuzz/<target> <build>/fuzz/artifacts/<file>
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
seconds=${1:-12}
shift || true
targets=("$@")
[ ${#targets[@]} -eq 0 ] &&
    targets=(dos_path_fuzz key_script_fuzz driver_file_fuzz stroke_font_fuzz record_file_fuzz)
build=${FUZZ_BUILD:-$root/build-fuzz}

# The longest input each target is given: about a page and a half of records for the list,
# small fonts, and the whole driver (6,308 bytes and one for the checksum switch).
declare -A max_len=([dos_path_fuzz]=300 [key_script_fuzz]=2000 [driver_file_fuzz]=6400
                    [stroke_font_fuzz]=4096 [record_file_fuzz]=2500)

cxx=${FUZZ_CXX:-$(command -v clang++-14 || command -v clang++ || true)}
if [ -z "$cxx" ]; then
    echo "error: fuzzing needs clang++ (Debian packages clang-14 and libclang-rt-14-dev)" >&2
    exit 1
fi

echo "== building the fuzzers in $build"
cmake -S "$root" -B "$build" -G "Unix Makefiles" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER="$cxx" -DDORVALEN_FUZZ=ON -DDORVALEN_WERROR=ON >/dev/null
cmake --build "$build" -j "$(nproc)" --target "${targets[@]}"

mkdir -p "$build/fuzz/artifacts"
for target in "${targets[@]}"; do
    corpus=$here/corpus/${target%_fuzz}
    found=$build/fuzz/found/$target
    mkdir -p "$found"
    options=(-max_total_time="$seconds" -max_len="${max_len[$target]:-4096}" -timeout=10
             -rss_limit_mb=2048 -print_final_stats=0
             -artifact_prefix="$build/fuzz/artifacts/$target-")
    [ -f "$here/${target%_fuzz}.dict" ] && options+=(-dict="$here/${target%_fuzz}.dict")
    echo "== fuzzing $target for ${seconds}s"
    if ! (cd "$build/fuzz" && ./"$target" "${options[@]}" "$found" "$corpus" \
              >"$build/fuzz/$target.log" 2>&1); then
        tail -n 40 "$build/fuzz/$target.log" >&2
        echo "error: $target failed; its log is $build/fuzz/$target.log and the input is in" \
             "$build/fuzz/artifacts/" >&2
        exit 1
    fi
    grep -E '^(#[0-9]+: *DONE|Done [0-9]+ runs)' "$build/fuzz/$target.log" | tail -n 1 || true
done
echo "fuzz: ${#targets[@]} targets, ${seconds}s each, no crash"
