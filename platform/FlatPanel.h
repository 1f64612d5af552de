// The flat panel: a windowed container drawn with a one-pixel edge, light on
// the top and left, dark on the bottom and right; Transparent panels show
// their parent's colour.
#pragma once

#include "platform/Controls.h"

namespace vornel {

class TFlatPanel : public TCustomControl {
 public:
  explicit TFlatPanel(TComponent* owner);

  bool Transparent() const noexcept { return FTransparent; }
  void SetTransparent(bool value);
  TColor ColorHighLight() const noexcept { return FColorHighLight; }
  void SetColorHighLight(TColor color);
  TColor ColorShadow() const noexcept { return FColorShadow; }
  void SetColorShadow(TColor color);

  const TClassInfo& ClassInfo() const override;
  static const TClassInfo& StaticClassInfo();

 protected:
  void PaintWindow(TCanvas& canvas) override;

 private:
  bool FTransparent = false;
  TColor FColorHighLight = clWhite;
  TColor FColorShadow = clBlack;
};

}  // namespace vornel
