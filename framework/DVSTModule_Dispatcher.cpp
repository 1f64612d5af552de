// The dispatcher: every host request through the effect record's dispatcher entry.
#include "framework/DVSTModule.h"

namespace vornel {

TVstIntPtr TCustomVSTModule::Dispatcher(std::int32_t, std::int32_t, TVstIntPtr, void*, float) {
  // TODO: not built yet
  return 0;
}

std::int32_t KeyCodeToVirtualKey(const TVstKeyCode&) noexcept {
  // TODO: not built yet
  return 0;
}

}  // namespace vornel
