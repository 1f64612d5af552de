/*
 * Supplies a small form with coloured, partly overlapping spots, and a reader that turns saved
 * pictures into pixels, for tests of controls, mouse input and painting. The form is described by
 * resource text; its class info ties the component and handler names in that text to members. Its
 * handlers only record what happened, as text lines in Log and clock values in Ticks, so a test
 * can compare the exact order of events. Picture paths and formats differ by platform, but the
 * pixels come back in one common layout.
 */
#include "tests/platform/ControlsTestSupport.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

#if !defined(_WIN32)
#include <png.h>
#include <unistd.h>
#endif

#include "platform/Settings.h"
#include "platform/SysUtils.h"

namespace vornel::testing {

std::string ShiftText(TShiftState shift) {
  // Names appear in the order of the enum's table, not in the order the flags were set, so equal
  // sets give equal text; an empty set gives "[]".
  std::string text = "[";
  for (const auto& entry : TEnumNames<TShiftStateFlag>::Entries)
    if (shift.Contains(entry.Value)) {
      // Text longer than the opening bracket means a name is already there, so a comma is due.
      if (text.size() > 1) text += ",";
      text += entry.Name;
    }
  return text + "]";
}

// Counts the spots that exist now: the constructor adds one and the destructor takes one away, so
// a test can tell whether a form freed its children.
int TTestSpot::Live = 0;

TTestSpot::TTestSpot(TComponent* owner) : TGraphicControl(owner) { ++Live; }
TTestSpot::~TTestSpot() { --Live; }

// One flat colour over the whole client area lets a single pixel tell which spot lies on top.
void TTestSpot::Paint() { Canvas().FillRect(ClientRect(), Color()); }

const TClassInfo& TTestSpot::StaticClassInfo() {
  // Built once, on the first call, and shared afterwards. Declaring Buddy as a field is what lets
  // the resource text set it by name.
  static const TClassInfo info = TClassInfo("TTestSpot", &TGraphicControl::StaticClassInfo())
                                     .Field("Buddy", &TTestSpot::Buddy)
                                     .SetComponentFactory([](TComponent* owner) -> TComponent* {
                                       return new TTestSpot(owner);
                                     });
  return info;
}
const TClassInfo& TTestSpot::ClassInfo() const { return StaticClassInfo(); }

namespace {
// Properties in the order a form designer writes them.
const char kTestFormResource[] = R"(object TestForm: TTestForm
  Left = 100
  Top = 50
  BorderIcons = [biSystemMenu]
  BorderStyle = bsToolWindow
  Caption = 'Test form'
  ClientHeight = 120
  ClientWidth = 200
  Color = clSilver
  Font.Charset = DEFAULT_CHARSET
  Font.Color = clWindowText
  Font.Height = -11
  Font.Name = 'Verdana'
  Font.Style = [fsBold]
  OldCreateOrder = True
  OnCreate = FormCreate
  PixelsPerInch = 96
  TextHeight = 13
  object Panel: TPanel
    Left = 0
    Top = 0
    Width = 426
    Height = 208
    Align = alClient
    BevelOuter = bvNone
    ParentColor = True
    TabOrder = 0
    object Back: TTestSpot
      Left = 10
      Top = 10
      Width = 60
      Height = 40
      Color = clRed
      Buddy = Front
      OnClick = SpotClick
      OnMouseDown = SpotMouseDown
      OnMouseMove = SpotMouseMove
      OnMouseUp = SpotMouseUp
    end
    object Front: TTestSpot
      Left = 40
      Top = 20
      Width = 60
      Height = 40
      Color = clBlue
      Buddy = Back
      OnClick = SpotClick
      OnMouseDown = SpotMouseDown
      OnMouseMove = SpotMouseMove
      OnMouseUp = SpotMouseUp
    end
    object Hidden: TTestSpot
      Left = 120
      Top = 10
      Width = 30
      Height = 30
      Color = clLime
      Visible = False
      OnMouseDown = SpotMouseDown
    end
    object Disabled: TTestSpot
      Left = 160
      Top = 10
      Width = 30
      Height = 30
      Color = clYellow
      Enabled = False
      OnMouseDown = SpotMouseDown
    end
  end
  object Ticker: TTimer
    Enabled = False
    Interval = 50
    OnTimer = TickerTimer
  end
end
)";
}  // namespace

