// The skinned controls: the stored image form against bytes written out by
// hand, the image list from settings, images drawn with opacity, mask, scale
// and stretch against blends worked out here, the container's placements and
// z-order, hit-testing of the topmost control, and the fade label.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/Controls.h"
#include "platform/DIBControls.h"
#include "platform/Forms.h"
#include "platform/Settings.h"

namespace vornel {
namespace {

// ---------------------------------------------------------------- helpers

TPixelBuffer Picture(int width, int height, std::vector<TPixel> pixels) {
  // Pixels are listed row by row, so (x, y) is read from y * width + x; in a 3 x 2 picture (1, 1)
  // is entry 4. The list must hold at least width * height entries, because the index is not
  // checked.
  TPixelBuffer p(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) p.SetPixel(x, y, pixels[static_cast<std::size_t>(y) * width + x]);
  return p;
}

// The sizes are compared first, so the loop reads no pixel outside either buffer. All four bytes
// count, which makes two pixels that differ in alpha alone different.
bool SamePixels(const TPixelBuffer& a, const TPixelBuffer& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height()) return false;
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width(); ++x)
      if (a.Pixel(x, y) != b.Pixel(x, y)) return false;
  return true;
}

// Taking ints lets characters and numbers stand in one list without narrowing errors; the cast
// keeps the low eight bits of each.
std::vector<std::uint8_t> Bytes(std::initializer_list<int> values) {
  std::vector<std::uint8_t> bytes;
  for (int v : values) bytes.push_back(static_cast<std::uint8_t>(v));
  return bytes;
}

// A 32-bit word, least significant byte first.
void Word(std::vector<std::uint8_t>& bytes, std::uint32_t w) {
  // The shifts are 0, 8, 16 and 24, so 0xFF112233 is stored as 33 22 11 FF whatever the byte order
  // of the machine.
  for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<std::uint8_t>(w >> (8 * i)));
}

// One channel of Source over Destination at coverage A, rounded to nearest
// (the distance is never half way: 255 is odd).
std::uint8_t Over(std::uint8_t d, std::uint8_t s, int a) {
  // The difference may be negative, so the sum is done in int and double and narrowed after
  // rounding. For 200 over 255 at 128: 255 - 55 * 128 / 255 = 227.39, which gives 227.
  return static_cast<std::uint8_t>(std::lround(d + (s - d) * a / 255.0));
}
// Each colour channel is blended on its own with the one coverage a; the alpha bytes of d and s
// take no part.
TPixel Over(TPixel d, TPixel s, int a) {
  return MakePixel(Over(PixelRed(d), PixelRed(s), a), Over(PixelGreen(d), PixelGreen(s), a),
                   Over(PixelBlue(d), PixelBlue(s), a));
}

// ---------------------------------------------------------------- the stored form

constexpr TPixel kA = 0xFF102030u, kB = 0xFF112233u, kC = 0xFF0F1F2Fu;

// A 3 x 2 picture, every difference to its predictor worked out by hand:
// A (first), A - A, B - A = 00 01 02 03, A - A (above), C - A = 00 FF FF FF
// (each byte wraps), C - C: no two equal neighbours, so one run of six literals.
std::vector<std::uint8_t> SmallImageBytes() {
  // The header is four magic bytes, a version byte, then width and height as two bytes each, low
  // byte first. The closing 5 opens a literal run: such a byte is the number of words less one, so
  // six words follow.
  std::vector<std::uint8_t> bytes = Bytes({'V', 'D', 'I', 'B', 1, 3, 0, 2, 0, 5});
  // The predictor is the pixel to the left, or the one above in the first column. That is why the
  // fourth word compares with the first pixel of row 0 and not with the last one.
  for (std::uint32_t w : {kA, 0u, 0x00010203u, 0u, 0x00FFFFFFu, 0u}) Word(bytes, w);
  return bytes;
}

// Both directions are held against bytes written by hand. A round trip alone would still pass if
// encoder and decoder shared the same mistake.
TEST(DIBImageData, AHandWrittenImageDecodesAndEncodesToTheSameBytes) {
  const TPixelBuffer expected = Picture(3, 2, {kA, kA, kB, kA, kC, kC});
  EXPECT_TRUE(SamePixels(DecodeDIBImage(SmallImageBytes()), expected));
  EXPECT_EQ(EncodeDIBImage(expected), SmallImageBytes());
}

