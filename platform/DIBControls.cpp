// The skinned controls: the image codec, the image list and its items, the
// image, the container, the fade label and the pack's settings.
#include "platform/DIBControls.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <utility>

namespace vornel {

// Packs 32-bit pictures into a compact byte form and back, keeps them in lists that settings can
// fill, and paints them in controls that hold a list and an index. Stored bytes enter through an
// item's Data property, are decoded and become its picture. The painting controls look the item up
// anew in each Paint instead of keeping a pointer to it. A change travels from the collection's
// Update through the list's Changed to the registered clients and ends in a repaint, while the
// list's destructor makes its clients drop their pointer.
VORNEL_REGISTER_CLASS(TDIBImageList)
VORNEL_REGISTER_CLASS(TDIBImage)
VORNEL_REGISTER_CLASS(TDIBImageContainer)
VORNEL_REGISTER_CLASS(TDIBFadeLabel)
VORNEL_REGISTER_CLASS(TDIBSettings)

// ---------------------------------------------------------------- codec

namespace {

constexpr std::uint8_t kMagic[4] = {'V', 'D', 'I', 'B'};
constexpr std::uint8_t kVersion = 1;
// Four magic bytes, one version byte, and two bytes each for width and height: 4 + 1 + 2 + 2 = 9.
// The first control byte follows directly.
constexpr std::size_t kHeaderSize = 9;
constexpr int kMaxLiterals = 128;  // a literal run of n + 1 words, n < 128
constexpr int kMinRepeat = 2;      // a repeat of n - 126 words, n >= 128
constexpr int kMaxRepeat = 129;

// Byte-wise difference and sum modulo 256, so every channel wraps alone.
constexpr std::uint32_t Subtract(std::uint32_t a, std::uint32_t b) noexcept {
  // No borrow crosses into the next byte: Subtract(0x00000100, 0x00000001) is 0x000001FF, where a
  // plain subtraction would give 0x000000FF.
  std::uint32_t r = 0;
  for (int shift = 0; shift < 32; shift += 8)
    r |= ((((a >> shift) & 0xFFu) - ((b >> shift) & 0xFFu)) & 0xFFu) << shift;
  return r;
}
constexpr std::uint32_t Add(std::uint32_t a, std::uint32_t b) noexcept {
  // Exact inverse of Subtract, which is what makes the codec lossless: Add(0x000001FF, 0x00000001)
  // gives 0x00000100 again, the carry out of the low byte being dropped.
  std::uint32_t r = 0;
  for (int shift = 0; shift < 32; shift += 8)
    r |= ((((a >> shift) & 0xFFu) + ((b >> shift) & 0xFFu)) & 0xFFu) << shift;
  return r;
}

// The predictor of pixel (x, y) among the pixels decoded so far.
TPixel Predictor(const TPixelBuffer& picture, int x, int y) noexcept {
  // Encoder and decoder must use the same prediction, so a change here makes images already stored
  // unreadable. It looks only at the left neighbour or the start of the row above, both of which
  // the decoder has written by the time it reaches (x, y).
  if (x > 0) return picture.Row(y)[x - 1];
  if (y > 0) return picture.Row(y - 1)[0];
  return 0;
}

void PutWord(std::vector<std::uint8_t>& out, std::uint32_t word) {
  // Lowest byte first, the order in which DecodeDIBImage puts a word together: 0xFF102030 is
  // written as 30 20 10 FF.
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>(word >> shift));
}

[[noreturn]] void Invalid(const char* reason) { throw EReadError(std::string("Invalid image data: ") + reason); }

}  // namespace

