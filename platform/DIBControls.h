// The skinned controls: a list of 32-bit images kept compressed in the
// settings, images drawn with an opacity and a scale, a container that paints
// its background image under its children, a label whose text fades, and the
// pack's settings component.
//
// The compositing is the window layer's (platform/Graphics.h) on both faces:
// every control paints into the pixels its window composes, so nothing here
// differs between Linux and Windows but the text rasteriser underneath.
//
// Threads: everything here is [main-thread], as the controls are.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Classes.h"
#include "platform/Controls.h"
#include "platform/Graphics.h"
#include "platform/Settings.h"
#include "platform/SettingsEnums.h"
#include "platform/StdCtrls.h"

namespace vornel {

// ---------------------------------------------------------------- stored images
//
// An image is stored as the bytes
//   "VDIB", version 1, width and height as 16-bit little-endian numbers,
// followed by its pixels, row by row from the top, each pixel the 32-bit
// word 0xAARRGGBB as a difference to its predictor (byte by byte, modulo 256:
// the pixel to its left, for a row's first pixel the one above it, for the
// very first pixel 0), and those words run-length coded:
//   a byte n < 128 is followed by n + 1 words taken as they are,
//   a byte n >= 128 by one word that stands n - 126 times (2 .. 129).
// Smooth skins become long runs of equal differences.

// The stored form of a picture (width and height at most 65535).
std::vector<std::uint8_t> EncodeDIBImage(const TPixelBuffer& picture);
// The picture back; raises EReadError "Invalid image data: <reason>" for
// anything that is not exactly one stored image.
TPixelBuffer DecodeDIBImage(const std::vector<std::uint8_t>& data);

// The codec's name, as TDIBSettings names it.
inline constexpr const char* kDIBCompressorName = "DeltaRun";

class TDIBImageList;

// One image of a list: its name, pixels and transparent colour.
class TDIBImageItem : public TCollectionItem {
 public:
  explicit TDIBImageItem(TCollection* collection);

  std::string GetDisplayName() const override { return FName; }
  void SetDisplayName(const std::string& name) override;
  const TPixelBuffer& Picture() const noexcept { return FPicture; }
  void SetPicture(TPixelBuffer picture);
  int Width() const noexcept { return FPicture.Width(); }
  int Height() const noexcept { return FPicture.Height(); }
  // Pixels of TransparentColor (compared without their alpha byte) are not
  // drawn while Masked holds.
  bool Masked() const noexcept { return FMasked; }
  void SetMasked(bool masked);
  TColor TransparentColor() const noexcept { return FTransparentColor; }
  void SetTransparentColor(TColor color);
  // The stored form (settings property Data).
  std::vector<std::uint8_t> Data() const { return EncodeDIBImage(FPicture); }
  void SetData(const std::vector<std::uint8_t>& data) { SetPicture(DecodeDIBImage(data)); }

  // Drawing options for this image at an opacity.
  TDrawOptions DrawOptions(std::uint8_t opacity) const noexcept;

  const TClassInfo& ClassInfo() const override;
  static const TClassInfo& StaticClassInfo();

 private:
  std::string FName;
  TPixelBuffer FPicture;
  bool FMasked = false;
  TColor FTransparentColor = clBlack;
};

class TDIBImageCollection : public TOwnedCollection {
 public:
  explicit TDIBImageCollection(TDIBImageList* list);
  ~TDIBImageCollection() override;
  TDIBImageItem* GetItem(int index) const;  // EListError on a bad index

  const TClassInfo& ClassInfo() const override;
  static const TClassInfo& StaticClassInfo();

 protected:
  void Update(TCollectionItem* item) override;

 private:
  TDIBImageList* FList;
};

// Something that draws images of a list: told when the list changes or goes.
class TDIBImageListClient {
 public:
  virtual void ImageListChanged() = 0;
  // The list is being destroyed: drop the reference.
  virtual void ImageListGone() noexcept = 0;

 protected:
  ~TDIBImageListClient() = default;
};

// A non-visual list of images, referred to by index.
class TDIBImageList : public TComponent {
 public:
  explicit TDIBImageList(TComponent* owner);
  // Tells its clients, which forget it.
  ~TDIBImageList() override;

  TDIBImageCollection& Images() noexcept { return FImages; }
  int Count() const noexcept { return FImages.Count(); }
  // nullptr for an index outside the list.
  const TDIBImageItem* Find(int index) const noexcept;

  void AddClient(TDIBImageListClient* client);
  void RemoveClient(TDIBImageListClient* client) noexcept;

  const TClassInfo& ClassInfo() const override;
  static const TClassInfo& StaticClassInfo();

 private:
  friend class TDIBImageCollection;
  void Changed();
  TDIBImageCollection FImages;
  std::vector<TDIBImageListClient*> FClients;
};

// The pack's settings: names the compressor its images are stored with.
class TDIBSettings : public TComponent {
 public:
  explicit TDIBSettings(TComponent* owner) : TComponent(owner) {}
  const std::string& Compressor() const noexcept { return FCompressor; }
  // EConvertError "Unknown image compressor %s" for a name the pack cannot read.
  void SetCompressor(const std::string& name);

  const TClassInfo& ClassInfo() const override;
  static const TClassInfo& StaticClassInfo();

 private:
  std::string FCompressor = kDIBCompressorName;
};

// A reference to an image of a list, kept valid while the list lives.
class TDIBImageReference : public TDIBImageListClient {
 public:
  explicit TDIBImageReference(TControl& control) : FControl(control) {}
  ~TDIBImageReference();
  TDIBImageReference(const TDIBImageReference&) = delete;
  TDIBImageReference& operator=(const TDIBImageReference&) = delete;

