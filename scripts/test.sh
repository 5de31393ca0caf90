#!/usr/bin/env bash
# Installs what is missing, builds everything with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer, builds the fuzz targets, and runs every
# test and each fuzz target (TOVINEL_FUZZ_SECONDS, default 30). Ends with
# CTest's summary.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build-tests"

"$root/scripts/setup-deps.sh"

# The fuzz targets need clang and a tree of their own; CTest runs them below.
CC=clang CXX=clang++ cmake -S "$root" -B "$root/build-fuzz" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DTOVINEL_FUZZ=ON -DTOVINEL_TESTS=OFF >/dev/null
cmake --build "$root/build-fuzz"

# No debug information: it costs a sixth of every compile under the
# sanitizers. A report still names every frame's function (and
# UndefinedBehaviorSanitizer its file and line); for lines in an
# AddressSanitizer report, build that test program with -g1. clang builds
# this tree much faster than GCC; a tree configured earlier with another
# compiler keeps it, so it is made again.
if [[ -f "$build/CMakeCache.txt" ]] && ! grep -q '^CMAKE_CXX_COMPILER:.*clang++' "$build/CMakeCache.txt"; then
  rm -rf "$build"
fi
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-g0 -DTOVINEL_SANITIZE=ON \
  -DTOVINEL_FUZZ_BIN_DIR="$root/build-fuzz/fuzz" -DTOVINEL_FUZZ_SECONDS="${TOVINEL_FUZZ_SECONDS:-30}" >/dev/null
cmake --build "$build"

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
cd "$build"
# No test may wait forever; the fuzz runs carry longer limits of their own.
ctest --output-on-failure --timeout 300 -j"$(nproc)" "$@"
