/*
 * Supplies TForm's class description, built once on first use, with TComponent as parent.
 */
#include "platform/EditorForm.h"

#include "platform/Settings.h"

namespace vornel {

const TClassInfo& TForm::StaticClassInfo() {
  static const TClassInfo info("TForm", &TComponent::StaticClassInfo());
  return info;
}
const TClassInfo& TForm::ClassInfo() const { return StaticClassInfo(); }

}  // namespace vornel
