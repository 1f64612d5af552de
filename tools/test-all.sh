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

packages=(cmake make g++ googletest libgtest-dev libgmock-dev libbenchmark-dev
          g++-mingw-w64-i686-posix wine wine32:i386 xvfb xauth
          clang libclang-rt-14-dev libfftw3-dev libkissfft-dev pkg-config
          dpf-plugins-vst dragonfly-reverb-vst ardour
          libfreetype-dev libpng-dev fonts-dejavu-core fonts-comic-neue)

install_deps() {
  local missing=()
  for p in "${packages[@]}"; do
    dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "== installing: ${missing[*]}"
  if [ "$(id -u)" -ne 0 ]; then
    echo "missing packages and not root: ${missing[*]}" >&2
    exit 1
  fi
  dpkg --print-foreign-architectures | grep -qx i386 || dpkg --add-architecture i386
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
}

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

install_deps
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
  # Wine: a private prefix made by this run, no debug chatter, a virtual display
  # for the tests that open windows.
  export WINEPREFIX="$build/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    wineboot --init >/dev/null 2>&1 || true
    wineserver -w || true
  fi
  # Every window inside one virtual desktop: without a window manager on the
  # virtual display, Wine waits two seconds for each top-level window it
  # hides or destroys.
  wine reg add 'HKCU\Software\Wine\Explorer' /v Desktop /t REG_SZ /d Default /f >/dev/null 2>&1 || true
  wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /t REG_SZ /d 1024x768 /f >/dev/null 2>&1 || true
  wineserver -w || true
  if [ -z "${DISPLAY:-}" ]; then
    # Xvfb picks a free display number and writes it to fd 3, so runs side by
    # side on one machine do not take each other's display.
    display_file=$(mktemp)
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$display_file" >/dev/null 2>&1 &
    xvfb_pid=$!
    trap 'kill $xvfb_pid 2>/dev/null || true; rm -f "$display_file"' EXIT
    for _ in $(seq 300); do [ -s "$display_file" ] && break; sleep 0.1; done
    [ -s "$display_file" ] || { echo "Xvfb did not start" >&2; exit 1; }
    export DISPLAY=:$(head -n1 "$display_file")
  fi
  configure_and_test win32 -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-i686-mingw.cmake" -DVORNEL_CONTRACTS=ON
fi

echo "== all configurations passed"
