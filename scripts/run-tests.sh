#!/usr/bin/env bash
# Sets up, builds everything and runs every test:
#   1. a Release build: unit and host tests, then a short benchmark smoke run;
#   2. a clang build under AddressSanitizer and UndefinedBehaviorSanitizer: the same tests, then
#      a bounded fuzz run of the state reader. It keeps the vector loops at the baseline, so the
#      loops that the Release build widens for AVX2 processors are tested in both forms;
#   3. a ThreadSanitizer build: the tests in which threads meet.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

jobs=$(nproc)

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"
build/bench/TalvoBench --benchmark_min_time=0.01

cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
      -DTALVO_SANITIZE=address,undefined -DTALVO_BUILD_FUZZ=ON -DTALVO_BUILD_BENCH=OFF \
      -DTALVO_BASELINE_VECTORS=ON
cmake --build build-sanitize -j "$jobs"
ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    ctest --test-dir build-sanitize --output-on-failure -j "$jobs"
FUZZ_BUILD=build-sanitize FUZZ_SECONDS=60 bash scripts/fuzz-smoke.sh

bash scripts/tsan-tests.sh
