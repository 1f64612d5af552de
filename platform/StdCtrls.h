// Standard controls: labels, combo boxes, scroll bars.
//
// On Windows the combo box and the scroll bar are the system's own controls
// (COMBOBOX, SCROLLBAR), whose notifications reach OnChange through their
// parent's window procedure; on Linux they are models with the same
// properties and events, painted in a plain look. The label is windowless
// on both, drawn by the layer's compositor.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Classes.h"
#include "platform/Controls.h"

namespace vornel {

enum TTextLayout : std::uint8_t { tlTop, tlCenter, tlBottom };
template <>
struct TEnumNames<TTextLayout> {
  static constexpr TEnumEntry<TTextLayout> Entries[] = {VORNEL_ENUM_ENTRY(TTextLayout, tlTop),
                                                        VORNEL_ENUM_ENTRY(TTextLayout, tlCenter),
                                                        VORNEL_ENUM_ENTRY(TTextLayout, tlBottom)};
};

// A windowless text. With AutoSize (the default) a new caption or font
// resizes it to the text (the right edge stays for right-justified text;
// with WordWrap only the height follows).
class TLabel : public TGraphicControl {
 public:
  explicit TLabel(TComponent* owner);

  TAlignment Alignment() const noexcept { return FAlignment; }
  void SetAlignment(TAlignment alignment);
  bool AutoSize() const noexcept { return FAutoSize; }
  void SetAutoSize(bool value);
  TTextLayout Layout() const noexcept { return FLayout; }
  void SetLayout(TTextLayout layout);
  bool Transparent() const noexcept { return FTransparent; }
  void SetTransparent(bool value);
  bool WordWrap() const noexcept { return FWordWrap; }
  void SetWordWrap(bool value);

  void SetCaption(const std::string& caption) override;

  const TClassInfo& ClassInfo() const override;
  static const TClassInfo& StaticClassInfo();

 protected:
  void Paint() override;
  void FontChanged() override;
  void AdjustBounds();
  // How solid the text is drawn: 0 (not at all) .. 255; a label that fades
  // its text answers less.
  virtual std::uint8_t TextOpacity() const { return 255; }

 private:
  std::vector<std::string> Lines(int width) const;
  TAlignment FAlignment = taLeftJustify;
  bool FAutoSize = true;
  TTextLayout FLayout = tlTop;
  bool FTransparent = false;
  bool FWordWrap = false;
};

enum TComboBoxStyle : std::uint8_t { csDropDown, csSimple, csDropDownList };
template <>
struct TEnumNames<TComboBoxStyle> {
  static constexpr TEnumEntry<TComboBoxStyle> Entries[] = {VORNEL_ENUM_ENTRY(TComboBoxStyle, csDropDown),
                                                           VORNEL_ENUM_ENTRY(TComboBoxStyle, csSimple),
                                                           VORNEL_ENUM_ENTRY(TComboBoxStyle, csDropDownList)};
};

// A list of items to pick from, with an edit field (csDropDown). OnChange
// fires when the user picks an item or edits the text, not when the
// program sets ItemIndex or Text.
class TComboBox : public TWinControl {
 public:
  explicit TComboBox(TComponent* owner);
  ~TComboBox() override;

  TStrings& Items() noexcept { return FItems; }
  // -1: none; setting an index outside the items selects none.
  int ItemIndex() const noexcept { return FItemIndex; }
  void SetItemIndex(int index);
  int ItemHeight() const noexcept { return FItemHeight; }
  void SetItemHeight(int height);
  TComboBoxStyle Style() const noexcept { return FStyle; }
  void SetStyle(TComboBoxStyle style);
  int DropDownCount = 8;
  TNotifyEvent OnChange;

  void SetCaption(const std::string& text) override;
  void NativeCommand(int notification) override;
  bool NativePainting() const override;

  const TClassInfo& ClassInfo() const override;
  static const TClassInfo& StaticClassInfo();

 protected:
  void CreateParams(TCreateParams& params) override;
  void CreateWindowHandle() override;
  void PaintWindow(TCanvas& canvas) override;
  virtual void Change();

 private:
  friend void UserSelectItem(TComboBox& box, int index);
  friend void UserEditText(TComboBox& box, const std::string& text);
  void ItemsChanged(TObject*);
  void FontChanged() override;
  int WindowHeight() const override;
  void SyncItems();      // the window's list from Items
  void SyncSelection();  // the window's selection and text
  int WindowSelection() const;
  std::string WindowText() const;
  TStrings FItems;
  int FUserSelection = -1;  // Linux: the model's selection as the user left it
  std::string FUserText;    // Linux: the model's edit text as the user left it
  int FItemIndex = -1;
  int FItemHeight = 13;
  TComboBoxStyle FStyle = csDropDown;
};

// [main-thread] A user's choice through the same path as the system's own
// notification (Windows: the list's selection, then CBN_SELCHANGE to the
// parent; Linux: the model's notification), for tests and tools.
void UserSelectItem(TComboBox& box, int index);
// A user typing Text into the edit field (CBN_EDITCHANGE).
void UserEditText(TComboBox& box, const std::string& text);

enum TScrollBarKind : std::uint8_t { sbHorizontal, sbVertical };
template <>
struct TEnumNames<TScrollBarKind> {
  static constexpr TEnumEntry<TScrollBarKind> Entries[] = {VORNEL_ENUM_ENTRY(TScrollBarKind, sbHorizontal),
                                                           VORNEL_ENUM_ENTRY(TScrollBarKind, sbVertical)};
};

// A scroll bar: the user's scrolling moves Position by SmallChange or
// LargeChange or to the thumb; OnChange fires whenever Position changes,
// by the user or the program.
class TScrollBar : public TWinControl {
 public:
  explicit TScrollBar(TComponent* owner);

  TScrollBarKind Kind() const noexcept { return FKind; }
  void SetKind(TScrollBarKind kind);
  int Min() const noexcept { return FMin; }
  int Max() const noexcept { return FMax; }
  int Position() const noexcept { return FPosition; }
  void SetMin(int value) { SetParams(FPosition, value, FMax); }
  void SetMax(int value) { SetParams(FPosition, FMin, value); }
  void SetPosition(int value) { SetParams(value, FMin, FMax); }
  // Raises EInvalidOperation "Scrollbar property out of range" when Max <
  // Min; the position is kept inside the range.
  void SetParams(int position, int min, int max);
  int SmallChange = 1;
  int LargeChange = 1;
  TNotifyEvent OnChange;

  void NativeScroll(TScrollCode code, int position) override;
  bool NativePainting() const override;

  const TClassInfo& ClassInfo() const override;
  static const TClassInfo& StaticClassInfo();

 protected:
  void CreateParams(TCreateParams& params) override;
  void CreateWindowHandle() override;
  void PaintWindow(TCanvas& canvas) override;
  virtual void Change();

 private:
  void SyncWindow();
  TScrollBarKind FKind = sbHorizontal;
  int FMin = 0, FMax = 100, FPosition = 0;
};

// [main-thread] A user's scrolling through the same path as the system's
// own (Windows: WM_HSCROLL / WM_VSCROLL to the parent; Linux: the model's
// notification); Position is the thumb's for scPosition and scTrack.
void UserScroll(TScrollBar& bar, TScrollCode code, int position = 0);

}  // namespace vornel
