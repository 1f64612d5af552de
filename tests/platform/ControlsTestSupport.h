// Shared pieces of the window layer's tests: a graphic control that paints
// its colour and logs its input, a form read from settings, pictures read
// back independently of the code that wrote them.
#pragma once

#include <string>
#include <vector>

#include "platform/Controls.h"
#include "platform/ExtCtrls.h"
#include "platform/Forms.h"
#include "platform/Graphics.h"

namespace vornel::testing {

std::string ShiftText(TShiftState shift);

// Paints its colour; a reference to another spot; counts its lives.
class TTestSpot : public TGraphicControl {
 public:
  explicit TTestSpot(TComponent* owner);
  ~TTestSpot() override;
  TTestSpot* Buddy = nullptr;
  static int Live;

  const TClassInfo& ClassInfo() const override;
  static const TClassInfo& StaticClassInfo();

 protected:
  void Paint() override;
};

// The form of most tests: a tool window holding a client-aligned panel with
// four spots (two overlapping, one hidden, one disabled) and a timer.
class TTestForm : public TForm {
 public:
  explicit TTestForm(TComponent* owner) : TForm(owner) {}
  TPanel* Panel = nullptr;
  TTestSpot* Back = nullptr;
  TTestSpot* Front = nullptr;
  TTestSpot* Hidden = nullptr;
  TTestSpot* Disabled = nullptr;
  TTimer* Ticker = nullptr;
  std::vector<std::string> Log;
  bool PanelBoundAtCreate = false;
  std::vector<std::uint64_t> Ticks;  // the virtual clock at each tick

  void FormCreate(TObject*);
  void SpotMouseDown(TObject* sender, TMouseButton button, TShiftState shift, int x, int y);
  void SpotMouseMove(TObject* sender, TShiftState shift, int x, int y);
  void SpotMouseUp(TObject* sender, TMouseButton button, TShiftState shift, int x, int y);
  void SpotClick(TObject* sender);
  void TickerTimer(TObject* sender);

  const TClassInfo& ClassInfo() const override;
  static const TClassInfo& StaticClassInfo();
};

// A picture file read back: PNG through libpng on Linux, BMP parsed by hand
// on Windows; 0xAARRGGBB pixels.
struct TPictureFile {
  int Width = 0, Height = 0;
  std::vector<std::uint32_t> Pixels;
  std::uint32_t At(int x, int y) const { return Pixels[static_cast<std::size_t>(y) * Width + x] | 0xFF000000u; }
};
TPictureFile ReadPictureFile(const std::string& path);
std::string TempPicturePath(const std::string& stem);

}  // namespace vornel::testing
