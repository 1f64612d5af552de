// The Linux face of the graphics: the classic system colours, text through
// FreeType from Debian's fonts, pictures through libpng.
#include <ft2build.h>
#include FT_FREETYPE_H
#include <png.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>

#include "platform/Graphics.h"

namespace vornel {

// Turns colour values into plain 24-bit colours, draws text into a coverage mask and writes pixel
// buffers as PNG. MeasureText and RenderText share Render, which picks a font file, takes its face
// from one process-wide cache, sizes it and lays the text out; only RenderText goes on to draw.
// The cached faces are shared state, so Render holds the cache's lock for its whole run.
// SavePicture uses none of this.
std::uint32_t ColorToRGB(TColor color) noexcept {
  // The classic desktop scheme, as 0x00BBGGRR, by system colour index.
  static constexpr std::uint32_t kSystem[] = {
      0xC8D0D4, 0xA56E3A, 0x6A240A, 0x808080, 0xC8D0D4, 0xFFFFFF, 0x000000, 0x000000, 0x000000,
      0xFFFFFF, 0xC8D0D4, 0xC8D0D4, 0x808080, 0x6A240A, 0xFFFFFF, 0xC8D0D4, 0x808080, 0x808080,
      0x000000, 0xC8D0D4, 0xFFFFFF, 0x404040, 0xC8D0D4, 0x000000, 0xE1FFFF};
  const auto c = static_cast<std::uint32_t>(color);
  if ((c & 0xFF000000u) == 0x80000000u) {
    // The low byte picks the entry: 0x8000000F gives index 15, 0xC8D0D4. An index past the table's
    // 25 entries gives black.
    const std::uint32_t index = c & 0xFFu;
    return index < std::size(kSystem) ? kSystem[index] : 0;
  }
  if (color == clNone || color == clDefault) return 0;
  return c & 0x00FFFFFFu;
}

// ---------------------------------------------------------------- text

namespace {

bool FileExists(const std::string& path) {
  struct stat st{};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The Debian font file for a Windows face name and style: DejaVu Sans for the
// sans-serif faces, Comic Neue (fonts-comic-neue) for "Comic Sans MS" when it
// is installed, else DejaVu Sans Bold.
std::string FontFile(const TFont& font) {
  const bool bold = font.Style().Contains(fsBold);
  const bool italic = font.Style().Contains(fsItalic);
  static const char* const kDejaVu = "/usr/share/fonts/truetype/dejavu/";
  if (SameText(font.Name(), "Comic Sans MS")) {
    const char* style = bold ? (italic ? "BoldItalic" : "Bold") : (italic ? "Italic" : "Regular");
    // The first file found wins, so the opentype folder goes before truetype and .otf before .ttf.
    for (const char* dir : {"/usr/share/fonts/opentype/comic-neue/", "/usr/share/fonts/truetype/comic-neue/"}) {
      for (const char* ext : {".otf", ".ttf"}) {
        const std::string path = std::string(dir) + "ComicNeue-" + style + ext;
        if (FileExists(path)) return path;
      }
    }
    return std::string(kDejaVu) + "DejaVuSans-Bold.ttf";
  }
  const char* file = bold ? (italic ? "DejaVuSans-BoldOblique.ttf" : "DejaVuSans-Bold.ttf")
                          : (italic ? "DejaVuSans-Oblique.ttf" : "DejaVuSans.ttf");
  std::string path = std::string(kDejaVu) + file;
  if (!FileExists(path)) path = std::string(kDejaVu) + "DejaVuSans.ttf";
  return path;
}

// Loaded faces, kept until the process ends.
class TFaceCache {
 public:
  ~TFaceCache() {
    // Faces go before the library, since FT_Done_FreeType destroys any that are left and their
    // handles would then be dead.
    for (auto& [path, face] : FFaces) FT_Done_Face(face);
    if (FLibrary) FT_Done_FreeType(FLibrary);
  }
  std::mutex Lock;
  // The caller must hold Lock. The library starts on the first call, and a face that fails to load
  // is not stored, so a later call tries the file again.
  FT_Face Face(const std::string& path) {
    if (!FLibrary && FT_Init_FreeType(&FLibrary) != 0) throw EOutOfResources("Cannot start the font engine");
    const auto it = FFaces.find(path);
    if (it != FFaces.end()) return it->second;
    FT_Face face = nullptr;
    if (FT_New_Face(FLibrary, path.c_str(), 0, &face) != 0)
      throw EOutOfResources(Format("Cannot load the font \"%s\"", path.c_str()));
    FFaces.emplace(path, face);
    return face;
  }

 private:
  FT_Library FLibrary = nullptr;
  std::map<std::string, FT_Face> FFaces;
};

TFaceCache& Faces() {
  static TFaceCache cache;
  return cache;
}

// Sizes the face for the font: a negative height is the em height in pixels,
// a positive one the cell (ascent + descent).
void SizeFace(FT_Face face, int height) {
  int em = height < 0 ? -height : height;
  // With 2048 units per em and an ascent plus descent of 2384, a height of 13 gives (26624 + 1192)
  // / 2384 = 11 pixels; adding half the divisor rounds to nearest. Height -13 gives 13, and 0
  // falls to 11.
  if (height > 0 && face->ascender - face->descender > 0)
    em = std::max(1, static_cast<int>((static_cast<long long>(height) * face->units_per_EM +
                                        (face->ascender - face->descender) / 2) /
                                       (face->ascender - face->descender)));
  if (em == 0) em = 11;
  FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(em));
}

TTextMask Render(const TFont& font, std::string_view text, bool draw) {
  TFaceCache& cache = Faces();
  std::lock_guard<std::mutex> guard(cache.Lock);
  FT_Face face = cache.Face(FontFile(font));
  // Fonts of different heights can share one cached face, so the size is set on every call, under
  // the lock.
  SizeFace(face, font.Height());
  TTextMask mask;
  // FreeType metrics are in 1/64 pixel, and adding 63 rounds up: 700 becomes 763 >> 6 = 11. The
  // descender is negative below the baseline, hence the sign change.
  mask.Ascent = static_cast<int>((face->size->metrics.ascender + 63) >> 6);
  const int descent = static_cast<int>((-face->size->metrics.descender + 63) >> 6);
  mask.Height = mask.Ascent + descent;

  // First pass: the advance and the ink's right edge.
  struct TGlyph {
    int X;
  };
  std::vector<TGlyph> glyphs;
  glyphs.reserve(text.size());
  int pen = 0, right = 0;
  for (const char ch : text) {
    const auto code = static_cast<unsigned char>(ch);  // 8-bit text as Latin-1
    // The position is stored before the load can fail, so glyphs[i] matches text[i] in the second
    // pass. A character that fails takes no width.
    glyphs.push_back({pen});
    if (FT_Load_Char(face, code, FT_LOAD_DEFAULT) != 0) continue;
    const FT_GlyphSlot g = face->glyph;
    right = std::max(right, pen + static_cast<int>((g->metrics.horiBearingX + g->metrics.width + 63) >> 6));
    pen += static_cast<int>((g->advance.x + 32) >> 6);
  }
  // The last glyph's ink may reach past its advance, and a trailing space has advance without ink,
  // so the larger counts.
  mask.Width = std::max(pen, right);
  if (!draw || mask.Width == 0 || mask.Height == 0) return mask;

  mask.Coverage.assign(static_cast<std::size_t>(mask.Width) * mask.Height, 0);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto code = static_cast<unsigned char>(text[i]);
    if (FT_Load_Char(face, code, FT_LOAD_RENDER) != 0) continue;
    const FT_GlyphSlot g = face->glyph;
    const FT_Bitmap& bitmap = g->bitmap;
    // bitmap_left counts from the pen and bitmap_top upwards from the baseline: with Ascent 11 and
    // bitmap_top 8 the first row is 3. Pixels outside the mask are skipped.
    const int x0 = glyphs[i].X + g->bitmap_left;
    const int y0 = mask.Ascent - g->bitmap_top;
    for (unsigned row = 0; row < bitmap.rows; ++row) {
      const int y = y0 + static_cast<int>(row);
      if (y < 0 || y >= mask.Height) continue;
      const unsigned char* src = bitmap.buffer + static_cast<long>(row) * bitmap.pitch;
      for (unsigned col = 0; col < bitmap.width; ++col) {
        const int x = x0 + static_cast<int>(col);
        if (x < 0 || x >= mask.Width) continue;
        std::uint8_t value;
        // Mono bitmaps pack eight pixels to a byte, leftmost in the high bit: column 10 is bit
        // 0x20 of byte 1.
        if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO)
          value = (src[col >> 3] & (0x80 >> (col & 7))) ? 255 : 0;
        else
          value = src[col];
        std::uint8_t& cell = mask.Coverage[static_cast<std::size_t>(y) * mask.Width + x];
        // Neighbouring glyphs can overlap; keeping the larger value stops one from erasing the
        // other's ink.
        cell = std::max(cell, value);
      }
    }
  }
  // About a fourteenth of the em, rounded, at least one pixel: 11 gives 1, 28 gives 2. The lines
  // run to pen, which never exceeds mask.Width.
  const int thickness = std::max(1, static_cast<int>((face->size->metrics.y_ppem + 7) / 14));
  auto line = [&](int top) {
    for (int y = top; y < top + thickness && y < mask.Height; ++y)
      if (y >= 0) std::memset(&mask.Coverage[static_cast<std::size_t>(y) * mask.Width], 255, static_cast<std::size_t>(pen));
  };
  if (font.Style().Contains(fsUnderline)) line(mask.Ascent + 1);
  if (font.Style().Contains(fsStrikeOut)) line(mask.Ascent - mask.Ascent / 3);
  return mask;
}

}  // namespace

TTextMask RenderText(const TFont& font, std::string_view text) { return Render(font, text, true); }

TSize MeasureText(const TFont& font, std::string_view text) {
  const TTextMask mask = Render(font, text, false);
  return {mask.Width, mask.Height};
}

// ---------------------------------------------------------------- pictures

void SavePicture(const TPixelBuffer& picture, const std::string& fileName) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(picture.Width());
  image.height = static_cast<png_uint_32>(picture.Height());
  image.format = PNG_FORMAT_BGRA;  // the buffer's byte order
  if (picture.Width() == 0 || picture.Height() == 0) throw EWriteError("Cannot write an empty picture");
  // A row stride of 0 tells libpng that the rows are packed without gaps, top row first.
  if (!png_image_write_to_file(&image, fileName.c_str(), 0, picture.Data(), 0, nullptr)) {
    const std::string message = image.message;
    png_image_free(&image);
    throw EFOpenError(Format("Cannot create file \"%s\" (%s)", fileName.c_str(), message.c_str()));
  }
}

}  // namespace vornel
