// The compositor both faces share: pixel buffers, blending, the canvas, fonts.
#include "platform/Graphics.h"

#include <algorithm>

namespace vornel {

// ---------------------------------------------------------------- colours

TPixel ColorToPixel(TColor color) noexcept {
  // ColorToRGB keeps red in the lowest byte while a pixel keeps it in bits 16 to 23, so the bytes
  // change places here: clRed, 0x0000FF, becomes 0xFFFF0000.
  const std::uint32_t rgb = ColorToRGB(color);
  return MakePixel(static_cast<std::uint8_t>(rgb), static_cast<std::uint8_t>(rgb >> 8),
                   static_cast<std::uint8_t>(rgb >> 16));
}

namespace {
// Moves one channel from d towards s by the weight a, which must be 0..255; the result then lies
// between d and s, so the cast back to a byte loses nothing.
inline std::uint8_t Mix(std::uint8_t d, std::uint8_t s, unsigned a) noexcept {
  // d + (s - d) * a / 255, rounded to nearest, in integers.
  const int diff = (int(s) - int(d)) * int(a);
  // Integer division truncates towards zero, so a negative difference is rounded on its magnitude
  // and negated. With d = 200, s = 100, a = 128: diff = -12800, 12927 / 255 = 50, result 150.
  const int q = diff >= 0 ? (diff + 127) / 255 : -((-diff + 127) / 255);
  return static_cast<std::uint8_t>(int(d) + q);
}
}  // namespace

TPixel BlendPixel(TPixel destination, TPixel source, std::uint8_t alpha) noexcept {
  // The two end weights skip the arithmetic but still force the alpha byte to 255, so the result
  // is opaque even at weight 0. Callers that must leave a pixel untouched have to skip the call.
  if (alpha == 0) return destination | 0xFF000000u;
  if (alpha == 255) return source | 0xFF000000u;
  return MakePixel(Mix(PixelRed(destination), PixelRed(source), alpha),
                   Mix(PixelGreen(destination), PixelGreen(source), alpha),
                   Mix(PixelBlue(destination), PixelBlue(source), alpha));
}

namespace {
struct TColorName {
  const char* Name;
  TColor Value;
};
// Takes name and value from the same token, so an entry's text cannot drift from its constant.
#define VORNEL_COLOR(c) {#c, c}
// Serves both directions: ColorName searches it by value and the settings reader by name. A new
// colour constant needs an entry here to be known to either.
constexpr TColorName kColorNames[] = {
    VORNEL_COLOR(clBlack),         VORNEL_COLOR(clMaroon),         VORNEL_COLOR(clGreen),
    VORNEL_COLOR(clOlive),         VORNEL_COLOR(clNavy),           VORNEL_COLOR(clPurple),
    VORNEL_COLOR(clTeal),          VORNEL_COLOR(clGray),           VORNEL_COLOR(clSilver),
    VORNEL_COLOR(clRed),           VORNEL_COLOR(clLime),           VORNEL_COLOR(clYellow),
    VORNEL_COLOR(clBlue),          VORNEL_COLOR(clFuchsia),        VORNEL_COLOR(clAqua),
    VORNEL_COLOR(clWhite),         VORNEL_COLOR(clScrollBar),      VORNEL_COLOR(clBackground),
    VORNEL_COLOR(clActiveCaption), VORNEL_COLOR(clInactiveCaption), VORNEL_COLOR(clMenu),
    VORNEL_COLOR(clWindow),        VORNEL_COLOR(clWindowFrame),    VORNEL_COLOR(clMenuText),
    VORNEL_COLOR(clWindowText),    VORNEL_COLOR(clCaptionText),    VORNEL_COLOR(clActiveBorder),
    VORNEL_COLOR(clInactiveBorder), VORNEL_COLOR(clAppWorkSpace),  VORNEL_COLOR(clHighlight),
    VORNEL_COLOR(clHighlightText), VORNEL_COLOR(clBtnFace),        VORNEL_COLOR(clBtnShadow),
    VORNEL_COLOR(clGrayText),      VORNEL_COLOR(clBtnText),        VORNEL_COLOR(clInactiveCaptionText),
    VORNEL_COLOR(clBtnHighlight),  VORNEL_COLOR(cl3DDkShadow),     VORNEL_COLOR(cl3DLight),
    VORNEL_COLOR(clInfoText),      VORNEL_COLOR(clInfoBk),         VORNEL_COLOR(clNone),
    VORNEL_COLOR(clDefault),
};
#undef VORNEL_COLOR
}  // namespace

// Matches the exact value, without resolving system colours. The returned view points at a string
// literal and so stays valid.
std::string_view ColorName(TColor color) noexcept {
  for (const auto& c : kColorNames)
    if (c.Value == color) return c.Name;
  return {};
}

TColor TSettingsTraits<TColor>::Read(const TSettingsValue& value, TSettingsReader&) {
  // The range includes negative numbers because system colours have the top bit set: clBtnFace,
  // 0x8000000F, is -2147483633 as a signed integer.
  if (value.Kind == TSettingsValue::TKind::Integer)
    return static_cast<TColor>(settings_detail::ReadInteger(value, INT32_MIN, INT32_MAX));
  if (value.Kind == TSettingsValue::TKind::Identifier)
    for (const auto& c : kColorNames)
      if (SameText(c.Name, value.Text)) return c.Value;
  // Reached by an unknown name as well as by a value of any other kind. No return follows, so this
  // relies on SettingsError throwing.
  SettingsError<EConvertError>(value.Line, "Invalid property value " + value.Text);
}

// ---------------------------------------------------------------- geometry and buffers

TRect TRect::Intersect(const TRect& other) const noexcept {
  TRect r{std::max(Left, other.Left), std::max(Top, other.Top), std::min(Right, other.Right),
          std::min(Bottom, other.Bottom)};
  // Disjoint rectangles give crossed edges, for example Left 20 and Right 10; returning zeros
  // instead keeps negative widths and heights away from callers.
  if (r.Empty()) return {};
  return r;
}

void TPixelBuffer::SetSize(int width, int height, TPixel fill) {
  FWidth = std::max(width, 0);
  FHeight = std::max(height, 0);
  // A buffer with one zero side becomes 0 x 0, so 5 x 0 does not report a width for rows that do
  // not exist.
  if (FWidth == 0 || FHeight == 0) FWidth = FHeight = 0;
  // The width is widened before multiplying, so the product is not computed in int. Pointers
  // obtained earlier from Row or Data must not be used after this.
  FPixels.assign(static_cast<std::size_t>(FWidth) * FHeight, fill);
}

TPixel TPixelBuffer::Pixel(int x, int y) const noexcept {
  if (x < 0 || y < 0 || x >= FWidth || y >= FHeight) return 0;
  return FPixels[static_cast<std::size_t>(y) * FWidth + x];
}

// Stores the word as given, alpha byte included; nothing is blended.
void TPixelBuffer::SetPixel(int x, int y, TPixel pixel) noexcept {
  if (x < 0 || y < 0 || x >= FWidth || y >= FHeight) return;
  FPixels[static_cast<std::size_t>(y) * FWidth + x] = pixel;
}

void TPixelBuffer::Fill(TPixel pixel) noexcept { std::fill(FPixels.begin(), FPixels.end(), pixel); }

// ---------------------------------------------------------------- fonts

const TClassInfo& TFont::StaticClassInfo() {
  // Built once, on the first call, and shared by all fonts.
  static const TClassInfo info = [] {
    TClassInfo i("TFont", &TPersistent::StaticClassInfo());
    // Character sets by their Windows names, or a number.
    i.AddProperty("Charset", [](TPersistent& object, const TSettingsValue& value, TSettingsReader& reader) {
      static const struct {
        const char* Name;
        std::uint8_t Value;
      } names[] = {{"ANSI_CHARSET", 0},       {"DEFAULT_CHARSET", 1},  {"SYMBOL_CHARSET", 2},
                   {"SHIFTJIS_CHARSET", 128}, {"GREEK_CHARSET", 161},  {"TURKISH_CHARSET", 162},
                   {"RUSSIAN_CHARSET", 204},  {"EASTEUROPE_CHARSET", 238}, {"OEM_CHARSET", 255}};
      auto& font = static_cast<TFont&>(object);
      if (value.Kind == TSettingsValue::TKind::Identifier) {
        // The comparison is exact, including case. Returning the void call leaves the handler once
        // a name has matched.
        for (const auto& n : names)
          if (value.Text == n.Name) return font.SetCharset(n.Value);
        SettingsError<EConvertError>(value.Line, "Invalid property value " + value.Text);
      }
      font.SetCharset(TSettingsTraits<std::uint8_t>::Read(value, reader));
    });
    // Values go through the setters, so each real change fires OnChange. Size and Height both end
    // in FHeight, so whichever is applied last decides.
    i.Property("Color", &TFont::SetColor)
        .Property("Height", &TFont::SetHeight)
        .Property("Name", &TFont::SetName)
        .Property("Size", &TFont::SetSize)
        .Property("Style", &TFont::SetStyle);
    return i;
  }();
  return info;
}
const TClassInfo& TFont::ClassInfo() const { return StaticClassInfo(); }

// Setters call this after storing the value, so the handler sees the new state. They return early
// on an equal value, so a handler writing the same value back does not recurse.
void TFont::Changed() {
  if (OnChange.Assigned()) OnChange(this);
}

void TFont::SetName(const std::string& name) {
  // An empty name is ignored and the current face kept.
  if (name.empty() || name == FName) return;
  FName = name;
  Changed();
}
void TFont::SetHeight(int height) {
  if (height == FHeight) return;
  FHeight = height;
  Changed();
}
int TFont::Size() const noexcept {
  // -Height * 72 / 96, rounded as integer division rounds half away.
  const int n = -FHeight * 72;
  // Half the divisor is added to the magnitude before dividing. Height -11 gives n = 792 and 840 /
  // 96 = 8 points; a positive cell height gives a negative size.
  return n >= 0 ? (n + ScreenPixelsPerInch / 2) / ScreenPixelsPerInch : -((-n + ScreenPixelsPerInch / 2) / ScreenPixelsPerInch);
}
void TFont::SetSize(int points) {
  const int n = points * ScreenPixelsPerInch;
  // The inverse of Size, stored as a negative character height: 8 points give n = 768, 804 / 72 =
  // 11, so height -11, which Size reads back as 8.
  SetHeight(-(n >= 0 ? (n + 36) / 72 : -((-n + 36) / 72)));
}
void TFont::SetColor(TColor color) {
  if (color == FColor) return;
  FColor = color;
  Changed();
}
void TFont::SetStyle(TFontStyles style) {
  if (style == FStyle) return;
  FStyle = style;
  Changed();
}
void TFont::SetCharset(std::uint8_t charset) {
  if (charset == FCharset) return;
  FCharset = charset;
  Changed();
}

void TFont::Assign(const TPersistent& source) {
  const auto* other = dynamic_cast<const TFont*>(&source);
  if (!other) return TPersistent::Assign(source);
  // Covers self-assignment too. The fields below are copied directly rather than through the
  // setters, so OnChange fires once, with the font complete; the source's handler is not copied.
  if (SameAs(*other)) return;
  FName = other->FName;
  FHeight = other->FHeight;
  FColor = other->FColor;
  FStyle = other->FStyle;
  FCharset = other->FCharset;
  Changed();
}

bool TFont::SameAs(const TFont& other) const noexcept {
  return FName == other.FName && FHeight == other.FHeight && FColor == other.FColor && FStyle == other.FStyle &&
         FCharset == other.FCharset;
}

// ---------------------------------------------------------------- canvas

TCanvas::TCanvas() = default;

void TCanvas::Bind(TPixelBuffer* target, TPoint origin, TRect clip) noexcept {
  FTarget = target;
  FOrigin = origin;
  // Cutting the clip to the buffer is what lets the painting code write through Row without bounds
  // checks. It is computed only here, so bind again after resizing the target.
  FClip = target ? clip.Intersect(TRect{0, 0, target->Width(), target->Height()}) : TRect{};
}

void TCanvas::Bind(TPixelBuffer* target) noexcept {
  Bind(target, {}, target ? TRect{0, 0, target->Width(), target->Height()} : TRect{});
}

// One row of pixels (Source, or Solid when Source is nil), each with its
// coverage (all 255 when Coverage is nil), at canvas X, Y.
void TCanvas::BlendSpan(int x, int y, const TPixel* source, const std::uint8_t* coverage, int count, TPixel solid,
                        const TDrawOptions& options, const TRect& clip) {
  // Only the position is shifted by the origin; clip is already in buffer coordinates and must lie
  // inside the buffer, since the row is written unchecked.
  const int by = y + FOrigin.Y;
  if (by < clip.Top || by >= clip.Bottom) return;
  TPixel* row = FTarget->Row(by);
  for (int i = 0; i < count; ++i) {
    const int bx = x + i + FOrigin.X;
    if (bx < clip.Left) continue;
    if (bx >= clip.Right) break;
    const TPixel s = source ? source[i] : solid;
    if (options.Masked && (s & 0x00FFFFFFu) == (options.TransparentColor & 0x00FFFFFFu)) continue;
    unsigned a = options.Opacity;
    // The weights multiply, each step rounded. Opacity 128 with coverage 128 gives 16511 / 255 =
    // 64; a source alpha of 128 then lowers it to 8319 / 255 = 32.
    if (coverage) a = (a * coverage[i] + 127) / 255;
    if (options.UseAlpha) a = (a * PixelAlpha(s) + 127) / 255;
    // Skipping keeps the destination's alpha byte, which BlendPixel would set to 255.
    if (a == 0) continue;
    row[bx] = BlendPixel(row[bx], s, static_cast<std::uint8_t>(a));
  }
}

void TCanvas::FillRect(const TRect& rect) {
  if (FBrush.Style == bsClear) return;
  FillRect(rect, FBrush.Color);
}

void TCanvas::FillRect(const TRect& rect, TColor color, std::uint8_t opacity) {
  // clNone has to be caught before the conversion, which would turn it into black.
  if (!FTarget || color == clNone) return;
  const TRect area = rect.Offset(FOrigin.X, FOrigin.Y).Intersect(FClip);
  if (area.Empty() || opacity == 0) return;
  const TPixel pixel = ColorToPixel(color);
  for (int y = area.Top; y < area.Bottom; ++y) {
    TPixel* row = FTarget->Row(y);
    for (int x = area.Left; x < area.Right; ++x) row[x] = BlendPixel(row[x], pixel, opacity);
  }
}

void TCanvas::FrameRect(const TRect& rect, TColor color, std::uint8_t opacity) {
  if (rect.Empty()) return;
  FillRect({rect.Left, rect.Top, rect.Right, rect.Top + 1}, color, opacity);
  FillRect({rect.Left, rect.Bottom - 1, rect.Right, rect.Bottom}, color, opacity);
  // The sides leave out the first and last rows, already painted above, so a translucent frame
  // does not blend its corners twice. For a 10 x 10 rectangle they cover rows 1 to 8.
  FillRect({rect.Left, rect.Top + 1, rect.Left + 1, rect.Bottom - 1}, color, opacity);
  FillRect({rect.Right - 1, rect.Top + 1, rect.Right, rect.Bottom - 1}, color, opacity);
}

void TCanvas::Frame3D(const TRect& rect, TColor topLeft, TColor bottomRight, int width) {
  TRect r = rect;
  // Each pass paints one ring and shrinks the rectangle by a pixel on every side; a width too
  // large for the rectangle ends when nothing is left.
  for (int i = 0; i < width && !r.Empty(); ++i) {
    // Stops short of the last column, as the left edge stops short of the last row, so the
    // top-right and bottom-left corners take the bottomRight colour.
    FillRect({r.Left, r.Top, r.Right - 1, r.Top + 1}, topLeft);
    FillRect({r.Left, r.Top + 1, r.Left + 1, r.Bottom - 1}, topLeft);
    FillRect({r.Right - 1, r.Top, r.Right, r.Bottom}, bottomRight);
    FillRect({r.Left, r.Bottom - 1, r.Right - 1, r.Bottom}, bottomRight);
    r = {r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1};
  }
}

void TCanvas::Draw(int x, int y, const TPixelBuffer& picture, const TDrawOptions& options) {
  Draw(x, y, picture, TRect{0, 0, picture.Width(), picture.Height()}, options);
}

void TCanvas::Draw(int x, int y, const TPixelBuffer& picture, const TRect& source, const TDrawOptions& options) {
  if (!FTarget || options.Opacity == 0) return;
  const TRect src = source.Intersect(TRect{0, 0, picture.Width(), picture.Height()});
  // What was cut off the source shifts the target position equally, so the remaining pixels stay
  // in place: with source.Left = -3 the first real column lands at x + 3.
  for (int row = src.Top; row < src.Bottom; ++row)
    BlendSpan(x + (src.Left - source.Left), y + (row - source.Top), picture.Row(row) + src.Left, nullptr, src.Width(),
              0, options, FClip);
}

void TCanvas::TextOut(int x, int y, std::string_view text, std::uint8_t opacity) {
  // ClipRect is in canvas coordinates, and TextRect adds the origin back, so the limit is the
  // bound clip itself.
  TextRect(ClipRect(), x, y, text, opacity);
}

void TCanvas::TextRect(const TRect& clip, int x, int y, std::string_view text, std::uint8_t opacity) {
  // Checked before rasterising, so an unbound canvas or empty text never needs a font.
  if (!FTarget || text.empty() || opacity == 0) return;
  const TTextMask mask = RenderText(FFont, text);
  const TRect limit = clip.Offset(FOrigin.X, FOrigin.Y).Intersect(FClip);
  TDrawOptions options;
  options.Opacity = opacity;
  const TPixel colour = ColorToPixel(FFont.Color());
  // The mask holds only coverage, packed Width bytes to a row, so the font's colour is passed as
  // the solid pixel.
  for (int row = 0; row < mask.Height; ++row)
    BlendSpan(x, y + row, nullptr, mask.Coverage.data() + static_cast<std::size_t>(row) * mask.Width, mask.Width,
              colour, options, limit);
}

TSize TCanvas::TextExtent(std::string_view text) const { return MeasureText(FFont, text); }

TPixel TCanvas::Pixel(int x, int y) const noexcept {
  // Limited by the buffer, not by the clip, so pixels outside the paintable area can be read. An
  // unbound canvas gives 0.
  return FTarget ? FTarget->Pixel(x + FOrigin.X, y + FOrigin.Y) : 0;
}

void TCanvas::SetPixel(int x, int y, TPixel pixel) noexcept {
  if (!FTarget) return;
  const int bx = x + FOrigin.X, by = y + FOrigin.Y;
  // Unlike the read above, writing respects the clip; the pixel replaces the old one unblended.
  if (FClip.Contains(bx, by)) FTarget->SetPixel(bx, by, pixel);
}

}  // namespace vornel
