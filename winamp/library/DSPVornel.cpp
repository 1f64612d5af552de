// dsp_vornel: the player finds the library's one export and from it the
// header with the DSP module.
#include "winamp/WADSPVST.h"

#if defined(_WIN32)
#define DSP_EXPORT __declspec(dllexport)
#else
#define DSP_EXPORT __attribute__((visibility("default")))
#endif

// [main-thread] The player's window thread, right after it loaded the
// library. Nothing can fail here; the guard keeps it so.
extern "C" DSP_EXPORT vornel::TWinampDSPHeader* VORNEL_CDECL winampDSPGetHeader2() {
  try {
    return vornel::GetDSPHeader();
  } catch (...) {
    return nullptr;
  }
}