std::vector<std::uint8_t> EncodeDIBImage(const TPixelBuffer& picture) {
  const int width = picture.Width(), height = picture.Height();
  // The header has two bytes for each dimension, so a larger one would lose its high bits and no
  // longer match the pixel count.
  if (width > 0xFFFF || height > 0xFFFF) throw EConvertError("An image is at most 65535 pixels wide and high");
  std::vector<std::uint32_t> words;
  words.reserve(static_cast<std::size_t>(width) * height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) words.push_back(Subtract(picture.Row(y)[x], Predictor(picture, x, y)));

  std::vector<std::uint8_t> out(std::begin(kMagic), std::end(kMagic));
  out.push_back(kVersion);
  out.push_back(static_cast<std::uint8_t>(width));
  out.push_back(static_cast<std::uint8_t>(width >> 8));
  out.push_back(static_cast<std::uint8_t>(height));
  out.push_back(static_cast<std::uint8_t>(height >> 8));
  std::size_t i = 0;
  const std::size_t n = words.size();
  // Length of the run of equal words starting at a position, at least 1. The cap of 129 keeps the
  // control byte run + 126 within 255; a longer run is continued by another control byte.
  auto runAt = [&](std::size_t at) {
    std::size_t r = 1;
    while (at + r < n && words[at + r] == words[at] && r < kMaxRepeat) ++r;
    return r;
  };
  // For the words A A A B C C, the run of three gives control 129 and A, the single B gives
  // control 0 and B, and the last pair gives control 128 and C. An empty picture skips the loop
  // and is stored as its header alone.
  while (i < n) {
    const std::size_t run = runAt(i);
    if (run >= kMinRepeat) {
      out.push_back(static_cast<std::uint8_t>(run + 126));
      PutWord(out, words[i]);
      i += run;
      continue;
    }
    // Literals up to the next run of two or more.
    std::size_t end = i + 1;
    while (end < n && end - i < kMaxLiterals && runAt(end) < kMinRepeat) ++end;
    // The run holds 1 to 128 words, so this byte is 0 to 127 and cannot be taken for a repeat,
    // whose control bytes start at 128.
    out.push_back(static_cast<std::uint8_t>(end - i - 1));
    for (; i < end; ++i) PutWord(out, words[i]);
  }
  return out;
}

TPixelBuffer DecodeDIBImage(const std::vector<std::uint8_t>& data) {
  // The size is tested first, so the comparison and the header reads below stay inside the data.
  if (data.size() < kHeaderSize || std::memcmp(data.data(), kMagic, 4) != 0) Invalid("no image header");
  if (data[4] != kVersion) Invalid("unknown version");
  const int width = data[5] | (data[6] << 8);
  const int height = data[7] | (data[8] << 8);
  const std::size_t count = static_cast<std::size_t>(width) * height;
  // The reserve bound follows from the densest coding: five bytes, a control and one word, yield
  // at most 129 pixels. Fourteen bytes of data thus reserve at most (14 / 5 + 1) * 129 = 387
  // words, whatever size the header claims.
  std::vector<std::uint32_t> words;
  // No more than the data can hold (a header that claims a huge image
  // allocates nothing until its pixels are there).
  words.reserve(std::min(count, (data.size() / 5 + 1) * kMaxRepeat));
  std::size_t at = kHeaderSize;
  auto word = [&]() {
    // The subtraction cannot wrap, because the position only advances over bytes already known to
    // exist and so never passes the end.
    if (data.size() - at < 4) Invalid("truncated");
    const std::uint32_t w = data[at] | (data[at + 1] << 8) | (data[at + 2] << 16) |
                            (static_cast<std::uint32_t>(data[at + 3]) << 24);
    at += 4;
    return w;
  };
  while (at < data.size()) {
    const std::uint8_t control = data[at++];
    // Control 0 means 1 word and 127 means 128; control 128 means 2 and 255 means 129.
    const std::size_t repeat = control < 128 ? control + 1u : control - 126u;
    // Tested before anything is appended, so damaged data cannot grow the words past the size in
    // the header. It also rejects extra bytes after a complete image, since each control byte
    // stands for at least one pixel.
    if (words.size() + repeat > count) Invalid("more pixels than the image holds");
    if (control < 128) {
      for (std::size_t k = 0; k < repeat; ++k) words.push_back(word());
    } else {
      // The word is read once and then copied; reading it per repetition would consume the runs
      // that follow.
      words.insert(words.end(), repeat, word());
    }
  }
  if (words.size() != count) Invalid("fewer pixels than the image holds");

  TPixelBuffer picture(width, height);
  // Rows go top to bottom and pixels left to right, as in the encoder, because Predictor reads
  // pixels this loop has just restored. Differences 5 and 2 at the start of the first row become 5
  // + 0 = 5 and 2 + 5 = 7.
  std::size_t k = 0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) picture.Row(y)[x] = Add(words[k++], Predictor(picture, x, y));
  return picture;
}

