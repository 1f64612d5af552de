// Colours, fonts, 32-bit pixel buffers and the canvas that paints into them.
//
// Both faces compose windows in the same pixel buffers with the same blending
// code; only the rasterising of text differs (FreeType on Linux, GDI on
// Windows), and it hands the compositor a coverage mask either way.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Classes.h"
#include "platform/Events.h"
#include "platform/Sets.h"
#include "platform/Settings.h"
#include "platform/SettingsEnums.h"

// windows.h names a function of its own TextOut; the canvas keeps the name.
#ifdef TextOut
#undef TextOut
#endif

namespace vornel {

// A colour: 0x00BBGGRR, or a system colour (0x800000nn, nn the system colour
// index) that ColorToRGB resolves, or clNone / clDefault.
enum TColor : std::int32_t {
  clBlack = 0x000000,
  clMaroon = 0x000080,
  clGreen = 0x008000,
  clOlive = 0x008080,
  clNavy = 0x800000,
  clPurple = 0x800080,
  clTeal = 0x808000,
  clGray = 0x808080,
  clSilver = 0xC0C0C0,
  clRed = 0x0000FF,
  clLime = 0x00FF00,
  clYellow = 0x00FFFF,
  clBlue = 0xFF0000,
  clFuchsia = 0xFF00FF,
  clAqua = 0xFFFF00,
  clWhite = 0xFFFFFF,
  clScrollBar = static_cast<std::int32_t>(0x80000000u),
  clBackground = static_cast<std::int32_t>(0x80000001u),
  clActiveCaption = static_cast<std::int32_t>(0x80000002u),
  clInactiveCaption = static_cast<std::int32_t>(0x80000003u),
  clMenu = static_cast<std::int32_t>(0x80000004u),
  clWindow = static_cast<std::int32_t>(0x80000005u),
  clWindowFrame = static_cast<std::int32_t>(0x80000006u),
  clMenuText = static_cast<std::int32_t>(0x80000007u),
  clWindowText = static_cast<std::int32_t>(0x80000008u),
  clCaptionText = static_cast<std::int32_t>(0x80000009u),
  clActiveBorder = static_cast<std::int32_t>(0x8000000Au),
  clInactiveBorder = static_cast<std::int32_t>(0x8000000Bu),
  clAppWorkSpace = static_cast<std::int32_t>(0x8000000Cu),
  clHighlight = static_cast<std::int32_t>(0x8000000Du),
  clHighlightText = static_cast<std::int32_t>(0x8000000Eu),
  clBtnFace = static_cast<std::int32_t>(0x8000000Fu),
  clBtnShadow = static_cast<std::int32_t>(0x80000010u),
  clGrayText = static_cast<std::int32_t>(0x80000011u),
  clBtnText = static_cast<std::int32_t>(0x80000012u),
  clInactiveCaptionText = static_cast<std::int32_t>(0x80000013u),
  clBtnHighlight = static_cast<std::int32_t>(0x80000014u),
  cl3DDkShadow = static_cast<std::int32_t>(0x80000015u),
  cl3DLight = static_cast<std::int32_t>(0x80000016u),
  clInfoText = static_cast<std::int32_t>(0x80000017u),
  clInfoBk = static_cast<std::int32_t>(0x80000018u),
  clNone = 0x1FFFFFFF,
  clDefault = 0x20000000,
};

constexpr TColor MakeColor(std::uint8_t red, std::uint8_t green, std::uint8_t blue) noexcept {
  return static_cast<TColor>(red | (green << 8) | (blue << 16));
}

// 0x00BBGGRR with system colours resolved (GetSysColor on Windows, the
// classic scheme elsewhere); clNone and clDefault give black.
std::uint32_t ColorToRGB(TColor color) noexcept;

// A pixel: 0xAARRGGBB as a 32-bit word, so B, G, R, A in memory on both
// targets: the layout of a 32-bit Windows DIB.
using TPixel = std::uint32_t;
constexpr TPixel MakePixel(std::uint8_t red, std::uint8_t green, std::uint8_t blue, std::uint8_t alpha = 255) noexcept {
  return (TPixel{alpha} << 24) | (TPixel{red} << 16) | (TPixel{green} << 8) | TPixel{blue};
}
constexpr std::uint8_t PixelRed(TPixel p) noexcept { return static_cast<std::uint8_t>(p >> 16); }
constexpr std::uint8_t PixelGreen(TPixel p) noexcept { return static_cast<std::uint8_t>(p >> 8); }
constexpr std::uint8_t PixelBlue(TPixel p) noexcept { return static_cast<std::uint8_t>(p); }
constexpr std::uint8_t PixelAlpha(TPixel p) noexcept { return static_cast<std::uint8_t>(p >> 24); }
// An opaque pixel of a colour (system colours resolved).
TPixel ColorToPixel(TColor color) noexcept;

// Blends Source over Destination with coverage Alpha (0..255): each channel
// becomes d + (s - d) * a / 255, rounded to nearest; the result is opaque.
TPixel BlendPixel(TPixel destination, TPixel source, std::uint8_t alpha) noexcept;

struct TPoint {
  int X = 0, Y = 0;
  friend bool operator==(const TPoint&, const TPoint&) = default;
};

struct TSize {
  int Width = 0, Height = 0;
  friend bool operator==(const TSize&, const TSize&) = default;
};

struct TRect {
  int Left = 0, Top = 0, Right = 0, Bottom = 0;
  int Width() const noexcept { return Right - Left; }
  int Height() const noexcept { return Bottom - Top; }
  bool Empty() const noexcept { return Right <= Left || Bottom <= Top; }
  bool Contains(int x, int y) const noexcept { return x >= Left && x < Right && y >= Top && y < Bottom; }
  TRect Offset(int dx, int dy) const noexcept { return {Left + dx, Top + dy, Right + dx, Bottom + dy}; }
  TRect Intersect(const TRect& other) const noexcept;
  friend bool operator==(const TRect&, const TRect&) = default;
};
inline TRect Bounds(int left, int top, int width, int height) noexcept {
  return {left, top, left + width, top + height};
}

// Rows top to bottom, Width pixels each, no padding.
class TPixelBuffer {
 public:
  TPixelBuffer() = default;
  TPixelBuffer(int width, int height, TPixel fill = 0) { SetSize(width, height, fill); }
  // Negative sizes count as 0; the content is replaced by Fill.
  void SetSize(int width, int height, TPixel fill = 0);
  int Width() const noexcept { return FWidth; }
  int Height() const noexcept { return FHeight; }
  TPixel* Row(int y) noexcept { return FPixels.data() + static_cast<std::size_t>(y) * FWidth; }
  const TPixel* Row(int y) const noexcept { return FPixels.data() + static_cast<std::size_t>(y) * FWidth; }
  // Outside the buffer: 0 / nothing.
  TPixel Pixel(int x, int y) const noexcept;
  void SetPixel(int x, int y, TPixel pixel) noexcept;
  void Fill(TPixel pixel) noexcept;
  TPixel* Data() noexcept { return FPixels.data(); }
  const TPixel* Data() const noexcept { return FPixels.data(); }