TEST(DIBImageData, EqualDifferencesBecomeRuns) {
  // 200 pixels of one colour: the colour, then 199 zero differences as a
  // run of 129 (byte 255) and one of 70 (byte 196).
  const TPixel p = 0xFF405060u;
  // Width 200 and height 1, then 0 for a single literal word. The pixel counts add up as 1 + 129 +
  // 70 = 200.
  std::vector<std::uint8_t> bytes = Bytes({'V', 'D', 'I', 'B', 1, 200, 0, 1, 0, 0});
  Word(bytes, p);
  // A repeat byte stands for its value less 126 copies of the word after it: 255 gives 129, the
  // longest run one byte can express, so the remaining 70 need a second run.
  bytes.push_back(255);
  Word(bytes, 0);
  bytes.push_back(196);
  Word(bytes, 0);
  const TPixelBuffer row(200, 1, p);
  EXPECT_TRUE(SamePixels(DecodeDIBImage(bytes), row));
  EXPECT_EQ(EncodeDIBImage(row), bytes);
}

TEST(DIBImageData, PicturesComeBackExactlyAndSmoothOnesShrink) {
  // A gradient down, one across, and noise with a transparent border.
  TPixelBuffer down(300, 167), across(64, 40), noise(37, 23);
  // All pixels of a row are equal, so differences along a row are zero. The values stay in byte
  // range: the last row, y = 166, is 117, 155, 179.
  for (int y = 0; y < down.Height(); ++y)
    for (int x = 0; x < down.Width(); ++x) down.SetPixel(x, y, MakePixel(200 - y / 2, 210 - y / 3, 220 - y / 4));
  // Each step to the right adds the same difference, 3, -2 and 0, so this picture has long runs of
  // a word that is not zero. At x = 63 the channels are 189, 129 and 17.
  for (int y = 0; y < across.Height(); ++y)
    for (int x = 0; x < across.Width(); ++x) across.SetPixel(x, y, MakePixel(x * 3, 255 - x * 2, 17));
  // A fixed start value makes the noise the same on every run, so a failure can be repeated.
  std::uint32_t s = 7u;
  for (int y = 0; y < noise.Height(); ++y)
    for (int x = 0; x < noise.Width(); ++x) {
      // Unsigned arithmetic wraps modulo 2^32, which C++ defines. The full word becomes the pixel,
      // so its alpha byte varies too and must survive the round trip.
      s = s * 1664525u + 1013904223u;
      noise.SetPixel(x, y, x == 0 || y == 0 ? 0u : s);
    }
  for (const TPixelBuffer* p : {&down, &across, &noise}) {
    const std::vector<std::uint8_t> data = EncodeDIBImage(*p);
    EXPECT_TRUE(SamePixels(DecodeDIBImage(data), *p)) << p->Width() << " x " << p->Height();
  }
  const std::size_t raw = static_cast<std::size_t>(down.Width()) * down.Height() * 4;
  // The raw size is 300 * 167 * 4 = 200400 bytes, so the stored form must stay below 4008. The
  // noise has no size limit here, since little in it repeats.
  EXPECT_LT(EncodeDIBImage(down).size(), raw / 50);
  // Here the raw size is 64 * 40 * 4 = 10240 bytes and the limit 1024.
  EXPECT_LT(EncodeDIBImage(across).size(), static_cast<std::size_t>(across.Width()) * across.Height() * 4 / 10);
  // An empty picture is its header alone.
  EXPECT_EQ(EncodeDIBImage(TPixelBuffer()), Bytes({'V', 'D', 'I', 'B', 1, 0, 0, 0, 0}));
  EXPECT_EQ(DecodeDIBImage(Bytes({'V', 'D', 'I', 'B', 1, 0, 0, 0, 0})).Width(), 0);
}