// ---------------------------------------------------------------- image items

const TClassInfo& TDIBImageItem::StaticClassInfo() {
  static const TClassInfo info = [] {
    TClassInfo i("TDIBImageItem", &TCollectionItem::StaticClassInfo());
    i.SetItemFactory([](TCollection* c) -> TCollectionItem* { return new TDIBImageItem(c); })
        .Property("DisplayName", &TDIBImageItem::SetDisplayName)
        .Property("Masked", &TDIBImageItem::SetMasked)
        .Property("TransparentColor", &TDIBImageItem::SetTransparentColor)
        .AddProperty("Data", [](TPersistent& object, const TSettingsValue& value, TSettingsReader&) {
          if (value.Kind != TSettingsValue::TKind::Binary)
            SettingsError<EConvertError>(value.Line, "Binary data expected but " + value.Text + " found");
          try {
            // SetData decodes completely before it replaces the picture, so bytes that fail to
            // decode leave the item's old picture in place.
            static_cast<TDIBImageItem&>(object).SetData(value.Bytes);
          } catch (const EReadError& e) {
            // The codec knows nothing of the settings text, so its error is raised again with the
            // line of the value.
            SettingsError<EReadError>(value.Line, e.Message());
          }
        });
    return i;
  }();
  return info;
}
const TClassInfo& TDIBImageItem::ClassInfo() const { return StaticClassInfo(); }

TDIBImageItem::TDIBImageItem(TCollection* collection) : TCollectionItem(collection) {}

void TDIBImageItem::SetDisplayName(const std::string& name) {
  FName = name;
  Changed(false);
}

void TDIBImageItem::SetPicture(TPixelBuffer picture) {
  // The buffer is taken by value and moved in, so a caller handing over a temporary, as SetData
  // does, pays for no copy of the pixels.
  FPicture = std::move(picture);
  Changed(false);
}

void TDIBImageItem::SetMasked(bool masked) {
  FMasked = masked;
  Changed(false);
}

void TDIBImageItem::SetTransparentColor(TColor color) {
  FTransparentColor = color;
  Changed(false);
}

TDrawOptions TDIBImageItem::DrawOptions(std::uint8_t opacity) const noexcept {
  TDrawOptions options;
  options.Opacity = opacity;
  options.Masked = FMasked;
  options.TransparentColor = ColorToPixel(FTransparentColor);
  return options;
}

const TClassInfo& TDIBImageCollection::StaticClassInfo() {
  static const TClassInfo info("TDIBImageCollection", &TOwnedCollection::StaticClassInfo());
  return info;
}
const TClassInfo& TDIBImageCollection::ClassInfo() const { return StaticClassInfo(); }

TDIBImageCollection::TDIBImageCollection(TDIBImageList* list)
    : TOwnedCollection(list, TDIBImageItem::StaticClassInfo()), FList(list) {}

TDIBImageCollection::~TDIBImageCollection() { Clear(); }

TDIBImageItem* TDIBImageCollection::GetItem(int index) const {
  // The downcast relies on the constructor, which gives the collection TDIBImageItem's class info,
  // whose item factory makes that type.
  return static_cast<TDIBImageItem*>(TCollection::GetItem(index));
}

