#!/usr/bin/env bash
# Builds the state-reader fuzz target with clang's libFuzzer and AddressSanitizer, then runs it
# over the corpus in the tree for a bounded time (FUZZ_SECONDS, 60 by default).
set -euo pipefail
cd "$(dirname "$0")/.."

# FUZZ_BUILD names a build directory already configured with clang and TALVO_BUILD_FUZZ=ON.
build=${FUZZ_BUILD:-build-fuzz}
seconds=${FUZZ_SECONDS:-60}

if [ -z "${FUZZ_BUILD:-}" ]; then
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
          -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
          -DTALVO_BUILD_FUZZ=ON -DTALVO_BUILD_BENCH=OFF -DTALVO_SANITIZE=address
fi
cmake --build "$build" -j "$(nproc)" --target TalvoStateFuzz

# New inputs go to a scratch directory; the corpus in the tree is only read. Failing inputs are
# kept in the build directory.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$build/fuzz-artifacts"

"$build/tests/fuzz/TalvoStateFuzz" \
    -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 -print_final_stats=1 \
    -artifact_prefix="$build/fuzz-artifacts/" \
    "$scratch" tests/fuzz/corpus
