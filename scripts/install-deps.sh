#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the benchmarks need (skipped when present).
set -euo pipefail

packages=(g++ clang cmake ninja-build pkg-config juce-modules-source libjack-jackd2-dev
          libgtest-dev libbenchmark-dev libclang-rt-14-dev xvfb xauth jackd2 xdotool
          util-linux)

missing=()
for package in "${packages[@]}"; do
    dpkg -s "$package" >/dev/null 2>&1 || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
