/*
 * Draws a bordered panel with a centred caption and describes it for the settings reader. The
 * property setters store their value and invalidate the control, so a change shows at the next
 * paint. PaintWindow works back to front: background, then edge, then caption, each over the last.
 */
#include "platform/FlatPanel.h"

namespace vornel {

const TClassInfo& TFlatPanel::StaticClassInfo() {
  static const TClassInfo info = TClassInfo("TFlatPanel", &TCustomControl::StaticClassInfo())
                                     .Property("Transparent", &TFlatPanel::SetTransparent)
                                     .Property("ColorHighLight", &TFlatPanel::SetColorHighLight)
                                     .Property("ColorShadow", &TFlatPanel::SetColorShadow)
                                     .SetComponentFactory([](TComponent* owner) -> TComponent* {
                                       return new TFlatPanel(owner);
                                     });
  return info;
}
const TClassInfo& TFlatPanel::ClassInfo() const { return StaticClassInfo(); }

TFlatPanel::TFlatPanel(TComponent* owner) : TCustomControl(owner) {
  SetColor(clBtnFace);
  SetBounds(0, 0, 185, 41);
}

void TFlatPanel::SetTransparent(bool value) {
  FTransparent = value;
  Invalidate();
}
void TFlatPanel::SetColorHighLight(TColor color) {
  FColorHighLight = color;
  Invalidate();
}
void TFlatPanel::SetColorShadow(TColor color) {
  FColorShadow = color;
  Invalidate();
}

void TFlatPanel::PaintWindow(TCanvas& canvas) {
  const TRect r = ClientRect();
  // A window cannot see through to its parent's pixels: a transparent panel
  // shows the parent's colour.
  canvas.FillRect(r, FTransparent && Parent() ? Parent()->Color() : Color());
  canvas.Frame3D(r, FColorHighLight, FColorShadow, 1);
  if (Caption().empty()) return;
  // The font must be set before TextExtent, or the caption would be measured in one font and
  // centred for another.
  canvas.Font().Assign(Font());
  const TSize extent = canvas.TextExtent(Caption());
  // A caption wider than the panel gives a negative x: 205 wide in 185 starts at -10, losing both
  // ends equally.
  canvas.TextOut((r.Width() - extent.Width) / 2, (r.Height() - extent.Height) / 2, Caption());
}

}  // namespace vornel
