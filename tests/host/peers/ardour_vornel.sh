#!/usr/bin/env bash
# A host nobody here wrote loads the effect's library: Ardour's VST 2 scanner
# scans it and caches what it read; then Ardour's headless session host runs
# it on a track for a second on the dummy backend and saves a session that
# names it. Usage: ardour_vornel.sh <Vornel.so>
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
scanner=/usr/lib/ardour7/ardour-vst-scanner
session_host=/usr/bin/ardour7-lua
for tool in "$scanner" "$session_host"; do
  [ -x "$tool" ] || { echo "missing $tool: install Debian's ardour package"; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Its own home: the scanner's cache lands in $HOME/.cache/ardour7/vst/. No display.
export HOME=$work/home
mkdir -p "$HOME"
unset DISPLAY

fail() { echo "FAILED: $*"; exit 1; }

# A folder holding only the effect, so the session host meets nothing else.
folder=$work/lxvst
mkdir -p "$folder"
ln -s "$(realpath "$1")" "$folder/Vornel.so"
plugin=$folder/Vornel.so

# The scanner finds its own libraries only with Ardour's library folder.
LD_LIBRARY_PATH=/usr/lib/ardour7${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH} \
  timeout 120 "$scanner" -v -f "$plugin" >"$work/scan.log" 2>&1 || { cat "$work/scan.log"; fail "scanner"; }
cat "$work/scan.log"
cache=$(find "$HOME/.cache/ardour7/vst" -name '*.v2i' | head -n1)
[ -n "$cache" ] || fail "no cache file"
for attribute in 'name="Vornel"' 'creator="KestruneAudio"' 'category="Effect"' 'n_inputs="2"' \
                 'n_outputs="2"' 'can_process_replace="1"' "id=\"$((0x56726E6C))\""; do
  grep -qF "$attribute" "$cache" || fail "the scanner's cache lacks $attribute"
done
echo "scanner: ok"

LXVST_PATH=$folder timeout 180 "$session_host" "$here/ardour_session.lua" "$work/session" \
  >"$work/session.log" 2>&1 || { cat "$work/session.log"; fail "session host"; }
grep -v 'MIDI buffer' "$work/session.log"
rolled=$(sed -n 's/^rolled \([0-9]*\)$/\1/p' "$work/session.log")
[ -n "$rolled" ] && [ "$rolled" -gt 0 ] || fail "the transport did not roll"
grep -q '^saved$' "$work/session.log" || fail "not saved"
session_file=$work/session/vornel.ardour
grep -qE '<Processor [^>]*name="Vornel"[^>]*type="lxvst"[^>]*unique-id="1450339948"' "$session_file" \
  || fail "the saved session does not name the plug-in"
echo "session host: ok"
