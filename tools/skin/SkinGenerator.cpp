// Draws the editor's three skin images (a 300 x 167 background with the
// range bar's track and the logos, two 23 x 31 slider markers) and writes
// them into the editor's settings resource as its image list.
//
//   vornel_skin effect/VornelEditor.settings           rewrites the image list
//   vornel_skin --check effect/VornelEditor.settings   fails when it is stale
//   vornel_skin --pictures <folder>                    the images as pictures
//
// Everything is drawn from geometry and a 5 x 7 pixel font kept here, so the
// images come out the same on every machine; nothing is read from elsewhere.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "platform/DIBControls.h"
#include "platform/Graphics.h"

namespace vornel::skin {
namespace {

struct TRGB {
  double R, G, B;
};

TRGB Mix(const TRGB& a, const TRGB& b, double t) {
  return {a.R + (b.R - a.R) * t, a.G + (b.G - a.G) * t, a.B + (b.B - a.B) * t};
}

std::uint8_t Channel(double v) { return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L)); }

TPixel Opaque(const TRGB& c) { return MakePixel(Channel(c.R), Channel(c.G), Channel(c.B)); }

// Blends colour C over pixel (x, y) with coverage 0..1.
void Blend(TPixelBuffer& picture, int x, int y, const TRGB& c, double coverage) {
  if (x < 0 || y < 0 || x >= picture.Width() || y >= picture.Height() || coverage <= 0) return;
  const TPixel d = picture.Pixel(x, y);
  const TRGB under{double(PixelRed(d)), double(PixelGreen(d)), double(PixelBlue(d))};
  picture.SetPixel(x, y, Opaque(Mix(under, c, std::min(coverage, 1.0))));
}

// Coverage of a shape over each pixel of a box, from 4 x 4 samples.
void FillShape(TPixelBuffer& picture, int left, int top, int right, int bottom,
               const std::function<bool(double, double)>& inside, const std::function<TRGB(int, int)>& colour,
               double opacity = 1.0) {
  for (int y = top; y < bottom; ++y)
    for (int x = left; x < right; ++x) {
      int hits = 0;
      for (int sy = 0; sy < 4; ++sy)
        for (int sx = 0; sx < 4; ++sx) hits += inside(x + (sx + 0.5) / 4, y + (sy + 0.5) / 4);
      Blend(picture, x, y, colour(x, y), opacity * hits / 16.0);
    }
}

bool InRoundRect(double x, double y, double left, double top, double right, double bottom, double radius) {
  if (x < left || x > right || y < top || y > bottom) return false;
  const double cx = std::clamp(x, left + radius, right - radius);
  const double cy = std::clamp(y, top + radius, bottom - radius);
  return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius;
}

// ---------------------------------------------------------------- the pixel font

struct TGlyph {
  char Letter;
  const char* Rows[7];
};