  TDIBImageList* ImageList() const noexcept { return FList; }
  void SetImageList(TDIBImageList* list);
  int ImageIndex() const noexcept { return FIndex; }
  void SetImageIndex(int index);
  // The image, or nullptr when there is no list or the index is outside it.
  const TDIBImageItem* Image() const noexcept { return FList ? FList->Find(FIndex) : nullptr; }

  void ImageListChanged() override { FControl.Invalidate(); }
  void ImageListGone() noexcept override { FList = nullptr; }

 private:
  TControl& FControl;
  TDIBImageList* FList = nullptr;
  int FIndex = -1;
};

// The top-left KeepWidth x KeepHeight pixels (at most) of a picture scaled
// to Width x Height by nearest pixels: each target pixel takes the source
// pixel under its centre.
TPixelBuffer ScalePicture(const TPixelBuffer& picture, int width, int height, int keepWidth, int keepHeight);

// An image of a list at the control's top-left corner, drawn with Opacity
// (0 transparent .. 255 opaque), at Scale percent of its size, or stretched
// over the whole control. Without an image it draws nothing and still takes
// the mouse: an invisible area.
class TDIBImage : public TGraphicControl {
 public:
  explicit TDIBImage(TComponent* owner);

  TDIBImageList* ImageList() const noexcept { return FImage.ImageList(); }
  void SetImageList(TDIBImageList* list) { FImage.SetImageList(list); }
  int ImageIndex() const noexcept { return FImage.ImageIndex(); }
  void SetImageIndex(int index) { FImage.SetImageIndex(index); }
  std::uint8_t Opacity() const noexcept { return FOpacity; }
  void SetOpacity(std::uint8_t opacity);
  // Percent of the image's size; values below 1 count as 1.
  int Scale() const noexcept { return FScale; }
  void SetScale(int percent);
  bool Stretch() const noexcept { return FStretch; }
  void SetStretch(bool stretch);

  const TClassInfo& ClassInfo() const override;
  static const TClassInfo& StaticClassInfo();

 protected:
  void Paint() override;

 private:
  TDIBImageReference FImage{*this};
  std::uint8_t FOpacity = 255;
  int FScale = 100;
  bool FStretch = false;
};

enum TTileMethod : std::uint8_t { tmCenter, tmTile, tmStretch };
template <>
struct TEnumNames<TTileMethod> {
  static constexpr TEnumEntry<TTileMethod> Entries[] = {VORNEL_ENUM_ENTRY(TTileMethod, tmCenter),
                                                        VORNEL_ENUM_ENTRY(TTileMethod, tmTile),
                                                        VORNEL_ENUM_ENTRY(TTileMethod, tmStretch)};
};

enum TBorderDrawPosition : std::uint8_t { bdOverControls, bdUnderControls };
template <>
struct TEnumNames<TBorderDrawPosition> {
  static constexpr TEnumEntry<TBorderDrawPosition> Entries[] = {
      VORNEL_ENUM_ENTRY(TBorderDrawPosition, bdOverControls),
      VORNEL_ENUM_ENTRY(TBorderDrawPosition, bdUnderControls)};
};

// A windowed container that paints its colour, then its image (centred,
// tiled from the top-left corner, or stretched over the client area), then
// its graphic children in z-order; the mouse goes to the topmost child under
// it (TWinControl's routing).
class TDIBImageContainer : public TCustomControl {
 public:
  explicit TDIBImageContainer(TComponent* owner);

  TDIBImageList* ImageList() const noexcept { return FImage.ImageList(); }
  void SetImageList(TDIBImageList* list) { FImage.SetImageList(list); }
  int ImageIndex() const noexcept { return FImage.ImageIndex(); }
  void SetImageIndex(int index) { FImage.SetImageIndex(index); }
  TTileMethod TileMethod() const noexcept { return FTileMethod; }
  void SetTileMethod(TTileMethod method);
  // Where a border would be drawn relative to the children. The pack keeps
  // no border images, so no border is drawn either way.
  TBorderDrawPosition BorderDrawPosition = bdOverControls;

  const TClassInfo& ClassInfo() const override;
  static const TClassInfo& StaticClassInfo();

 protected:
  void Paint() override;

 private:
  TDIBImageReference FImage{*this};
  TTileMethod FTileMethod = tmCenter;
};

// A label whose text is drawn with an Opacity (0 hides it, 255 is solid),
// so a caller can fade it out step by step; layout, transparency and word
// wrap are the label's. It keeps the size it is given (no AutoSize).
//
// ColorHighlighted, FrameCount and FrameDelay describe the colour the text
// would fade to while highlighted, in FrameCount steps of FrameDelay ms; the
// window layer reports no pointer entering or leaving a control, so nothing
// highlights a label and they are kept as set.
class TDIBFadeLabel : public TLabel {
 public:
  explicit TDIBFadeLabel(TComponent* owner);

  std::uint8_t Opacity() const noexcept { return FOpacity; }
  void SetOpacity(std::uint8_t opacity);
  TColor ColorHighlighted = clNone;
  int FrameCount = 0;
  int FrameDelay = 0;

  const TClassInfo& ClassInfo() const override;
  static const TClassInfo& StaticClassInfo();

 protected:
  std::uint8_t TextOpacity() const override { return FOpacity; }

 private:
  std::uint8_t FOpacity = 255;
};

}  // namespace vornel
