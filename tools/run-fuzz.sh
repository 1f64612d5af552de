#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in a build directory and runs each
# for a bounded time. Fails on a crash, a sanitizer report, a leak, or a
# build failure.
#
#   tools/run-fuzz.sh [build-dir] [seconds]
#     build-dir  default build/fuzz (relative to the repository root)
#     seconds    per target, default 60 (VORNEL_FUZZ_SECONDS overrides)
#
# The seed corpus is written fresh on every run by fuzz_chunks_seeds: the
# program and bank chunks the module itself hands out. Inputs the fuzzer
# finds go to <build-dir>/fuzz-corpus/chunks, which later runs reuse;
# crashing inputs are kept as <build-dir>/fuzz-artifacts/crash-* and can be
# replayed with: <build-dir>/tests/fuzz/fuzz_chunks <file>
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/fuzz}
case $build in /*) ;; *) build=$root/$build ;; esac
seconds=${2:-${VORNEL_FUZZ_SECONDS:-60}}
jobs=${VORNEL_JOBS:-8}

echo "== fuzz: configure $build"
CC=${CC:-clang} CXX=${CXX:-clang++} cmake -S "$root" -B "$build" -DVORNEL_FUZZ=ON \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >"$build.configure.log" 2>&1 \
  || { cat "$build.configure.log"; exit 1; }
echo "== fuzz: build"
cmake --build "$build" -j"$jobs" --target fuzz_chunks fuzz_chunks_seeds

seeds=$build/fuzz-seeds/chunks
corpus=$build/fuzz-corpus/chunks
artifacts=$build/fuzz-artifacts
rm -rf "$seeds"
mkdir -p "$seeds" "$corpus" "$artifacts"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:allocator_may_return_null=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
"$build/tests/fuzz/fuzz_chunks_seeds" "$seeds"

echo "== fuzz: fuzz_chunks for ${seconds}s"
# libFuzzer exits non-zero on any crash, sanitizer report or leak.
"$build/tests/fuzz/fuzz_chunks" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
  -max_len=4096 -print_final_stats=1 -artifact_prefix="$artifacts/" "$corpus" "$seeds"
echo "== fuzz: passed"