constexpr TGlyph kFont[] = {
    {'V', {"#...#", "#...#", "#...#", "#...#", "#...#", ".#.#.", "..#.."}},
    {'O', {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'R', {"####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"}},
    {'N', {"#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#", "#...#"}},
    {'E', {"#####", "#....", "#....", "####.", "#....", "#....", "#####"}},
    {'L', {"#....", "#....", "#....", "#....", "#....", "#....", "#####"}},
    {'K', {"#...#", "#..#.", "#.#..", "##...", "#.#..", "#..#.", "#...#"}},
    {'S', {".####", "#....", "#....", ".###.", "....#", "....#", "####."}},
    {'T', {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."}},
    {'U', {"#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'0', {".###.", "#...#", "#..##", "#.#.#", "##..#", "#...#", ".###."}},
    {'1', {"..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###."}},
    {'2', {".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####"}},
};

const TGlyph& GlyphOf(char letter) {
  for (const TGlyph& g : kFont)
    if (g.Letter == letter) return g;
  throw Exception(std::string("No glyph for ") + letter);
}

// Width of a text in the font at a scale: 5 pixels a letter, 1 between.
int TextWidth(const std::string& text, int scale) { return (static_cast<int>(text.size()) * 6 - 1) * scale; }

void DrawText(TPixelBuffer& picture, int x, int y, const std::string& text, int scale, const TRGB& colour) {
  for (char letter : text) {
    const TGlyph& g = GlyphOf(letter);
    for (int row = 0; row < 7; ++row)
      for (int col = 0; col < 5; ++col)
        if (g.Rows[row][col] == '#')
          for (int dy = 0; dy < scale; ++dy)
            for (int dx = 0; dx < scale; ++dx) Blend(picture, x + col * scale + dx, y + row * scale + dy, colour, 1);
    x += 6 * scale;
  }
}

// Text pressed into the surface: a light edge below and right, then the ink.
void DrawEngraved(TPixelBuffer& picture, int x, int y, const std::string& text, int scale, const TRGB& ink) {
  DrawText(picture, x + 1, y + 1, text, scale, {246, 250, 250});
  DrawText(picture, x, y, text, scale, ink);
}

// ---------------------------------------------------------------- the images

constexpr TRGB kInk{50, 81, 86};  // the frequency label's colour
constexpr int kWidth = 300, kHeight = 167;

// The bar geometry of the editor: a marker's centre for a position 0..1 lies
// 24 + p x 253 pixels from the left (the two markers sit one pixel either
// side of it).
double MarkerCentre(double position) { return 24.0 + position * 253.0; }
double PositionOf(double hz) { return std::log(hz / 20.0) / std::log(22050.0 / 20.0); }

TPixelBuffer Background() {
  TPixelBuffer picture(kWidth, kHeight);
  // A cool vertical gradient.
  const TRGB top{228, 235, 236}, bottom{178, 196, 200};
  for (int y = 0; y < kHeight; ++y) {
    const TPixel row = Opaque(Mix(top, bottom, y / double(kHeight - 1)));
    for (int x = 0; x < kWidth; ++x) picture.SetPixel(x, y, row);
  }
  const auto solid = [](TRGB c) { return [c](int, int) { return c; }; };

  // The window behind the frequency label.
  FillShape(picture, 46, 6, 244, 36,
            [](double x, double y) { return InRoundRect(x, y, 47, 7, 243, 35, 6); }, solid({96, 124, 129}));
  FillShape(picture, 46, 6, 244, 36, [](double x, double y) { return InRoundRect(x, y, 48, 8, 242, 34, 5); },
            [](int, int y) { return Mix(TRGB{226, 233, 234}, TRGB{246, 249, 249}, (y - 8) / 26.0); });

  // Decade lines behind the band drawing.
  for (double hz : {100.0, 1000.0, 10000.0}) {
    const int x = static_cast<int>(std::lround(MarkerCentre(PositionOf(hz))));
    for (int y = 44; y < 100; y += 2) Blend(picture, x, y, {96, 124, 129}, 0.35);
  }
  // A band-pass response: flat in the middle, falling off at both sides.
  const auto smooth = [](double t) {
    t = std::clamp(t, 0.0, 1.0);
    return t * t * (3 - 2 * t);
  };
  const auto curve = [&](double x) { return 100.0 - 52.0 * smooth((x - 62) / 46) * (1 - smooth((x - 192) / 46)); };
  FillShape(picture, 24, 44, 277, 101, [&](double x, double y) { return y >= curve(x) && y <= 100; },
            [](int, int y) { return Mix(TRGB{92, 160, 168}, TRGB{150, 190, 196}, (y - 48) / 52.0); }, 0.55);
  FillShape(picture, 24, 44, 277, 101, [&](double x, double y) { return std::fabs(y - curve(x)) <= 0.9; },
            solid({52, 110, 118}), 0.9);
  FillShape(picture, 22, 100, 279, 102, [](double, double y) { return y >= 100 && y <= 101; }, solid({96, 124, 129}),
            0.6);

  // Names: the effect on the left, the maker's logo (the click area at 183,
  // 110, 102 x 14) on the right.
  DrawEngraved(picture, 22, 110, "VORNEL", 2, kInk);
  DrawEngraved(picture, 183 + (102 - TextWidth("KESTRUNE", 2)) / 2, 110, "KESTRUNE", 2, {70, 104, 110});

  // The track the markers run on, pressed into the surface.
  FillShape(picture, 20, 136, 281, 146, [](double x, double y) { return InRoundRect(x, y, 21, 137.5, 280, 145, 3.5); },
            solid({246, 250, 250}));
  FillShape(picture, 20, 136, 281, 146, [](double x, double y) { return InRoundRect(x, y, 21, 137, 280, 144, 3.5); },
            [](int, int y) { return Mix(TRGB{44, 64, 68}, TRGB{92, 118, 122}, (y - 137) / 7.0); });

  // Ticks and their frequencies below the track.
  const struct {
    double Hz;
    const char* Text;
  } ticks[] = {{20, "20"}, {100, "100"}, {1000, "1K"}, {10000, "10K"}, {22050, "22K"}};
  for (const auto& t : ticks) {
    const int x = static_cast<int>(std::lround(MarkerCentre(PositionOf(t.Hz))));
    for (int y = 147; y < 151; ++y) Blend(picture, x, y, kInk, 0.8);
    const int w = TextWidth(t.Text, 1);
    const int left = std::clamp(x - w / 2, 3, kWidth - 3 - w);
    DrawText(picture, left, 153, t.Text, 1, {70, 104, 110});
  }

  // A frame: dark outside, light inside.
  for (int x = 0; x < kWidth; ++x) {
    Blend(picture, x, 0, {84, 110, 115}, 1);
    Blend(picture, x, kHeight - 1, {84, 110, 115}, 1);
    Blend(picture, x, 1, {250, 252, 252}, 0.8);
    Blend(picture, x, kHeight - 2, {140, 160, 164}, 0.8);
  }
  for (int y = 0; y < kHeight; ++y) {
    Blend(picture, 0, y, {84, 110, 115}, 1);
    Blend(picture, kWidth - 1, y, {84, 110, 115}, 1);
    if (y > 0 && y < kHeight - 1) {
      Blend(picture, 1, y, {250, 252, 252}, 0.8);
      Blend(picture, kWidth - 2, y, {140, 160, 164}, 0.8);
    }
  }
  return picture;
}

// A fader knob on transparent black: hard edges, since every pixel is either
// drawn or masked, and no drawn pixel is pure black.
TPixelBuffer Marker(const TRGB& accent) {
  TPixelBuffer picture(23, 31, 0);
  const auto set = [&](int x, int y, const TRGB& c) { picture.SetPixel(x, y, Opaque(c)); };
  const auto body = [](int x, int y, double inset) {
    return InRoundRect(x + 0.5, y + 0.5, 5 + inset, 1 + inset, 18 - inset, 30 - inset, 4 - inset);
  };
  for (int y = 0; y < 31; ++y)
    for (int x = 0; x < 23; ++x) {
      if (!body(x, y, 0)) continue;
      if (!body(x, y, 1)) {
        set(x, y, {40, 62, 66});
        continue;
      }
      set(x, y, Mix(TRGB{240, 244, 244}, TRGB{164, 180, 184}, (y - 2) / 27.0));
    }
  // Grip lines across the middle, where the track runs behind.
  for (int y : {12, 15, 18}) {
    for (int x = 7; x < 16; ++x) {
      set(x, y, {88, 110, 114});
      set(x, y + 1, {250, 252, 252});
    }
  }
  // The accent along the centre, above and below the grip.
  for (int y = 4; y < 10; ++y) set(11, y, accent);
  for (int y = 21; y < 27; ++y) set(11, y, accent);
  return picture;
}

struct TSkinImage {
  const char* Name;
  bool Masked;
  TPixelBuffer Picture;
};

std::vector<TSkinImage> SkinImages() {
  return {{"Background", false, Background()},
          {"SliderLeft", true, Marker({34, 138, 150})},
          {"SliderRight", true, Marker({214, 128, 36})}};
}

// ---------------------------------------------------------------- the settings block

const char* const kBegin = "  // ---- skin images: written by tools/skin (vornel_skin), not by hand";
const char* const kEnd = "  // ---- end of skin images";

std::string ImageListBlock() {
  std::ostringstream out;
  out << kBegin << "\n";
  out << "  object VornelImageList: TDIBImageList\n";
  out << "    Images = <";
  const std::vector<TSkinImage> images = SkinImages();
  for (std::size_t i = 0; i < images.size(); ++i) {
    const TSkinImage& image = images[i];
    out << "\n      item\n";
    out << "        DisplayName = '" << image.Name << "'\n";
    out << "        Masked = " << (image.Masked ? "True" : "False") << "\n";
    out << "        TransparentColor = clBlack\n";
    out << "        Data = {";
    const std::vector<std::uint8_t> data = EncodeDIBImage(image.Picture);
    static const char kHex[] = "0123456789ABCDEF";
    for (std::size_t b = 0; b < data.size(); ++b) {
      if (b % 48 == 0) out << "\n          ";
      out << kHex[data[b] >> 4] << kHex[data[b] & 15];
    }
    out << "}\n";
    out << "      end";
  }
  out << ">\n";
  out << "  end\n";
  out << kEnd << "\n";
  return out.str();
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw Exception("Cannot open " + path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The settings text with its image list block replaced.
std::string WithImages(const std::string& text, const std::string& path) {
  const std::size_t begin = text.find(kBegin);
  const std::size_t endMarker = text.find(kEnd, begin == std::string::npos ? 0 : begin);
  if (begin == std::string::npos || endMarker == std::string::npos)
    throw Exception(path + " has no skin image markers");
  const std::size_t end = text.find('\n', endMarker);
  return text.substr(0, begin) + ImageListBlock() + (end == std::string::npos ? "" : text.substr(end + 1));
}

int Run(int argc, char** argv) {
  const std::string usage =
      "usage: vornel_skin <settings file> | --check <settings file> | --pictures <folder>\n";
  if (argc == 3 && std::string(argv[1]) == "--pictures") {
    for (const TSkinImage& image : SkinImages()) SavePicture(image.Picture, std::string(argv[2]) + "/" + image.Name + ".png");
    return 0;
  }
  const bool check = argc == 3 && std::string(argv[1]) == "--check";
  if (argc != 2 && !check) {
    std::fputs(usage.c_str(), stderr);
    return 2;
  }
  const std::string path = argv[argc - 1];
  const std::string text = ReadFile(path);
  const std::string updated = WithImages(text, path);
  if (check) {
    if (updated == text) return 0;
    std::fprintf(stderr, "%s: the skin images differ from what tools/skin draws; run vornel_skin %s\n", path.c_str(),
                 path.c_str());
    return 1;
  }
  if (updated != text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << updated;
    if (!out) throw Exception("Cannot write " + path);
  }
  return 0;
}

}  // namespace
}  // namespace vornel::skin

int main(int argc, char** argv) {
  try {
    return vornel::skin::Run(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "vornel_skin: %s\n", e.what());
    return 1;
  }
}