// Which item changed is not passed on, so clients repaint even when another image of the list was
// altered.
void TDIBImageCollection::Update(TCollectionItem*) { FList->Changed(); }

// ---------------------------------------------------------------- image list

const TClassInfo& TDIBImageList::StaticClassInfo() {
  static const TClassInfo info = TClassInfo("TDIBImageList", &TComponent::StaticClassInfo())
                                     .Collection("Images", &TDIBImageList::Images)
                                     .SetComponentFactory([](TComponent* owner) -> TComponent* {
                                       return new TDIBImageList(owner);
                                     });
  return info;
}
const TClassInfo& TDIBImageList::ClassInfo() const { return StaticClassInfo(); }

TDIBImageList::TDIBImageList(TComponent* owner) : TComponent(owner), FImages(this) {}

TDIBImageList::~TDIBImageList() {
  // The member is emptied before the calls, so a client that unregisters itself while being told
  // does not disturb the loop.
  for (TDIBImageListClient* client : std::exchange(FClients, {})) client->ImageListGone();
}

const TDIBImageItem* TDIBImageList::Find(int index) const noexcept {
  // The range is tested here because GetItem raises on a bad index, and an exception leaving this
  // noexcept function would end the program. The index -1 of a fresh reference therefore simply
  // finds nothing.
  return index >= 0 && index < FImages.Count() ? FImages.GetItem(index) : nullptr;
}

void TDIBImageList::AddClient(TDIBImageListClient* client) {
  // A client is entered once however often it is added, so it gets one call per change.
  if (std::find(FClients.begin(), FClients.end(), client) == FClients.end()) FClients.push_back(client);
}

void TDIBImageList::RemoveClient(TDIBImageListClient* client) noexcept {
  FClients.erase(std::remove(FClients.begin(), FClients.end(), client), FClients.end());
}

void TDIBImageList::Changed() {
  // Runs over a copy, so a client may register or unregister from within its callback without
  // invalidating the iteration.
  for (TDIBImageListClient* client : std::vector<TDIBImageListClient*>(FClients)) client->ImageListChanged();
}

// ---------------------------------------------------------------- settings

const TClassInfo& TDIBSettings::StaticClassInfo() {
  static const TClassInfo info = [] {
    TClassInfo i("TDIBSettings", &TComponent::StaticClassInfo());
    i.AddProperty("Compressor", [](TPersistent& object, const TSettingsValue& value, TSettingsReader& reader) {
       const std::string name = TSettingsTraits<std::string>::Read(value, reader);
       try {
         static_cast<TDIBSettings&>(object).SetCompressor(name);
       } catch (const EConvertError& e) {
         SettingsError<EConvertError>(value.Line, e.Message());
       }
     }).SetComponentFactory([](TComponent* owner) -> TComponent* { return new TDIBSettings(owner); });
    return i;
  }();
  return info;
}
const TClassInfo& TDIBSettings::ClassInfo() const { return StaticClassInfo(); }

void TDIBSettings::SetCompressor(const std::string& name) {
  if (!SameText(name, kDIBCompressorName)) throw EConvertError("Unknown image compressor " + name);
  // Keeps the canonical spelling, not the caller's: the comparison ignores case, so "deltarun" is
  // accepted and stored as "DeltaRun".
  FCompressor = kDIBCompressorName;
}

// ---------------------------------------------------------------- references

TDIBImageReference::~TDIBImageReference() {
  // The pointer is null here when the list went first, because ImageListGone cleared it; otherwise
  // the list must forget this client before it disappears.
  if (FList) FList->RemoveClient(this);
}

void TDIBImageReference::SetImageList(TDIBImageList* list) {
  if (list == FList) return;
  if (FList) FList->RemoveClient(this);
  FList = list;
  if (FList) FList->AddClient(this);
  FControl.Invalidate();
}

