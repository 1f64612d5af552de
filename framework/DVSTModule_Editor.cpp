// Editor hooks: opening, idling and closing the editor form in the host's window.
//
// Threads: every operation here runs on the host's window thread, the thread
// that owns the form (the dispatcher's effEditOpen / effEditIdle /
// effEditClose, and the module's destruction). The module takes no lock.
#include <utility>

#include "framework/DVSTModule.h"
#include "framework/DVSTPrograms.h"
#include "platform/EditorForm.h"

namespace vornel {

std::int32_t TCustomVSTModule::EditOpen(void* ParentWindow) {
  TForm* gui = nullptr;
  if (OnEditOpen.Assigned()) OnEditOpen(this, gui);
  if (!gui) return 0;

  // A host that opens again without closing would otherwise leave the first
  // form behind, owned by nobody.
  if (EditorForm && EditorForm != gui) FreeEditorForm();

  std::int32_t answer = 0;
  try {
    EditorForm = gui;
    gui->SetParentWindow(ParentWindow);
    gui->SetVisible(true);
    gui->SetBorderStyle(bsNone);
    gui->SetBounds(0, 0, gui->Width(), gui->Height());
    gui->Invalidate();
    answer = 1;
  } catch (...) {
    // Not docked: the host is told there is no editor, and will not close
    // one, so the form goes now.
    FreeEditorForm();
    return 0;
  }

  // Seeding: the editor learns the current values through the module's own
  // change event. A failure stops it; the editor is open all the same.
  try {
    if (OnParameterChange.Assigned() && !GetFlags().Contains(effFlagsProgramChunks)) {
      for (std::int32_t i = 0; i < numParams(); ++i) {
        TSingleArray* values = &ParameterValues;
        if (numPrograms() > 0) values = &Programs->GetItem(CurrentProgram)->ParameterValues;
        if (i >= values->Length()) break;
        OnParameterChange(this, i, (*values)[i]);
      }
    }
  } catch (...) {
  }
  return answer;
}

void TCustomVSTModule::EditClose() {
  try {
    if (OnEditClose.Assigned()) OnEditClose(this);
  } catch (...) {
    FreeEditorForm();  // freed whatever the event did
    throw;
  }
  FreeEditorForm();
}

void TCustomVSTModule::EditIdle() {
  if (!EditorNeedsUpdate || !EditorForm) return;
  if (OnEditIdle.Assigned()) OnEditIdle(this);
  EditorNeedsUpdate = false;
  if (EditorForm) EditorForm->Invalidate();  // the event may have closed it
}

void TCustomVSTModule::RequestEditorUpdate() { EditorNeedsUpdate = true; }

void TCustomVSTModule::FreeEditorForm() noexcept {
  TForm* form = std::exchange(EditorForm, nullptr);
  try {
    Free(form);
  } catch (...) {
  }
}

}  // namespace vornel
