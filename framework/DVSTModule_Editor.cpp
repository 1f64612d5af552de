// Editor hooks: opening, idling and closing the editor form in the host's window.
#include "framework/DVSTModule.h"

namespace vornel {

std::int32_t TCustomVSTModule::EditOpen(void*) {
  // TODO: not built yet
  return 0;
}

void TCustomVSTModule::EditClose() {
  // TODO: not built yet
}

void TCustomVSTModule::EditIdle() {
  // TODO: not built yet
}

void TCustomVSTModule::RequestEditorUpdate() {
  // TODO: not built yet
}

void TCustomVSTModule::FreeEditorForm() noexcept {
  // TODO: not built yet (no form class exists yet, so no form can be open;
  // this must free EditorForm once one can)
  EditorForm = nullptr;
}

}  // namespace vornel