// Each case breaks one rule of the stored form and expects the exact message, so the order of the
// decoder's checks is part of what is tested.
TEST(DIBImageData, AnythingButOneWholeImageIsRefused) {
  std::vector<std::uint8_t> good = SmallImageBytes();
  // Dropping one byte leaves the last word with three of its four bytes.
  std::vector<std::uint8_t> truncated(good.begin(), good.end() - 1);
  std::vector<std::uint8_t> extra = good;
  // The picture is already full at this point, and the expected message is about too many pixels,
  // not truncation. The decoder therefore has to check the room left before it reads the word.
  extra.push_back(0);  // a literal run with no word
  std::vector<std::uint8_t> tooMany = Bytes({'V', 'D', 'I', 'B', 1, 2, 0, 1, 0, 130});  // a run of 4 into 2 pixels
  Word(tooMany, 0);
  // The header asks for 2 x 2 = 4 pixels and the data supplies one.
  std::vector<std::uint8_t> tooFew = Bytes({'V', 'D', 'I', 'B', 1, 2, 0, 2, 0, 0});
  Word(tooFew, kA);
  // A header that claims 65535 x 65535 pixels, with one of them.
  std::vector<std::uint8_t> huge = Bytes({'V', 'D', 'I', 'B', 1, 0xFF, 0xFF, 0xFF, 0xFF, 0});
  // 65535 * 65535 is 4294836225 pixels, more than a 32-bit int can count and about 17 GB at four
  // bytes each. The expected answer is the ordinary read error, not a failed allocation or a
  // wrapped count.
  Word(huge, kA);
  std::vector<std::uint8_t> version = good;
  // Byte 4 is the version. The magic stays intact, so the version message is expected and not the
  // one about a missing header.
  version[4] = 2;
  std::vector<std::uint8_t> magic = good;
  magic[0] = 'W';
  const struct {
    const char* Name;
    std::vector<std::uint8_t> Data;
    const char* Message;
  } cases[] = {
      {"empty", {}, "Invalid image data: no image header"},
      {"short header", Bytes({'V', 'D', 'I', 'B', 1, 3, 0, 2}), "Invalid image data: no image header"},
      {"other magic", magic, "Invalid image data: no image header"},
      {"other version", version, "Invalid image data: unknown version"},
      {"cut in a word", truncated, "Invalid image data: truncated"},
      {"run byte at the end", extra, "Invalid image data: more pixels than the image holds"},
      {"run past the end", tooMany, "Invalid image data: more pixels than the image holds"},
      {"too few pixels", tooFew, "Invalid image data: fewer pixels than the image holds"},
      {"a huge image with one pixel", huge, "Invalid image data: fewer pixels than the image holds"},
  };
  for (const auto& c : cases) {
    // This text stays if decoding succeeds, so a case that is wrongly accepted fails with a
    // readable mismatch. An exception of another type is not caught below and fails the test as
    // well.
    std::string message = "no exception";
    try {
      DecodeDIBImage(c.Data);
    } catch (const EReadError& e) {
      message = e.Message();
    }
    EXPECT_EQ(message, c.Message) << c.Name;
  }
}

// ---------------------------------------------------------------- from settings

class TSkinForm : public TForm {
 public:
  explicit TSkinForm(TComponent* owner = nullptr) : TForm(owner) {}
  // The pointers start as null and are filled by the reader through the entries in
  // StaticClassInfo, so a null after reading means that the component was not connected.
  TDIBImageList* Images = nullptr;
  TDIBImageContainer* Box = nullptr;
  TDIBImage* Picture = nullptr;
  TDIBFadeLabel* Text = nullptr;
  TDIBSettings* Pack = nullptr;
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
  static const TClassInfo& StaticClassInfo() {
    // Built once, on first use, and chained to the form's own class info. The names must match the
    // object names in the settings text, because they tie each object to its field.
    static const TClassInfo info = TClassInfo("TSkinForm", &TForm::StaticClassInfo())
                                       .Component("Images", &TSkinForm::Images)
                                       .Component("Box", &TSkinForm::Box)
                                       .Component("Picture", &TSkinForm::Picture)
                                       .Component("Text", &TSkinForm::Text)
                                       .Component("Pack", &TSkinForm::Pack);
    return info;
  }
};

std::string Hex(const std::vector<std::uint8_t>& bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string text;
  // The high half of the byte comes first: 0x1F becomes "1F". Both digits are kept even for small
  // values, so the text always has two characters per byte.
  for (std::uint8_t b : bytes) text += {digits[b >> 4], digits[b & 15]};
  return text;
}