void TDIBImageReference::SetImageIndex(int index) {
  // The index is not checked against the list, so it may be set before the list is assigned or
  // filled. Until an item exists there, Image gives nullptr.
  if (index == FIndex) return;
  FIndex = index;
  FControl.Invalidate();
}

TPixelBuffer ScalePicture(const TPixelBuffer& picture, int width, int height, int keepWidth, int keepHeight) {
  TPixelBuffer out(std::min(width, keepWidth), std::min(height, keepHeight));
  // A zero target size also leaves here or skips the loop, so the divisions by width and height
  // below never see zero.
  if (out.Width() == 0 || picture.Width() == 0 || picture.Height() == 0) return out;
  for (int y = 0; y < out.Height(); ++y) {
    // Source row of the target pixel's centre: floor((y + 1/2) * h / H).
    const int sy = static_cast<int>((2LL * y + 1) * picture.Height() / (2LL * height));
    // Columns follow the rule used for rows. From 4 source pixels to 2, targets 0 and 1 take 1 * 4
    // / 4 = 1 and 3 * 4 / 4 = 3. As 2x + 1 stays below 2 * width, the index stays below the source
    // width. Dividing by the full width, not the kept one, makes a clipped result match that part
    // of the whole scaled picture.
    TPixel* row = out.Row(y);
    const TPixel* source = picture.Row(sy);
    for (int x = 0; x < out.Width(); ++x) row[x] = source[(2LL * x + 1) * picture.Width() / (2LL * width)];
  }
  return out;
}

// ---------------------------------------------------------------- image

const TClassInfo& TDIBImage::StaticClassInfo() {
  static const TClassInfo info = TClassInfo("TDIBImage", &TGraphicControl::StaticClassInfo())
                                     .Property("ImageList", &TDIBImage::SetImageList)
                                     .Property("ImageIndex", &TDIBImage::SetImageIndex)
                                     .Property("Opacity", &TDIBImage::SetOpacity)
                                     .Property("Scale", &TDIBImage::SetScale)
                                     .Property("Stretch", &TDIBImage::SetStretch)
                                     .SetComponentFactory([](TComponent* owner) -> TComponent* {
                                       return new TDIBImage(owner);
                                     });
  return info;
}
const TClassInfo& TDIBImage::ClassInfo() const { return StaticClassInfo(); }

TDIBImage::TDIBImage(TComponent* owner) : TGraphicControl(owner) { SetBounds(0, 0, 105, 105); }

void TDIBImage::SetOpacity(std::uint8_t opacity) {
  if (opacity == FOpacity) return;
  FOpacity = opacity;
  Invalidate();
}

void TDIBImage::SetScale(int percent) {
  // Clamped before the comparison, so setting 0 while the scale is already 1 causes no repaint.
  percent = std::max(percent, 1);
  if (percent == FScale) return;
  FScale = percent;
  Invalidate();
}

void TDIBImage::SetStretch(bool stretch) {
  if (stretch == FStretch) return;
  FStretch = stretch;
  Invalidate();
}

void TDIBImage::Paint() {
  const TDIBImageItem* image = FImage.Image();
  if (!image || FOpacity == 0) return;
  const TDrawOptions options = image->DrawOptions(FOpacity);
  // At its natural size the stored picture is drawn directly, without building a scaled copy.
  if (!FStretch && FScale == 100) {
    Canvas().Draw(0, 0, image->Picture(), options);
    return;
  }
  // Scaled sizes round half up: 23 pixels at 50 % are 12.
  const auto scaled = [this](int size) {
    return static_cast<int>(std::min<long long>((2LL * size * FScale + 100) / 200, INT32_MAX));
  };
  // Stretch overrides Scale and fits each side separately, so proportions may change. A scaled
  // side can round down to nothing: 1 pixel at 49 % gives (98 + 100) / 200 = 0.
  const int width = FStretch ? Width() : scaled(image->Width());
  const int height = FStretch ? Height() : scaled(image->Height());
  // Only the part that falls inside the control is made.
  Canvas().Draw(0, 0, ScalePicture(image->Picture(), width, height, Width(), Height()), options);
}

