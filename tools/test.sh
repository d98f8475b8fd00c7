#!/usr/bin/env bash
# Builds Kestrovin and its tests in Debug with AddressSanitizer and
# UndefinedBehaviorSanitizer, then runs every test through ctest.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh
cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKESTROVIN_SANITIZE=ON -DKESTROVIN_BUILD_BENCH=ON
cmake --build build-test -j"$(nproc)"
ctest --test-dir build-test --output-on-failure -j"$(nproc)"