TEST(DIBControlsFromSettings, ImagesContainerImageLabelAndPack) {
  TSkinForm form;
  // Box and Picture name Images before that object appears in the text, so references to
  // components must be resolved after the objects have been read. The image data is produced by
  // Hex, which keeps it in step with the byte tests above.
  ReadComponentText(form, "object F: TSkinForm\n"
                          "  object Box: TDIBImageContainer\n"
                          "    Align = alClient\n"
                          "    ImageList = Images\n"
                          "    ImageIndex = 0\n"
                          "    TileMethod = tmTile\n"
                          "    BorderDrawPosition = bdUnderControls\n"
                          "    object Picture: TDIBImage\n"
                          "      Left = 3\n"
                          "      Top = 4\n"
                          "      Width = 10\n"
                          "      Height = 6\n"
                          "      ImageList = Images\n"
                          "      ImageIndex = 1\n"
                          "      Opacity = 175\n"
                          "      Scale = 50\n"
                          "      Stretch = True\n"
                          "    end\n"
                          "    object Text: TDIBFadeLabel\n"
                          "      Caption = 'Hi'\n"
                          "      Layout = tlBottom\n"
                          "      Transparent = True\n"
                          "      WordWrap = True\n"
                          "      Opacity = 12\n"
                          "      ColorHighlighted = clRed\n"
                          "      FrameCount = 10\n"
                          "      FrameDelay = 50\n"
                          "    end\n"
                          "  end\n"
                          "  object Images: TDIBImageList\n"
                          "    Images = <\n"
                          "      item\n"
                          "        DisplayName = 'Small'\n"
                          "        Data = {" +
                              Hex(SmallImageBytes()) +
                              "}\n"
                              "      end\n"
                              "      item\n"
                              "        DisplayName = 'Marker'\n"
                              "        Masked = True\n"
                              "        TransparentColor = clBlack\n"
                              "        Data = {" +
                              Hex(EncodeDIBImage(TPixelBuffer(2, 2, 0xFF00FF00u))) +
                              "}\n"
                              "      end>\n"
                              "  end\n"
                              "  object Pack: TDIBSettings\n"
                              "    Compressor = 'deltarun'\n"
                              "  end\n"
                              "end\n");
  // The ASSERT forms stop the test here, because the lines that follow dereference the pointer and
  // the items.
  ASSERT_NE(form.Images, nullptr);
  ASSERT_EQ(form.Images->Count(), 2);
  EXPECT_EQ(form.Images->Find(0)->DisplayName(), "Small");
  EXPECT_FALSE(form.Images->Find(0)->Masked());
  EXPECT_TRUE(SamePixels(form.Images->Find(0)->Picture(), Picture(3, 2, {kA, kA, kB, kA, kC, kC})));
  EXPECT_EQ(form.Images->Find(1)->DisplayName(), "Marker");
  EXPECT_TRUE(form.Images->Find(1)->Masked());
  EXPECT_EQ(form.Images->Find(1)->Width(), 2);
  // An index past the last item or below zero gives null instead of an error.
  EXPECT_EQ(form.Images->Find(2), nullptr);
  EXPECT_EQ(form.Images->Find(-1), nullptr);

  ASSERT_NE(form.Box, nullptr);
  EXPECT_EQ(form.Box->Parent(), &form);
  // The forward reference has been resolved to the very list object that the form's field points
  // to.
  EXPECT_EQ(form.Box->ImageList(), form.Images);
  EXPECT_EQ(form.Box->ImageIndex(), 0);
  EXPECT_EQ(form.Box->TileMethod(), tmTile);
  EXPECT_EQ(form.Box->BorderDrawPosition, bdUnderControls);
  ASSERT_NE(form.Picture, nullptr);
  EXPECT_EQ(form.Picture->Parent(), form.Box);
  EXPECT_EQ(form.Picture->BoundsRect(), Bounds(3, 4, 10, 6));
  EXPECT_EQ(form.Picture->ImageIndex(), 1);
  EXPECT_EQ(form.Picture->Opacity(), 175);
  EXPECT_EQ(form.Picture->Scale(), 50);
  EXPECT_TRUE(form.Picture->Stretch());
  ASSERT_NE(form.Text, nullptr);
  EXPECT_EQ(form.Text->Caption(), "Hi");
  EXPECT_EQ(form.Text->Layout(), tlBottom);
  EXPECT_TRUE(form.Text->Transparent());
  EXPECT_TRUE(form.Text->WordWrap());
  EXPECT_EQ(form.Text->Opacity(), 12);
  EXPECT_EQ(form.Text->ColorHighlighted, clRed);
  EXPECT_EQ(form.Text->FrameCount, 10);
  EXPECT_EQ(form.Text->FrameDelay, 50);
  ASSERT_NE(form.Pack, nullptr);
  // The settings text says 'deltarun'; the name is matched without regard to case and read back in
  // its own spelling.
  EXPECT_EQ(form.Pack->Compressor(), "DeltaRun");
}

TEST(DIBControlsFromSettings, BadImagesPacksAndValuesAreReportedWithTheirLine) {
  const struct {
    const char* Body;
    const char* Message;
  } cases[] = {
      {"  object Images: TDIBImageList\n    Images = <\n      item\n        Data = {56444942}\n      end>\n  end\n",
       "Settings line 5: Invalid image data: no image header"},
      {"  object Images: TDIBImageList\n    Images = <\n      item\n        Data = 'pixels'\n      end>\n  end\n",
       "Settings line 5: Binary data expected but pixels found"},
      {"  object Pack: TDIBSettings\n    Compressor = 'Zip'\n  end\n",
       "Settings line 3: Unknown image compressor Zip"},
      {"  object Picture: TDIBImage\n    Opacity = 256\n  end\n", "Settings line 3: 256 is out of range"},
      {"  object Box: TDIBImageContainer\n    TileMethod = tmMirror\n  end\n",
       "Settings line 3: Invalid property value tmMirror"},
  };
  for (const auto& c : cases) {
    // A new form for each case keeps objects left by an interrupted read out of the next one.
    TSkinForm form;
    std::string message = "no exception";
    try {
      ReadComponentText(form, std::string("object F: TSkinForm\n") + c.Body + "end\n");
    } catch (const Exception& e) {
      message = e.Message();
    }
    EXPECT_EQ(message, c.Message) << c.Body;
  }
}

