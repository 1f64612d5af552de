#!/usr/bin/env bash
# What the shipped library shows the player: dsp_vornel.dll exports only
# winampDSPGetHeader2 and imports nothing but the system's own DLLs (the
# runtime is linked in); the Linux twin exports the same and the headless
# display, and needs no library of ours.
#   library_surface.sh <dsp_vornel.dll | dsp_vornel.so>
set -euo pipefail
lib=$1
fail() { echo "FAILED: $*"; exit 1; }
case $lib in
  *.dll)
    i686-w64-mingw32-objdump -f "$lib" | grep -q 'file format pei-i386' || fail "not an i686 PE file"
    dump=$(i686-w64-mingw32-objdump -p "$lib")
    exports=$(echo "$dump" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' | sed 1d | grep -Eo '\] [A-Za-z_][A-Za-z0-9_@]*' | cut -c3-)
    [ "$exports" = winampDSPGetHeader2 ] || fail "exports: $exports"
    imports=$(echo "$dump" | sed -n 's/^\tDLL Name: //p' | tr 'a-z' 'A-Z' | sort)
    echo "imports:" $imports
    for dll in $imports; do
      case $dll in
        KERNEL32.DLL | USER32.DLL | GDI32.DLL | ADVAPI32.DLL | SHELL32.DLL | COMCTL32.DLL | COMDLG32.DLL | MSVCRT.DLL) ;;
        *) fail "imports $dll, which is not the system's" ;;
      esac
    done
    ;;
  *)
    exports=$(nm -D --defined-only "$lib" | awk '{print $3}' | sort | tr '\n' ' ')
    [ "$exports" = "vornelHeadlessDisplay winampDSPGetHeader2 " ] || fail "exports: $exports"
    ! ldd "$lib" | grep -q vornel || fail "needs a library of ours"
    ;;
esac
echo "exports: $exports"
echo "library surface: ok"
