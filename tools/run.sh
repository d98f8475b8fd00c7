#!/usr/bin/env bash
# Builds Kestrovin (release with debug info) and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTROVIN_BUILD_TESTS=OFF
cmake --build build -j"$(nproc)"
exec ./build/bin/kestrovin "$@"