 private:
  int FWidth = 0, FHeight = 0;
  std::vector<TPixel> FPixels;
};

// Writes the buffer as a picture file a person can open: PNG (libpng) on
// Linux, a 32-bit BMP on Windows. Raises EFOpenError "Cannot create file
// \"%s\"" or EWriteError when it cannot.
void SavePicture(const TPixelBuffer& picture, const std::string& fileName);

enum TFontStyle : std::uint8_t { fsBold, fsItalic, fsUnderline, fsStrikeOut };
using TFontStyles = TSet<TFontStyle, 4>;
template <>
struct TEnumNames<TFontStyle> {
  static constexpr TEnumEntry<TFontStyle> Entries[] = {
      VORNEL_ENUM_ENTRY(TFontStyle, fsBold), VORNEL_ENUM_ENTRY(TFontStyle, fsItalic),
      VORNEL_ENUM_ENTRY(TFontStyle, fsUnderline), VORNEL_ENUM_ENTRY(TFontStyle, fsStrikeOut)};
};

// The screen's logical resolution: a font's Size in points is -Height * 72 / 96.
constexpr int ScreenPixelsPerInch = 96;

class TFont : public TPersistent {
 public:
  TFont() = default;
  // The face name (Windows names: "MS Sans Serif", "Arial", ...).
  const std::string& Name() const noexcept { return FName; }
  void SetName(const std::string& name);
  // Negative: the character height in pixels (without internal leading);
  // positive: the cell height.
  int Height() const noexcept { return FHeight; }
  void SetHeight(int height);
  int Size() const noexcept;  // points
  void SetSize(int points);
  TColor Color() const noexcept { return FColor; }
  void SetColor(TColor color);
  TFontStyles Style() const noexcept { return FStyle; }
  void SetStyle(TFontStyles style);
  std::uint8_t Charset() const noexcept { return FCharset; }
  void SetCharset(std::uint8_t charset);

  // Fired after every change of a value.
  TNotifyEvent OnChange;

  void Assign(const TPersistent& source) override;
  bool SameAs(const TFont& other) const noexcept;

  const TClassInfo& ClassInfo() const override;
  static const TClassInfo& StaticClassInfo();

