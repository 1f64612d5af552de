#!/usr/bin/env bash
# The library as the player runs it, end to end: the filter tool loads
# dsp_vornel beside it, moves the editor's sliders to 300-3400 Hz with the
# mouse, filters a sweep from a playback thread and quits. Checks what it
# reports, the preset file it leaves beside itself, the registry values,
# and keeps the tool window's picture and the filtered sweep in Out.
#
#   dspfilter_run.sh <dspfilter> <out-dir> [wine]
#
# With "wine" the Windows build runs under Wine (WINEPREFIX and DISPLAY
# from the caller): the read key is seeded first through the 32-bit
# registry view, as a 32-bit library in a 64-bit prefix reads it.
set -euo pipefail
tool=$(realpath "$1")
out=$2
runner=${3:-}
mkdir -p "$out"
out=$(realpath "$out")
folder=$(dirname "$tool")
log=$out/dspfilter.log
fail() { echo "FAILED: $*"; [ -f "$log" ] && cat "$log"; exit 1; }

rm -f "$folder/dsp_vst.fxp"
if [ -n "$runner" ]; then
  picture=$out/tool-window.bmp
  readkey='HKLM\SOFTWARE\driftworks\Tonavex\WinAmp'
  writekey='HKCU\Software\WinAmp\VST Host DSP Plugin'
  wine reg delete "$writekey" /f >/dev/null 2>&1 || true
  wine reg add "$readkey" /v Visible /t REG_DWORD /d 1 /f /reg:32 >/dev/null
  wine reg add "$readkey" /v Left /t REG_DWORD /d 100 /f /reg:32 >/dev/null
  wine "$tool" --band 300-3400 --seconds 3 --picture "$(winepath -w "$picture")" \
    --output "$(winepath -w "$out/sweep-300-3400.wav")" >"$log" 2>&1 || fail "the tool"
  tr -d '\r' <"$log" >"$log.txt" && mv "$log.txt" "$log"
else
  picture=$out/tool-window.png
  export VORNEL_REGISTRY_DIR=$out/registry
  rm -rf "$VORNEL_REGISTRY_DIR"
  "$tool" --band 300-3400 --seconds 3 --picture "$picture" --output "$out/sweep-300-3400.wav" >"$log" 2>&1 \
    || fail "the tool"
fi
cat "$log"

expect() { grep -qF -- "$1" "$log" || fail "the tool did not report: $1"; }
expect 'plug-in: Vornel for WinAmp'
expect 'window: "Kestrune - Vornel", client 300 x 167'
# The bar's 259 pixels put the sliders at the pixels nearest the asked band.
expect 'band: sliders moved to 299.02 Hz - 3411.1 Hz'
expect 'audio: 132300 frames, 44100 Hz, 2 channels, 16 bits, in calls of 576 frames'
expect 'latency: 3072 frames (measured)'
[ -s "$out/sweep-300-3400.wav" ] || fail "no output file"
[ -s "$picture" ] || fail "no picture of the tool window"

# The preset beside the player's executable: 64 bytes, the parameter variant.
preset=$folder/dsp_vst.fxp
[ -f "$preset" ] || fail "no preset file beside the tool"
[ "$(stat -c %s "$preset")" = 64 ] || fail "the preset is not 64 bytes"
head=$(od -An -tx1 -N28 "$preset" | tr -d ' \n')
[ "$head" = 43636e4b000000384678436b0000000156726e6c0000000100000002 ] || fail "preset head $head"
# Its two values are the band the sliders set, on the parameters'
# logarithmic curve: ln(1100 f + 1) / ln(1101), f = (Hz - 20) / 19980.
read -r low high < <(od -An --endian=big -tf4 -j56 -N8 "$preset")
awk -v low="$low" -v high="$high" 'function n(hz) { return log(1100 * (hz - 20) / 19980 + 1) / log(1101) }
  BEGIN { el = n(299.0194); eh = n(3411.058)
          if ((low - el)^2 > 1e-10 || (high - eh)^2 > 1e-10) { printf "preset values %s %s, expected %.6f %.6f\n", low, high, el, eh; exit 1 } }' \
  || fail "the preset does not hold the band the sliders set"

if [ -n "$runner" ]; then
  values=$(wine reg query "$writekey" | tr -d '\r')
  echo "$values"
  echo "$values" | grep -Eq 'Visible +REG_DWORD +0x1$' || fail "Visible not written"
  echo "$values" | grep -Eq 'Left +REG_DWORD +0x64$' || fail "Left not written as 100"
  echo "$values" | grep -Eq 'Top +REG_DWORD' || fail "Top not written"
  command -v convert >/dev/null && convert "$picture" "${picture%.bmp}.png" 2>/dev/null || true
else
  grep -rqs 'Visible' "$VORNEL_REGISTRY_DIR" || fail "Visible not written to the registry store"
fi
echo "dspfilter: ok (picture $picture)"
