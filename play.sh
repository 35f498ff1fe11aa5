#!/usr/bin/env bash
# Installs what the build needs, builds, and starts the game in a window.
set -euo pipefail
cd "$(dirname "$0")"
source tools/packages.sh
install_packages "${BUILD_PACKAGES[@]}"

echo "== building"
cmake -S . -B build -G "Unix Makefiles" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target game support_files >/dev/null

drive="${DORVALEN_DRIVE_C:-${XDG_DATA_HOME:-$HOME/.local/share}/dorvalen/drive_c}"
export DORVALEN_DRIVE_C="$drive"

# The game loads its driver and triplex font from its install directory on drive C:.
install_dir="$drive/WINDOWS/Dorvalen"
mkdir -p "$install_dir"
cp build/dist/SUPPORT/EGAVGA.bgi "$install_dir/EGAVGA.BGI"
cp build/dist/SUPPORT/TRIP.chr "$install_dir/TRIP.CHR"

cd build/dist/SUPPORT
exec ./GAME.EXE