// ---------------------------------------------------------------- drawing

// A container with its own list, painted into a buffer without a window.
struct TScene {
  // Members are initialised in the order they are declared. Form has to stay first, because List
  // and Box are constructed with its address as their owner.
  TForm Form{nullptr};
  TDIBImageList* List = new TDIBImageList(&Form);
  TDIBImageContainer* Box = new TDIBImageContainer(&Form);
  // The expected pixel wherever nothing is drawn. It must stay the same colour as the one given to
  // Box in the constructor.
  TPixel Face = ColorToPixel(clWhite);
  TScene(int width, int height) {
    Box->SetParent(&Form);
    Box->SetColor(clWhite);
    // The box sits at the origin, so a child's bounds are also its coordinates in the painted
    // buffer.
    Box->SetBounds(0, 0, width, height);
  }
  // Returns the item's place in the list, which is what Image and SetImageIndex take. Unmasked is
  // the default, so black pixels are drawn unless a test asks otherwise.
  int Add(const TPixelBuffer& picture, bool masked = false) {
    auto* item = static_cast<TDIBImageItem*>(List->Images().Add());
    item->SetPicture(picture);
    item->SetMasked(masked);
    return item->Index();
  }
  // The control becomes a child of Box, so calls made later lie higher in the z-order. The index
  // is passed on unchecked, which lets tests use -1 or one outside the list.
  TDIBImage* Image(int index, TRect bounds) {
    auto* image = new TDIBImage(&Form);
    image->SetParent(Box);
    image->SetBounds(bounds.Left, bounds.Top, bounds.Width(), bounds.Height());
    image->SetImageList(List);
    image->SetImageIndex(index);
    return image;
  }
  TPixelBuffer Paint() {
    // Each call paints into a new buffer of the box's size, so two paints in one test do not mix.
    TPixelBuffer out(Box->Width(), Box->Height());
    Box->PaintClient(out);
    return out;
  }
};

// In the first three colours the red, green and blue bytes all differ, so a swap of channels would
// show.
const TPixel kRed = 0xFFC81E28u, kGreen = 0xFF28B43Cu, kBlue = 0xFF2846D2u, kGrey = 0xFF808080u;

TEST(DIBImageDrawing, OpacityBlendsOverWhatLiesBelow) {
  for (int opacity : {255, 175, 128, 1, 0}) {
    SCOPED_TRACE(opacity);
    TScene scene(8, 6);
    // The bounds are left, top, right, bottom with the last two exclusive: {3, 2, 7, 5} is a 4 x 3
    // control, larger than its 2 x 1 picture.
    TDIBImage* image = scene.Image(scene.Add(Picture(2, 1, {kRed, kBlue})), {3, 2, 7, 5});
    image->SetOpacity(static_cast<std::uint8_t>(opacity));
    const TPixelBuffer out = scene.Paint();
    // At opacity 128, kRed (200, 30, 40) over white gives 227, 142, 147. At 255 the picture's
    // colour is expected unchanged, at 0 the face.
    EXPECT_EQ(out.Pixel(3, 2), Over(scene.Face, kRed, opacity));
    EXPECT_EQ(out.Pixel(4, 2), Over(scene.Face, kBlue, opacity));
    // At its own size: the rest of the control shows what lies below.
    EXPECT_EQ(out.Pixel(5, 2), scene.Face);
    EXPECT_EQ(out.Pixel(3, 3), scene.Face);
  }
}

TEST(DIBImageDrawing, MaskedImagesLeaveTheirTransparentColourOut) {
  TScene scene(6, 3);
  // The two black pixels differ in alpha alone, and both must be left out. No transparent colour
  // is set on the item, so this also relies on black being the default.
  scene.Image(scene.Add(Picture(3, 1, {kGreen, 0xFF000000u, 0x00000000u}), true), {0, 0, 3, 1});
  scene.Image(scene.Add(Picture(3, 1, {kGreen, 0xFF000000u, kRed}), false), {3, 0, 6, 1});
  const TPixelBuffer out = scene.Paint();
  EXPECT_EQ(out.Pixel(0, 0), kGreen);
  EXPECT_EQ(out.Pixel(1, 0), scene.Face);  // black, whatever its alpha byte
  EXPECT_EQ(out.Pixel(2, 0), scene.Face);
  EXPECT_EQ(out.Pixel(4, 0), 0xFF000000u);  // unmasked black is drawn
  EXPECT_EQ(out.Pixel(5, 0), kRed);
}

