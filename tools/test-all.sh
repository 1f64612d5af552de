#!/usr/bin/env bash
# Installs what the build needs (Debian, as root), then builds and tests every
# configuration: Linux, Linux with ASan+UBSan, Linux with TSan, and the
# Windows i686 cross build under Wine. Exits non-zero on the first failure.
# The sanitizer and Windows builds check the thread contracts at run time
# (VORNEL_CONTRACTS); the plain Linux build, whose benchmarks measure what
# ships, leaves them out and so tests that the checker compiles to nothing.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${VORNEL_BUILD_DIR:-$root/build}
jobs=${VORNEL_JOBS:-$(nproc)}
# The configurations to run, by name; all of them unless VORNEL_CONFIGS
# names some (for example VORNEL_CONFIGS="linux win32" while working).
configs=${VORNEL_CONFIGS:-linux linux-asan linux-tsan fuzz win32}
want() { case " $configs " in *" $1 "*) return 0 ;; *) return 1 ;; esac; }

. "$root/tools/lib/setup.sh"

packages=(cmake make g++ googletest libgtest-dev libgmock-dev libbenchmark-dev
          g++-mingw-w64-i686-posix wine wine32:i386 xvfb xauth
          clang libclang-rt-14-dev libfftw3-dev libkissfft-dev pkg-config
          dpf-plugins-vst dragonfly-reverb-vst ardour
          libfreetype-dev libpng-dev fonts-dejavu-core fonts-comic-neue imagemagick)

configure_and_test() {
  local name=$1; shift
  echo "== $name: configure"
  cmake -S "$root" -B "$build/$name" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >"$build/$name.configure.log" 2>&1 \
    || { cat "$build/$name.configure.log"; return 1; }
  echo "== $name: build"
  cmake --build "$build/$name" -j"$jobs"
  echo "== $name: test"
  ctest --test-dir "$build/$name" --output-on-failure -j"$jobs"
}

install_packages "${packages[@]}"
mkdir -p "$build"

if want linux; then
  configure_and_test linux -DVORNEL_BENCH=ON
  echo "== linux: benchmark smoke run"
  for b in "$build"/linux/bench/bench_*; do
    [ -x "$b" ] || continue
    "$b" --benchmark_min_time=0.01 >"$b.log" 2>&1 || { cat "$b.log"; exit 1; }
  done
fi

want linux-asan && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  configure_and_test linux-asan -DVORNEL_SANITIZE=ON -DVORNEL_CONTRACTS=ON

want linux-tsan && TSAN_OPTIONS=halt_on_error=1 configure_and_test linux-tsan -DVORNEL_TSAN=ON -DVORNEL_CONTRACTS=ON

# The chunk and bank readers under libFuzzer (clang), for a bounded time.
want fuzz && bash "$root/tools/run-fuzz.sh" "$build/fuzz" "${VORNEL_FUZZ_SECONDS:-60}"

if want win32; then
  # Wine: a private prefix made by this run, a virtual display for the tests
  # that open windows.
  prepare_wine "$build/wineprefix"
  start_display
  configure_and_test win32 -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-i686-mingw.cmake" -DVORNEL_CONTRACTS=ON
  wineserver -k 2>/dev/null || true  # before the display goes
fi

echo "== all configurations passed"