// The strings must match the names in the resource text exactly. Back covers x 10 to 69 and y 10
// to 49, Front x 40 to 99 and y 20 to 59, so they overlap from (40,20) to (69,49). Back names
// Front as its Buddy before Front has been read, so that reference can only be resolved later.
// Panel's stored size of 426 by 208 is larger than the 200 by 120 form; alClient is what makes it
// fit.
const TClassInfo& TTestForm::StaticClassInfo() {
  static const TClassInfo info = TClassInfo("TTestForm", &TForm::StaticClassInfo())
                                     .Component("Panel", &TTestForm::Panel)
                                     .Component("Back", &TTestForm::Back)
                                     .Component("Front", &TTestForm::Front)
                                     .Component("Hidden", &TTestForm::Hidden)
                                     .Component("Disabled", &TTestForm::Disabled)
                                     .Component("Ticker", &TTestForm::Ticker)
                                     .Handler<&TTestForm::FormCreate>("FormCreate")
                                     .Handler<&TTestForm::SpotMouseDown>("SpotMouseDown")
                                     .Handler<&TTestForm::SpotMouseMove>("SpotMouseMove")
                                     .Handler<&TTestForm::SpotMouseUp>("SpotMouseUp")
                                     .Handler<&TTestForm::SpotClick>("SpotClick")
                                     .Handler<&TTestForm::TickerTimer>("TickerTimer")
                                     .SetResource(kTestFormResource);
  return info;
}
const TClassInfo& TTestForm::ClassInfo() const { return StaticClassInfo(); }

namespace {
std::string NameOf(TObject* sender) {
  // A null sender, or one that is not a component, fails the cast and is logged as "?".
  auto* c = dynamic_cast<TComponent*>(sender);
  return c ? c->Name() : "?";
}
const char* ButtonText(TMouseButton b) { return b == mbLeft ? "L" : b == mbRight ? "R" : "M"; }
}  // namespace

void TTestForm::FormCreate(TObject*) {
  Log.push_back("create");
  // Noted at this moment because a later look at Panel could not tell whether it was already bound
  // when OnCreate ran.
  PanelBoundAtCreate = Panel != nullptr;
}
void TTestForm::SpotMouseDown(TObject* sender, TMouseButton button, TShiftState shift, int x, int y) {
  // A left press on Back at 5,6 without shift flags gives "Back down L [] 5,6". Tests compare such
  // lines, so the format must stay stable.
  Log.push_back(Format("%s down %s %s %d,%d", NameOf(sender).c_str(), ButtonText(button), ShiftText(shift).c_str(),
                       x, y));
}
void TTestForm::SpotMouseMove(TObject* sender, TShiftState shift, int x, int y) {
  Log.push_back(Format("%s move %s %d,%d", NameOf(sender).c_str(), ShiftText(shift).c_str(), x, y));
}
void TTestForm::SpotMouseUp(TObject* sender, TMouseButton button, TShiftState shift, int x, int y) {
  Log.push_back(Format("%s up %s %s %d,%d", NameOf(sender).c_str(), ButtonText(button), ShiftText(shift).c_str(), x,
                       y));
}
void TTestForm::SpotClick(TObject* sender) { Log.push_back(NameOf(sender) + " click"); }
// Stores the virtual clock rather than real time. Ticker starts disabled in the resource, so
// nothing is added until a test enables it.
void TTestForm::TickerTimer(TObject*) { Ticks.push_back(VirtualClock()); }

// ---------------------------------------------------------------- pictures

std::string TempPicturePath(const std::string& stem) {
  // VORNEL_PICTURE_DIR keeps the pictures for a person to look at.
  if (const char* keep = std::getenv("VORNEL_PICTURE_DIR")) {
#if defined(_WIN32)
    // Kept pictures have no process id in their names, so a later run replaces the picture with
    // the same stem.
    return std::string(keep) + "\\" + stem + ".bmp";
#else
    return std::string(keep) + "/" + stem + ".png";
#endif
  }
#if defined(_WIN32)
  const char* dir = std::getenv("TEMP");
  return std::string(dir ? dir : ".") + "\\" + stem + ".bmp";
#else
  // The process id keeps test programs that run at the same time from sharing a file.
  return "/tmp/vornel-" + std::to_string(::getpid()) + "-" + stem + ".png";
#endif
}

