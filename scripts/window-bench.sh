#!/usr/bin/env bash
# Builds the plug-in and measures what its open editor costs in a real window on a virtual
# display while eight voices play (6 s to settle, then 20 s measured unless told otherwise):
#   bash scripts/window-bench.sh [--measure_seconds=N] [--settle_seconds=N] [--bundle=<Talvo.vst3>]
# The figure is only meaningful on an otherwise idle machine.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build --target TalvoWindowBench
exec tests/run-with-display.sh build/bench/window/TalvoWindowBench_artefacts/Release/TalvoWindowBench "$@"
