// The host callback.
#include "host/DVSTHost.h"

namespace vornel {

// [any-thread]: called by a plug-in from inside a request, a process call or
// a thread of its own. Reads only the host-wide atomics; answers the version
// question and 0 to everything else, and 0 with no current host.
TVstIntPtr VORNEL_CDECL AudioMasterCallback(PVstEffect, std::int32_t opcode, std::int32_t, TVstIntPtr, void*,
                                            float) {
  try {
    if (!CurrentVstHost.load()) return 0;
    if (opcode == audioMasterVersion) return HostVstVersion.load();
    return 0;
  } catch (...) {
    return 0;
  }
}

}  // namespace vornel
