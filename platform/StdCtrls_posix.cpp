// Linux: the combo box and the scroll bar are models; the "window" state
// they read back is what the user left in the model.
#include "platform/StdCtrls.h"

namespace vornel {

void TComboBox::CreateParams(TCreateParams& params) { TWinControl::CreateParams(params); }
int TComboBox::WindowHeight() const { return Height(); }
bool TComboBox::NativePainting() const { return false; }
void TComboBox::SyncItems() {}
void TComboBox::SyncSelection() {}
int TComboBox::WindowSelection() const { return FUserSelection; }
std::string TComboBox::WindowText() const { return FUserText; }

void UserSelectItem(TComboBox& box, int index) {
  box.FUserSelection = index >= 0 && index < box.Items().Count() ? index : -1;
  box.FUserText = box.FUserSelection >= 0 ? box.Items()[box.FUserSelection] : std::string();
  box.NativeCommand(1);  // the selection changed
}

void UserEditText(TComboBox& box, const std::string& text) {
  box.FUserSelection = -1;
  box.FUserText = text;
  box.NativeCommand(5);  // the edit text changed
}

void TScrollBar::CreateParams(TCreateParams& params) { TWinControl::CreateParams(params); }
bool TScrollBar::NativePainting() const { return false; }
void TScrollBar::SyncWindow() {}

void UserScroll(TScrollBar& bar, TScrollCode code, int position) { bar.NativeScroll(code, position); }

}  // namespace vornel
