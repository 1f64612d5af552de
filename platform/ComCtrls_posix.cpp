// Linux: the track bar is a model; the user's position is the one computed.
#include "platform/ComCtrls.h"

namespace vornel {

void TTrackBar::CreateParams(TCreateParams& params) { TWinControl::CreateParams(params); }
bool TTrackBar::NativePainting() const { return false; }
void TTrackBar::SyncWindow() {}
int TTrackBar::WindowPosition(int computed) const { return computed; }

void UserMoveTrackBar(TTrackBar& bar, int position) {
  bar.NativeScroll(scPosition, position);
  bar.NativeScroll(scEndScroll, position);
}

}  // namespace vornel