TEST(DIBImageDrawing, ScaleAndStretchPickTheNearestPixels) {
  const TPixelBuffer source = Picture(4, 2, {kRed, kGreen, kBlue, kGrey,  //
                                             kBlue, kGrey, kRed, kGreen});
  // 200 %: every pixel a 2 x 2 block.
  {
    TScene scene(10, 5);
    TDIBImage* image = scene.Image(scene.Add(source), {0, 0, 10, 5});
    image->SetScale(200);
    const TPixelBuffer out = scene.Paint();
    // The 4 x 2 picture grows to 8 x 4, which leaves columns 8 and 9 and row 4 of the control
    // uncovered.
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 8; ++x) EXPECT_EQ(out.Pixel(x, y), source.Pixel(x / 2, y / 2)) << x << "," << y;
    EXPECT_EQ(out.Pixel(8, 0), scene.Face);
    EXPECT_EQ(out.Pixel(0, 4), scene.Face);
  }
  // 50 %: 2 x 1 pixels, whose centres fall on source columns 1 and 3, row 1.
  {
    TScene scene(4, 2);
    TDIBImage* image = scene.Image(scene.Add(source), {0, 0, 4, 2});
    image->SetScale(50);
    const TPixelBuffer out = scene.Paint();
    // Centres are mapped back: x = 0 gives (0 + 1/2) x 4 / 2 = 1 and x = 1 gives 3, while y = 0
    // gives (0 + 1/2) x 2 / 1 = 1. Source pixels (1, 1) and (3, 1) are grey and green.
    EXPECT_EQ(out.Pixel(0, 0), kGrey);
    EXPECT_EQ(out.Pixel(1, 0), kGreen);
    EXPECT_EQ(out.Pixel(2, 0), scene.Face);
    EXPECT_EQ(out.Pixel(0, 1), scene.Face);
  }
  // A scale far beyond the control makes only what the control shows: the
  // top-left source pixel, 10000 times its size.
  {
    TScene scene(3, 2);
    TDIBImage* image = scene.Image(scene.Add(source), {0, 0, 3, 2});
    // The full result would be 40000 x 20000 pixels, about 3.2 GB at four bytes each, so the
    // drawing has to be limited to the 3 x 2 control before pixels are made.
    image->SetScale(1000000);
    const TPixelBuffer out = scene.Paint();
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 3; ++x) EXPECT_EQ(out.Pixel(x, y), kRed) << x << "," << y;
  }
  // Stretched over a 6 x 2 control: each target column's centre maps to
  // source column floor((x + 1/2) x 4 / 6): 0, 1, 1, 2, 3, 3.
  {
    TScene scene(6, 2);
    TDIBImage* image = scene.Image(scene.Add(source), {0, 0, 6, 2});
    image->SetStretch(true);
    image->SetScale(300);  // no effect while stretched
    const TPixelBuffer out = scene.Paint();
    // For x = 1 and x = 4 the formula gives exactly 1 and 3. A rounding error just below those
    // values would pick the column before. The height equals the picture's, so rows map one to
    // one.
    const int columns[] = {0, 1, 1, 2, 3, 3};
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 6; ++x) EXPECT_EQ(out.Pixel(x, y), source.Pixel(columns[x], y)) << x << "," << y;
  }
}

TEST(DIBImageDrawing, WithoutAnImageNothingIsDrawn) {
  TScene scene(5, 5);
  // The list gets one item, so that index 7 below is outside a list that is not empty.
  scene.Add(Picture(1, 1, {kRed}));
  scene.Image(-1, {0, 0, 5, 5});
  scene.Image(7, {0, 0, 5, 5});                    // an index outside the list
  TDIBImage* plain = new TDIBImage(&scene.Form);   // no list at all
  plain->SetParent(scene.Box);
  const TPixelBuffer out = scene.Paint();
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 5; ++x) ASSERT_EQ(out.Pixel(x, y), scene.Face);
}

TEST(DIBImageDrawing, AListFreedFirstLeavesNoImageBehind) {
  TScene scene(4, 4);
  TDIBImage* image = scene.Image(scene.Add(Picture(1, 1, {kRed})), {0, 0, 4, 4});
  // The container and the child both refer to the list, so both have to let go of it when it is
  // freed.
  scene.Box->SetImageList(scene.List);
  scene.Box->SetImageIndex(0);
  // From here scene.List points to a freed object, so Add and Image must not be called on this
  // scene again. Painting is still allowed and must show the plain face.
  Free(scene.List);
  EXPECT_EQ(image->ImageList(), nullptr);
  EXPECT_EQ(scene.Box->ImageList(), nullptr);
  const TPixelBuffer out = scene.Paint();
  EXPECT_EQ(out.Pixel(0, 0), scene.Face);
}

