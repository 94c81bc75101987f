#!/usr/bin/env bash
# Builds everything under ThreadSanitizer and runs the tests in which threads meet: the host tests
# that drive the plug-in from several threads at once and run instances side by side, and the
# engine and editor tests (the audio thread and the editor's poll share the scope rings there).
# Any report of the sanitizer fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=$(nproc)

cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DTALVO_SANITIZE=thread -DTALVO_BUILD_BENCH=OFF
cmake --build build-tsan -j "$jobs"

export TSAN_OPTIONS="halt_on_error=1 exitcode=66 second_deadlock_stack=1"

ctest --test-dir build-tsan --output-on-failure -j "$jobs" -L host -R "HostedThreads|HostedInstances"
# The built program itself runs in the other two builds; its JACK client library is not instrumented.
ctest --test-dir build-tsan --output-on-failure -j "$jobs" -LE "host|program"
