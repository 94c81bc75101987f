#!/usr/bin/env bash
# Writes the pictures of the editor (every tab, the sidebar, the top bar) and of the standalone
# window into a folder outside the tree (build/pictures by default):
#   bash scripts/pictures.sh [output folder]
set -euo pipefail
cd "$(dirname "$0")/.."

out=${1:-build/pictures}
bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build --target TalvoPictures Talvo_Standalone
mkdir -p "$out"
build/tests/pictures/TalvoPictures "$out"

if ! command -v import >/dev/null; then
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends imagemagick
fi
bash scripts/standalone-picture.sh "$out/standalone.png"
