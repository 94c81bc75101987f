#!/usr/bin/env bash
# Sets up, builds everything and runs every test:
#   1. a Release build: unit and host tests, each test program once more as one whole process,
#      then a short benchmark smoke run;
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
# ctest gives every test a process of its own; in one process the tests meet each other's timers,
# windows and framework state, as the code meets them in a host or the program.
for testProgram in tests/TalvoEngineTests tests/editor/TalvoEditorTests tests/standalone/TalvoStandaloneTests \
                   tests/host/TalvoHostTests_artefacts/Release/TalvoHostTests; do
    tests/run-with-display.sh "build/$testProgram" --gtest_brief=1
done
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