// ---------------------------------------------------------------- container

const TClassInfo& TDIBImageContainer::StaticClassInfo() {
  static const TClassInfo info = TClassInfo("TDIBImageContainer", &TCustomControl::StaticClassInfo())
                                     .Property("ImageList", &TDIBImageContainer::SetImageList)
                                     .Property("ImageIndex", &TDIBImageContainer::SetImageIndex)
                                     .Property("TileMethod", &TDIBImageContainer::SetTileMethod)
                                     .Field("BorderDrawPosition", &TDIBImageContainer::BorderDrawPosition)
                                     .SetComponentFactory([](TComponent* owner) -> TComponent* {
                                       return new TDIBImageContainer(owner);
                                     });
  return info;
}
const TClassInfo& TDIBImageContainer::ClassInfo() const { return StaticClassInfo(); }

TDIBImageContainer::TDIBImageContainer(TComponent* owner) : TCustomControl(owner) { SetBounds(0, 0, 185, 41); }

void TDIBImageContainer::SetTileMethod(TTileMethod method) {
  if (method == FTileMethod) return;
  FTileMethod = method;
  Invalidate();
}

void TDIBImageContainer::Paint() {
  const TDIBImageItem* image = FImage.Image();
  // An empty image has to stop here: with a step of 0 the tiling loops would never end.
  if (!image || image->Width() == 0 || image->Height() == 0) return;
  const TDrawOptions options = image->DrawOptions(255);
  const int width = ClientWidth(), height = ClientHeight();
  switch (FTileMethod) {
    // An image larger than the client area starts at a negative offset: 50 pixels high in 41 gives
    // (41 - 50) / 2 = -4.
    case tmCenter:
      // An odd remainder leaves the extra pixel on the right and bottom.
      Canvas().Draw((width - image->Width()) / 2, (height - image->Height()) / 2, image->Picture(), options);
      break;
    case tmTile:
      // Tiles start until the edge is passed, so the last may overhang: 50-pixel tiles in a width
      // of 185 start at 0, 50, 100 and 150.
      for (int y = 0; y < height; y += image->Height())
        for (int x = 0; x < width; x += image->Width()) Canvas().Draw(x, y, image->Picture(), options);
      break;
    case tmStretch:
      Canvas().Draw(0, 0, ScalePicture(image->Picture(), width, height, width, height), options);
      break;
  }
}

// ---------------------------------------------------------------- fade label

const TClassInfo& TDIBFadeLabel::StaticClassInfo() {
  // The members bound with Field have no setter and so cause no repaint, unlike Opacity, which
  // goes through SetOpacity.
  static const TClassInfo info = TClassInfo("TDIBFadeLabel", &TLabel::StaticClassInfo())
                                     .Field("ColorHighlighted", &TDIBFadeLabel::ColorHighlighted)
                                     .Field("FrameCount", &TDIBFadeLabel::FrameCount)
                                     .Field("FrameDelay", &TDIBFadeLabel::FrameDelay)
                                     .Property("Opacity", &TDIBFadeLabel::SetOpacity)
                                     .SetComponentFactory([](TComponent* owner) -> TComponent* {
                                       return new TDIBFadeLabel(owner);
                                     });
  return info;
}
const TClassInfo& TDIBFadeLabel::ClassInfo() const { return StaticClassInfo(); }

TDIBFadeLabel::TDIBFadeLabel(TComponent* owner) : TLabel(owner) { SetAutoSize(false); }

void TDIBFadeLabel::SetOpacity(std::uint8_t opacity) {
  if (opacity == FOpacity) return;
  FOpacity = opacity;
  // The repaint picks up the new value through TextOpacity, which hands FOpacity to the label's
  // own drawing.
  Invalidate();
}

}  // namespace vornel
