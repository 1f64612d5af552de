#!/usr/bin/env bash
# Builds dsp_vornel and filters a WAV file through it the way the player
# runs it, on both targets: the Linux library with its headless window
# system, and the shipped Windows DLL under Wine. Installs what it needs
# first (Debian, as root).
#
#   bash tools/run-dspfilter.sh [--band LOW-HIGH] [dspfilter options] [IN.wav]
#
# Without IN.wav a four-second sweep is filtered. The results land in out/
# (or $VORNEL_OUT): the filtered WAV and a picture of the tool window from
# each target, and the log of each run.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${VORNEL_BUILD_DIR:-$root/build}
out=${VORNEL_OUT:-$root/out}
jobs=${VORNEL_JOBS:-$(nproc)}
. "$root/tools/lib/setup.sh"

install_packages cmake make g++ googletest libgtest-dev libgmock-dev g++-mingw-w64-i686-posix wine wine32:i386 \
                 xvfb xauth libfreetype-dev libpng-dev fonts-dejavu-core fonts-comic-neue imagemagick

# The library as it ships: optimised, without the tests' run-time checks.
build_target() {
  local name=$1; shift
  echo "== build $name"
  cmake -S "$root" -B "$build/$name" -DCMAKE_BUILD_TYPE=Release "$@" >"$build/$name.configure.log" 2>&1 \
    || { cat "$build/$name.configure.log"; exit 1; }
  cmake --build "$build/$name" -j"$jobs" --target dspfilter dsp_vornel >"$build/$name.build.log" 2>&1 \
    || { tail -n 40 "$build/$name.build.log"; exit 1; }
}
mkdir -p "$build" "$out"
build_target release-linux
build_target release-win32 -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-i686-mingw.cmake"

# The options as given; the input (any argument that names a file) is made
# absolute for the Linux run and a Windows path for Wine.
linux_args=() wine_args=() input=
for a in "$@"; do
  if [ -f "$a" ]; then
    input=$(realpath "$a")
    linux_args+=("$input")
  else
    linux_args+=("$a")
  fi
done
name=$( [ -n "$input" ] && basename "${input%.*}" || echo sweep )

echo "== Linux: $build/release-linux/dsp/dsp_vornel.so"
VORNEL_REGISTRY_DIR=$out/linux-registry "$build/release-linux/dsp/dspfilter" "${linux_args[@]}" \
  --picture "$out/linux-tool-window.png" --output "$out/$name-vornel-linux.wav" | tee "$out/linux.log"

echo "== Windows (Wine): $build/release-win32/dsp/dsp_vornel.dll"
prepare_wine "$build/wineprefix-run"
start_display
for a in "${linux_args[@]}"; do
  if [ "$a" = "$input" ]; then wine_args+=("$(winepath -w "$a")"); else wine_args+=("$a"); fi
done
wine "$build/release-win32/dsp/dspfilter.exe" "${wine_args[@]}" \
  --picture "$(winepath -w "$out/windows-tool-window.bmp")" \
  --output "$(winepath -w "$out/$name-vornel-windows.wav")" | tr -d '\r' | tee "$out/windows.log"
wineserver -k 2>/dev/null || true  # before the display goes
convert "$out/windows-tool-window.bmp" "$out/windows-tool-window.png" 2>/dev/null && rm -f "$out/windows-tool-window.bmp"
echo "== results in $out:"
ls -1 "$out"
