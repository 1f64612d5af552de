// The Windows face of the graphics: system colours from the system, text
// rasterised by GDI into a 32-bit DIB section and taken as coverage, pictures
// as 32-bit BMP files.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <algorithm>
#include <cstring>

#include "platform/Graphics.h"

namespace vornel {

// Answers colours from the system, measures and draws text through GDI, and writes BMP files. Both
// text functions build a TTextDC, whose destructor puts the font away again, and get the sizes
// from Measure; RenderText then draws white text into a black bitmap and reads one channel back as
// coverage. The bitmap must leave the DC before the TTextDC goes.
std::uint32_t ColorToRGB(TColor color) noexcept {
  const auto c = static_cast<std::uint32_t>(color);
  if ((c & 0xFF000000u) == 0x80000000u) return GetSysColor(static_cast<int>(c & 0xFFu)) & 0x00FFFFFFu;
  if (color == clNone || color == clDefault) return 0;
  return c & 0x00FFFFFFu;
}

namespace {

// A memory DC with the font selected; everything released on the way out.
class TTextDC {
 public:
  explicit TTextDC(const TFont& font) {
    FDC = CreateCompatibleDC(nullptr);
    if (!FDC) throw EOutOfResources("Cannot create a device context");
    FFont = CreateFontA(font.Height(), 0, 0, 0, font.Style().Contains(fsBold) ? FW_BOLD : FW_NORMAL,
                        font.Style().Contains(fsItalic), font.Style().Contains(fsUnderline),
                        font.Style().Contains(fsStrikeOut), font.Charset(), OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                        ANTIALIASED_QUALITY, DEFAULT_PITCH | FF_DONTCARE, font.Name().c_str());
    // The destructor does not run when the constructor throws, so the DC is freed here.
    if (!FFont) {
      DeleteDC(FDC);
      throw EOutOfResources(Format("Cannot create the font \"%s\"", font.Name().c_str()));
    }
    FOld = SelectObject(FDC, FFont);
  }
  ~TTextDC() {
    // A font must not be deleted while it is selected into a DC, so the old one goes back first.
    SelectObject(FDC, FOld);
    DeleteObject(FFont);
    DeleteDC(FDC);
  }
  HDC DC() const noexcept { return FDC; }

 private:
  HDC FDC = nullptr;
  HFONT FFont = nullptr;
  HGDIOBJ FOld = nullptr;
};

TTextMask Measure(const TTextDC& dc, std::string_view text) {
  TEXTMETRICA tm{};
  GetTextMetricsA(dc.DC(), &tm);
  SIZE size{};
  if (!text.empty()) GetTextExtentPoint32A(dc.DC(), text.data(), static_cast<int>(text.size()), &size);
  TTextMask mask;
  // tmOverhang is the extra width GDI adds to a whole string for synthesised bold or italic. Empty
  // text gets width 0 but keeps the font's height and ascent.
  mask.Width = text.empty() ? 0 : static_cast<int>(size.cx + tm.tmOverhang);
  mask.Height = static_cast<int>(tm.tmHeight);
  mask.Ascent = static_cast<int>(tm.tmAscent);
  return mask;
}

}  // namespace

TSize MeasureText(const TFont& font, std::string_view text) {
  TTextDC dc(font);
  const TTextMask mask = Measure(dc, text);
  return {mask.Width, mask.Height};
}

TTextMask RenderText(const TFont& font, std::string_view text) {
  TTextDC dc(font);
  TTextMask mask = Measure(dc, text);
  // Empty text ends here with its height set and Coverage empty.
  if (mask.Width <= 0 || mask.Height <= 0) return mask;
  BITMAPINFO bmi{};
  bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bmi.bmiHeader.biWidth = mask.Width;
  bmi.bmiHeader.biHeight = -mask.Height;  // top-down
  bmi.bmiHeader.biPlanes = 1;
  bmi.bmiHeader.biBitCount = 32;
  bmi.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(dc.DC(), &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!bitmap || !bits) throw EOutOfResources("Cannot create a bitmap for text");
  const HGDIOBJ old = SelectObject(dc.DC(), bitmap);
  std::memset(bits, 0, static_cast<std::size_t>(mask.Width) * mask.Height * 4);
  SetBkMode(dc.DC(), TRANSPARENT);
  SetTextColor(dc.DC(), RGB(255, 255, 255));
  TextOutA(dc.DC(), 0, 0, text.data(), static_cast<int>(text.size()));
  // GDI may batch drawing calls; the flush makes sure TextOutA has reached the bitmap before its
  // memory is read directly.
  GdiFlush();
  // White on black: any channel is the coverage (the green one is never
  // split by sub-pixel rendering).
  mask.Coverage.resize(static_cast<std::size_t>(mask.Width) * mask.Height);
  const auto* pixels = static_cast<const std::uint32_t*>(bits);
  // A pixel is 0x00RRGGBB, so 0x00408020 >> 8 cast to a byte gives 0x80, the green. 32-bit rows
  // have no padding, so one index serves both arrays.
  for (std::size_t i = 0; i < mask.Coverage.size(); ++i) mask.Coverage[i] = static_cast<std::uint8_t>(pixels[i] >> 8);
  SelectObject(dc.DC(), old);
  DeleteObject(bitmap);
  return mask;
}

void SavePicture(const TPixelBuffer& picture, const std::string& fileName) {
  // Checked before the stream exists, so an empty picture touches no file.
  if (picture.Width() == 0 || picture.Height() == 0) throw EWriteError("Cannot write an empty picture");
  const std::uint32_t pixelBytes = static_cast<std::uint32_t>(picture.Width()) * picture.Height() * 4;
  BITMAPFILEHEADER file{};
  BITMAPINFOHEADER info{};
  file.bfType = 0x4D42;  // "BM"
  // 14 + 40 = 54 bytes of headers come before the pixels; a 100 by 50 picture has 20000 pixel
  // bytes and bfSize 20054.
  file.bfOffBits = sizeof file + sizeof info;
  file.bfSize = file.bfOffBits + pixelBytes;
  info.biSize = sizeof info;
  info.biWidth = picture.Width();
  info.biHeight = -picture.Height();  // rows top to bottom, as the buffer holds them
  info.biPlanes = 1;
  info.biBitCount = 32;
  info.biCompression = BI_RGB;
  info.biSizeImage = pixelBytes;
  TFileStream out(fileName, TFileMode::fmCreate);
  out.WriteBuffer(&file, sizeof file);
  out.WriteBuffer(&info, sizeof info);
  out.WriteBuffer(picture.Data(), pixelBytes);
}

}  // namespace vornel