TEST(DIBContainer, TheImageIsCentredTiledOrStretchedUnderTheChildren) {
  const TPixelBuffer source = Picture(3, 2, {kRed, kGreen, kBlue, kGrey, kRed, kGreen});
  // Centred in 8 x 5: (8 - 3) / 2 = 2 and (5 - 2) / 2 = 1, the odd pixel
  // right and below.
  {
    TScene scene(8, 5);
    scene.Box->SetImageList(scene.List);
    scene.Box->SetImageIndex(scene.Add(source));
    const TPixelBuffer out = scene.Paint();
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 8; ++x) {
        // The picture covers columns 2 to 4 and rows 1 to 2. No tile method is set in this block,
        // so centring is what a new container does.
        const bool in = x >= 2 && x < 5 && y >= 1 && y < 3;
        EXPECT_EQ(out.Pixel(x, y), in ? source.Pixel(x - 2, y - 1) : scene.Face) << x << "," << y;
      }
  }
  // Tiled from the corner, cut at the edges.
  {
    TScene scene(7, 3);
    scene.Box->SetImageList(scene.List);
    scene.Box->SetImageIndex(scene.Add(source));
    scene.Box->SetTileMethod(tmTile);
    const TPixelBuffer out = scene.Paint();
    // Seven columns hold two whole tiles and one column of a third; three rows hold one tile and
    // the first row of the next.
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 7; ++x) EXPECT_EQ(out.Pixel(x, y), source.Pixel(x % 3, y % 2)) << x << "," << y;
  }
  // Stretched over 6 x 4: each pixel a 2 x 2 block.
  {
    TScene scene(6, 4);
    scene.Box->SetImageList(scene.List);
    scene.Box->SetImageIndex(scene.Add(source));
    scene.Box->SetTileMethod(tmStretch);
    const TPixelBuffer out = scene.Paint();
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 6; ++x) EXPECT_EQ(out.Pixel(x, y), source.Pixel(x / 2, y / 2)) << x << "," << y;
  }
  // Children in z-order over the image: the later one on top.
  {
    TScene scene(3, 2);
    scene.Box->SetImageList(scene.List);
    scene.Box->SetImageIndex(scene.Add(source));
    // Both squares are 2 x 2 and overlap in column 1, where the result depends on the drawing
    // order.
    const int blue = scene.Add(TPixelBuffer(2, 2, kBlue)), grey = scene.Add(TPixelBuffer(2, 2, kGrey));
    scene.Image(blue, {0, 0, 2, 2});
    scene.Image(grey, {1, 0, 3, 2});
    const TPixelBuffer out = scene.Paint();
    EXPECT_EQ(out.Pixel(0, 0), kBlue);
    EXPECT_EQ(out.Pixel(1, 0), kGrey);
    EXPECT_EQ(out.Pixel(2, 1), kGrey);
  }
}

// ---------------------------------------------------------------- the mouse

struct TMouseLog {
  std::vector<std::string> Entries;
  // The cast assumes that the sender is a component, which holds for the controls bound in this
  // file. x and y arrive relative to the control that was hit.
  void Down(TObject* sender, TMouseButton, TShiftState, int x, int y) {
    Entries.push_back(static_cast<TComponent*>(sender)->Name() + " " + std::to_string(x) + "," + std::to_string(y));
  }
};

TEST(DIBContainer, TheTopmostVisibleControlTakesTheMouse) {
  TScene scene(20, 10);
  TMouseLog log;
  auto make = [&](const char* name, TRect bounds, int image) {
    TDIBImage* c = scene.Image(image, bounds);
    c->SetName(name);
    c->OnMouseDown = TMouseEvent::Bind<&TMouseLog::Down>(&log);
    return c;
  };
  const int red = scene.Add(TPixelBuffer(8, 8, kRed));
  make("Bottom", {0, 0, 10, 10}, red);
  make("Area", {5, 0, 15, 10}, -1);  // draws nothing, still takes the mouse
  TDIBImage* faded = make("Faded", {12, 0, 20, 10}, red);
  // Full transparency does not take a control out of hit-testing; being invisible, as for Hidden
  // below, does.
  faded->SetOpacity(0);
  TDIBImage* hidden = make("Hidden", {0, 0, 4, 4}, red);
  hidden->SetVisible(false);
  // (2, 2) lies under Hidden and falls through to Bottom. (7, 3) is in Bottom and Area, and Area
  // wins with 7 - 5 = 2. (13, 4) is in Area and Faded, giving Faded 13 - 12 = 1. (17, 9) is below
  // Faded's 8-pixel-high picture but inside its bounds, so it still hits.
  const TPoint presses[] = {{2, 2}, {7, 3}, {13, 4}, {17, 9}};
  for (const TPoint& p : presses) {
    // Every press is followed by its release, so that none is still held when the next one
    // arrives.
    scene.Box->DispatchMouse(maDown, mbLeft, TShiftState{ssLeft}, p.X, p.Y);
    scene.Box->DispatchMouse(maUp, mbLeft, {}, p.X, p.Y);
  }
  EXPECT_EQ(log.Entries, (std::vector<std::string>{"Bottom 2,2", "Area 2,3", "Faded 1,4", "Faded 5,9"}));
}