 private:
  void Changed();
  std::string FName = "MS Sans Serif";
  int FHeight = -11;
  TColor FColor = clWindowText;
  TFontStyles FStyle;
  std::uint8_t FCharset = 1;  // the default character set
};

// Coverage of a rendered text, 0..255 per pixel, over its cell: Width is the
// advance of the whole text, Height the font's cell height (ascent +
// descent), the baseline at Ascent. Underline and strike-out are included.
struct TTextMask {
  int Width = 0, Height = 0, Ascent = 0;
  std::vector<std::uint8_t> Coverage;
  std::uint8_t At(int x, int y) const noexcept {
    return x < 0 || y < 0 || x >= Width || y >= Height ? 0 : Coverage[static_cast<std::size_t>(y) * Width + x];
  }
};
// [main-thread] Rasterises / measures Text (single line, 8-bit characters)
// in Font. Raises EOutOfResources when no font can be loaded.
TTextMask RenderText(const TFont& font, std::string_view text);
TSize MeasureText(const TFont& font, std::string_view text);

enum TBrushStyle : std::uint8_t { bsSolid, bsClear };

class TBrush : public TPersistent {
 public:
  TColor Color = clWhite;
  TBrushStyle Style = bsSolid;
};

// How Draw puts a picture down.
struct TDrawOptions {
  std::uint8_t Opacity = 255;     // scales every source pixel's coverage
  bool UseAlpha = false;          // the source's alpha channel is coverage too
  bool Masked = false;            // source pixels equal to TransparentColor are skipped
  TPixel TransparentColor = 0;    // compared without the alpha byte
};

// Paints into a pixel buffer through an origin and a clip rectangle, so a
// control paints in its own coordinates wherever it lies in the buffer.
class TCanvas : public TPersistent {
 public:
  TCanvas();
  // Binds the canvas: its (0, 0) lies at Origin in Target, and nothing is
  // painted outside Clip (in Target's coordinates, cut to the buffer).
  void Bind(TPixelBuffer* target, TPoint origin, TRect clip) noexcept;
  void Bind(TPixelBuffer* target) noexcept;  // the whole buffer, origin 0
  void Unbind() noexcept { FTarget = nullptr; }
  bool Bound() const noexcept { return FTarget != nullptr; }
  TPixelBuffer* Target() const noexcept { return FTarget; }
  TPoint Origin() const noexcept { return FOrigin; }
  // The clip rectangle in canvas coordinates.
  TRect ClipRect() const noexcept { return FClip.Offset(-FOrigin.X, -FOrigin.Y); }

  TFont& Font() noexcept { return FFont; }
  const TFont& Font() const noexcept { return FFont; }
  TBrush& Brush() noexcept { return FBrush; }

  // The brush colour over Rect (nothing with bsClear).
  void FillRect(const TRect& rect);
  void FillRect(const TRect& rect, TColor color, std::uint8_t opacity = 255);
  // A one-pixel frame inside Rect.
  void FrameRect(const TRect& rect, TColor color, std::uint8_t opacity = 255);
  // Two-colour frame: TopLeft on the top and left edges, BottomRight on the others.
  void Frame3D(const TRect& rect, TColor topLeft, TColor bottomRight, int width = 1);
  // The part Source of Picture (all of it by default) with its top-left at X, Y.
  void Draw(int x, int y, const TPixelBuffer& picture, const TDrawOptions& options = {});
  void Draw(int x, int y, const TPixelBuffer& picture, const TRect& source, const TDrawOptions& options);
  // Text in Font and its colour, the top of its cell at Y.
  void TextOut(int x, int y, std::string_view text, std::uint8_t opacity = 255);
#if defined(_WIN32)
  // For code that includes windows.h after this header, whose TextOut macro
  // turns the call into this name.
  void TextOutA(int x, int y, std::string_view text, std::uint8_t opacity = 255) { TextOut(x, y, text, opacity); }
#endif
  // Text placed by TextOut's rule, limited to Clip (canvas coordinates).
  void TextRect(const TRect& clip, int x, int y, std::string_view text, std::uint8_t opacity = 255);
  TSize TextExtent(std::string_view text) const;
  int TextWidth(std::string_view text) const { return TextExtent(text).Width; }
  int TextHeight(std::string_view text) const { return TextExtent(text).Height; }
  TPixel Pixel(int x, int y) const noexcept;
  void SetPixel(int x, int y, TPixel pixel) noexcept;

 private:
  void BlendSpan(int x, int y, const TPixel* source, const std::uint8_t* coverage, int count, TPixel solid,
                 const TDrawOptions& options, const TRect& clip);
  TPixelBuffer* FTarget = nullptr;
  TPoint FOrigin;
  TRect FClip;
  TFont FFont;
  TBrush FBrush;
};

// Settings: a colour is an integer or a colour name ("clBtnFace").
template <>
struct TSettingsTraits<TColor> {
  static TColor Read(const TSettingsValue& value, TSettingsReader& reader);
};
// The name of a colour constant, empty for other values.
std::string_view ColorName(TColor color) noexcept;

}  // namespace vornel
