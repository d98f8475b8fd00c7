#!/usr/bin/env bash
# Builds Kestrovin and its tests twice and runs every test through ctest after each:
# - Debug with AddressSanitizer and UndefinedBehaviorSanitizer, made with GCC;
# - optimised Release, made with clang (the compiler the program ships with on macOS),
#   which also finds the faults that only show once the optimiser reorders lifetimes; the
#   benchmark programs are built here only, where their figures mean something, and each
#   is run once with the fewest iterations (figures not read), so that one that stops
#   working fails here.
# Both builds must be free of compiler warnings.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh
jobs="$(nproc)"
# A unity build compiles a target's files 32 at a time, as one file; a target's files may
# compile while the libraries it links against are still being made; and lld links in a
# third of the time the default linker takes.
speed_options=(-DCMAKE_UNITY_BUILD=ON -DCMAKE_UNITY_BUILD_BATCH_SIZE=32 -DCMAKE_OPTIMIZE_DEPENDENCIES=ON
  -DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld -DCMAKE_SHARED_LINKER_FLAGS=-fuse-ld=lld)

cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKESTROVIN_SANITIZE=ON -DKESTROVIN_BUILD_BENCH=OFF \
  -DCMAKE_CXX_COMPILER=g++ -DCMAKE_COMPILE_WARNING_AS_ERROR=ON "${speed_options[@]}"
cmake --build build-test -j"$jobs"
ctest --test-dir build-test --output-on-failure -j"$jobs"

cmake -S . -B build-test-clang -G Ninja -DCMAKE_BUILD_TYPE=Release -DKESTROVIN_BUILD_BENCH=ON \
  -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_COMPILE_WARNING_AS_ERROR=ON "${speed_options[@]}"
cmake --build build-test-clang -j"$jobs"
python3 tools/run_benches.py build-test-clang
ctest --test-dir build-test-clang --output-on-failure -j"$jobs"
