// Guarded calls on Linux: C++ exceptions.
#include "platform/Guard.h"

namespace vornel {

bool GuardedCall(void (*proc)(void* data), void* data) noexcept {
  try {
    proc(data);
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace vornel