// ---------------------------------------------------------------- the fade label

// The label's text drawn by the canvas itself, for comparison.
TPixelBuffer CanvasText(int width, int height, const TFont& font, int y, const std::string& text, int opacity,
                        TPixel face) {
  // The buffer starts filled with the face colour, because the text is blended over what is
  // already there, just as the transparent label is over its container.
  TPixelBuffer out(width, height, face);
  TCanvas canvas;
  canvas.Bind(&out);
  canvas.Font().Assign(font);
  canvas.TextOut(0, y, text, static_cast<std::uint8_t>(opacity));
  return out;
}

TEST(DIBFadeLabel, TextIsDrawnWithItsOpacityWherePlaced) {
  TFont font;
  font.SetName("Comic Sans MS");
  font.SetHeight(-13);
  font.SetStyle(TFontStyles{fsBold});
  font.SetColor(MakeColor(50, 81, 86));
  // Measured, not written as a number, because it depends on the font the system supplies. A
  // height of 18, for example, would put centred text at (40 - 18) / 2 = 11 and bottom text at 22.
  const int textHeight = MeasureText(font, "300Hz - 3400Hz").Height;
  const struct {
    TTextLayout Layout;
    int Opacity;
    int Y;  // the top of the text cell in a 169 x 40 label
  } cases[] = {{tlTop, 255, 0}, {tlTop, 128, 0}, {tlCenter, 255, (40 - textHeight) / 2},
               {tlBottom, 200, 40 - textHeight}, {tlTop, 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.Layout) + " at " + std::to_string(c.Opacity));
    TScene scene(169, 40);
    auto* label = new TDIBFadeLabel(&scene.Form);
    label->SetParent(scene.Box);
    label->SetBounds(0, 0, 169, 40);
    label->SetFont(font);
    // Without this the label would fill its own colour first, and the comparison is against text
    // on the container's face.
    label->SetTransparent(true);
    label->SetCaption("300Hz - 3400Hz");
    label->SetLayout(c.Layout);
    label->SetOpacity(static_cast<std::uint8_t>(c.Opacity));
    EXPECT_EQ(label->BoundsRect(), Bounds(0, 0, 169, 40));  // its own size, whatever the text
    const TPixelBuffer out = scene.Paint();
    EXPECT_TRUE(SamePixels(out, CanvasText(169, 40, font, c.Y, "300Hz - 3400Hz", c.Opacity, scene.Face)));
    // The count guards the comparison above: if neither the label nor the canvas drew any text,
    // the two buffers would be equal and the test would prove nothing.
    int inked = 0;
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 169; ++x) inked += out.Pixel(x, y) != scene.Face;
    if (c.Opacity == 0)
      EXPECT_EQ(inked, 0);
    else
      EXPECT_GT(inked, 50);
  }
}

TEST(DIBFadeLabel, AnOpaqueLabelFillsItsColourFirst) {
  TScene scene(20, 10);
  auto* label = new TDIBFadeLabel(&scene.Form);
  label->SetParent(scene.Box);
  // Left, top, width and height: the label covers columns 2 to 11 and rows 2 to 6. So (11, 6) is
  // its last pixel and (12, 6) the first one outside.
  label->SetBounds(2, 2, 10, 5);
  label->SetColor(clRed);
  label->SetOpacity(0);  // no text, the colour all the same
  const TPixelBuffer out = scene.Paint();
  EXPECT_EQ(out.Pixel(2, 2), ColorToPixel(clRed));
  EXPECT_EQ(out.Pixel(11, 6), ColorToPixel(clRed));
  EXPECT_EQ(out.Pixel(12, 6), scene.Face);
  // The opacity is still 0, so with the fill gone too the label leaves no trace in the second
  // paint.
  label->SetTransparent(true);
  EXPECT_EQ(scene.Paint().Pixel(2, 2), scene.Face);
}

}  // namespace
}  // namespace vornel