// Both branches return the rows from top to bottom, each pixel as 0xAARRGGBB, so tests need not
// know the file format. A file that cannot be read as expected raises an exception.
TPictureFile ReadPictureFile(const std::string& path) {
  TPictureFile picture;
#if defined(_WIN32)
  // BITMAPFILEHEADER (14 bytes) then BITMAPINFOHEADER (40), little-endian.
  std::ifstream in(path, std::ios::binary);
  // The extra parentheses around the first argument keep this from being parsed as a function
  // declaration.
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // at() checks the index, so a file cut off in its pixel data raises out_of_range instead of
  // reading past the end.
  auto u16 = [&](std::size_t at) { return static_cast<std::uint32_t>(bytes.at(at) | (bytes.at(at + 1) << 8)); };
  auto u32 = [&](std::size_t at) { return u16(at) | (u16(at + 2) << 16); };
  // The size is tested first, so the two letters are only looked at when both headers (14 + 40
  // bytes) are there.
  if (bytes.size() < 54 || bytes[0] != 'B' || bytes[1] != 'M') throw std::runtime_error("not a BMP: " + path);
  const std::uint32_t offset = u32(10);
  const auto width = static_cast<std::int32_t>(u32(18));
  const auto height = static_cast<std::int32_t>(u32(22));
  // At 32 bits per pixel the rows need no padding, and the index calculation below relies on that.
  // The stored order blue, green, red, alpha read as a little-endian number is already 0xAARRGGBB.
  if (u16(28) != 32 || u32(30) != 0) throw std::runtime_error("not a 32-bit uncompressed BMP");
  picture.Width = width;
  picture.Height = height < 0 ? -height : height;
  picture.Pixels.resize(static_cast<std::size_t>(picture.Width) * picture.Height);
  for (int y = 0; y < picture.Height; ++y) {
    // With a positive height of 3, the top row y = 0 is stored last, as row 2.
    const int row = height < 0 ? y : picture.Height - 1 - y;  // bottom-up unless the height is negative
    for (int x = 0; x < picture.Width; ++x)
      picture.Pixels[static_cast<std::size_t>(y) * picture.Width + x] =
          u32(offset + (static_cast<std::size_t>(row) * picture.Width + x) * 4);
  }
#else
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) throw std::runtime_error("cannot open " + path);
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng reports errors by jumping back here, which makes setjmp return nonzero. The reader and
  // the file are released before the exception leaves.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    throw std::runtime_error("bad PNG " + path);
  }
  png_init_io(png, f);
  // Reduces 16-bit samples to 8 and expands palettes, so the loop below can take one byte per
  // channel.
  png_read_png(png, info, PNG_TRANSFORM_STRIP_16 | PNG_TRANSFORM_EXPAND, nullptr);
  picture.Width = static_cast<int>(png_get_image_width(png, info));
  picture.Height = static_cast<int>(png_get_image_height(png, info));
  const int channels = png_get_channels(png, info);
  png_bytepp rows = png_get_rows(png, info);
  picture.Pixels.resize(static_cast<std::size_t>(picture.Width) * picture.Height);
  for (int y = 0; y < picture.Height; ++y)
    for (int x = 0; x < picture.Width; ++x) {
      const png_bytep p = rows[y] + x * channels;
      // Pictures without an alpha channel count as opaque, so pure red becomes 0xFFFF0000 either
      // way.
      const std::uint32_t a = channels == 4 ? p[3] : 255;
      picture.Pixels[static_cast<std::size_t>(y) * picture.Width + x] =
          (a << 24) | (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2];
    }
  // This frees the row memory as well, so it has to come after the pixels have been copied.
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(f);
#endif
  return picture;
}

// The form's resource text creates its four spots by this class name, so the name has to be
// registered before such a form is loaded.
VORNEL_REGISTER_CLASS(TTestSpot)

}  // namespace vornel::testing
