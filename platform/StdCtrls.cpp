// Labels, combo boxes and scroll bars: what both faces share.
#include "platform/StdCtrls.h"

#include <algorithm>

#include "platform/NativeWindows.h"

namespace vornel {

namespace {
// The system's notification numbers of a combo box.
constexpr int kSelectionChanged = 1;
constexpr int kEditChanged = 5;
}  // namespace

// ---------------------------------------------------------------- TLabel

const TClassInfo& TLabel::StaticClassInfo() {
  // All five properties go through setters rather than straight into fields, so a value read from
  // settings refits or repaints the label just as one set from code does.
  static const TClassInfo info = TClassInfo("TLabel", &TGraphicControl::StaticClassInfo())
                                     .Property("Alignment", &TLabel::SetAlignment)
                                     .Property("AutoSize", &TLabel::SetAutoSize)
                                     .Property("Layout", &TLabel::SetLayout)
                                     .Property("Transparent", &TLabel::SetTransparent)
                                     .Property("WordWrap", &TLabel::SetWordWrap)
                                     .SetComponentFactory([](TComponent* owner) -> TComponent* {
                                       return new TLabel(owner);
                                     });
  return info;
}
const TClassInfo& TLabel::ClassInfo() const { return StaticClassInfo(); }

TLabel::TLabel(TComponent* owner) : TGraphicControl(owner) {
  // This size lasts only while AutoSize is off; otherwise AdjustBounds replaces it at once.
  SetBounds(0, 0, 65, 17);
  AdjustBounds();
}

// Alignment does not affect the measured size, so a repaint is enough; AdjustBounds consults it
// the next time the width changes.
void TLabel::SetAlignment(TAlignment alignment) {
  FAlignment = alignment;
  Invalidate();
}
// Turning this off leaves the label at its last fitted size, since AdjustBounds then returns at
// once.
void TLabel::SetAutoSize(bool value) {
  FAutoSize = value;
  AdjustBounds();
}
void TLabel::SetLayout(TTextLayout layout) {
  FLayout = layout;
  Invalidate();
}
void TLabel::SetTransparent(bool value) {
  FTransparent = value;
  Invalidate();
}
void TLabel::SetWordWrap(bool value) {
  FWordWrap = value;
  AdjustBounds();
  Invalidate();
}

// The new caption must be stored first, because AdjustBounds measures what Caption() answers.
void TLabel::SetCaption(const std::string& caption) {
  TGraphicControl::SetCaption(caption);
  AdjustBounds();
}

void TLabel::FontChanged() {
  TGraphicControl::FontChanged();
  AdjustBounds();
}

// The caption's lines: one, or broken at spaces to fit Width.
std::vector<std::string> TLabel::Lines(int width) const {
  const std::string text = Caption().empty() ? std::string(" ") : Caption();  // an empty label keeps a line's size
  // Without wrapping the width is ignored and the caption stays whole.
  if (!FWordWrap) return {text};
  std::vector<std::string> lines;
  std::string line;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find(' ', at);
    if (end == std::string::npos) end = text.size();
    const std::string word = text.substr(at, end - at);
    const std::string candidate = line.empty() ? word : line + " " + word;
    // The whole candidate is measured, with its joining space. With characters 10 wide and a width
    // of 80, "one two three" gives "one two" (70), then "three", since all of it would take 130.
    // The test for an empty line lets a word wider than the width stand alone instead of pushing
    // an empty line before it. The cast is there because Canvas() is not const; the text is only
    // measured.
    if (!line.empty() && const_cast<TLabel*>(this)->Canvas().TextWidth(candidate) > width) {
      lines.push_back(line);
      line = word;
    } else {
      line = candidate;
    }
    at = end + 1;
  }
  // The last line is still pending when the loop ends, so the result holds at least one line.
  lines.push_back(line);
  return lines;
}

// Fits the label to its caption, using the same Lines as Paint so that the measured and the drawn
// breaks agree. Callers run it after changing the caption, font or wrapping.
void TLabel::AdjustBounds() {
  if (!FAutoSize) return;
  TCanvas& canvas = Canvas();
  const std::vector<std::string> lines = Lines(Width());
  int width = 0;
  for (const std::string& line : lines) width = std::max(width, canvas.TextWidth(line));
  const int height = canvas.TextHeight("0") * static_cast<int>(lines.size());
  // A wrapped label keeps its width, since that is the limit its lines were broken at; only the
  // height follows the text.
  if (FWordWrap) width = Width();
  int left = Left();
  // Keeps the right edge in place: at Left 10 and width 65, a caption 40 wide moves Left to 35,
  // and the edge stays at 75. It must use the old Width(), so it comes before SetBounds.
  if (FAlignment == taRightJustify) left += Width() - width;
  SetBounds(left, Top(), width, height);
}

void TLabel::Paint() {
  TCanvas& canvas = Canvas();
  const TRect r = ClientRect();
  if (!FTransparent) canvas.FillRect(r, Color());
  const std::vector<std::string> lines = Lines(r.Width());
  const int lineHeight = canvas.TextHeight("0");
  const int total = lineHeight * static_cast<int>(lines.size());
  // Places the block of lines as a whole: two lines of 13 in a height of 50 start at 12 when
  // centred. Text taller than the label gives a negative start for centre and bottom.
  int y = FLayout == tlTop ? 0 : FLayout == tlCenter ? (r.Height() - total) / 2 : r.Height() - total;
  // The grey of a disabled label is put on the canvas's own font, so the colour is saved here and
  // restored after the last line; otherwise it would remain once the label is enabled again.
  const TColor saved = canvas.Font().Color();
  if (!Enabled()) canvas.Font().SetColor(clGrayText);
  for (const std::string& line : lines) {
    const int w = canvas.TextWidth(line);
    const int x = FAlignment == taLeftJustify ? 0 : FAlignment == taCenter ? (r.Width() - w) / 2 : r.Width() - w;
    canvas.TextRect(r, x, y, line, TextOpacity());
    y += lineHeight;
  }
  canvas.Font().SetColor(saved);
}

// ---------------------------------------------------------------- TComboBox

const TClassInfo& TComboBox::StaticClassInfo() {
  // DropDownCount and OnChange are stored directly, while the others run setters that check the
  // value or update the window. ItemIndex is checked against the items present when it is applied,
  // so the items have to be there before it.
  static const TClassInfo info = TClassInfo("TComboBox", &TWinControl::StaticClassInfo())
                                     .Field("DropDownCount", &TComboBox::DropDownCount)
                                     .Property("ItemHeight", &TComboBox::SetItemHeight)
                                     .Property("ItemIndex", &TComboBox::SetItemIndex)
                                     .Property("Style", &TComboBox::SetStyle)
                                     .Field("OnChange", &TComboBox::OnChange)
                                     .SetComponentFactory([](TComponent* owner) -> TComponent* {
                                       return new TComboBox(owner);
                                     });
  return info;
}
const TClassInfo& TComboBox::ClassInfo() const { return StaticClassInfo(); }

TComboBox::TComboBox(TComponent* owner) : TWinControl(owner) {
  SetColor(clWindow);
  SetBounds(0, 0, 145, 21);
  TabStop = true;
  FItems.OnChange = TNotifyEvent::Bind<&TComboBox::ItemsChanged>(this);
}

// The list is a member and outlives this body, so its event is unbound first; a later change to it
// can then not call into a half-destroyed combo box.
TComboBox::~TComboBox() { FItems.OnChange = TNotifyEvent(); }

// Selects an item from code. An index outside the list, including any index while the list is
// empty, becomes -1 and clears the text. OnChange is not called from here; NativeCommand does that
// for the window's own notifications.
void TComboBox::SetItemIndex(int index) {
  if (index < 0 || index >= FItems.Count()) index = -1;
  FItemIndex = index;
  FUserSelection = index;
  TControl::SetCaption(index >= 0 ? FItems[index] : std::string());  // the edit field shows the item
  // Set by hand because the call above goes to TControl and so passes by this class's SetCaption,
  // which would have recorded the text.
  FUserText = Caption();
  if (HandleAllocated()) SyncSelection();
}

void TComboBox::SetItemHeight(int height) {
  FItemHeight = std::max(height, 1);
  if (HandleAllocated()) SyncItems();
}

void TComboBox::SetStyle(TComboBoxStyle style) {
  // The style has to be stored before the window is made anew, so that the new one can take it up.
  FStyle = style;
  RecreateWnd();
}

void TComboBox::SetCaption(const std::string& text) {
  TWinControl::SetCaption(text);
  FUserText = text;
}

void TComboBox::ItemsChanged(TObject*) {
  // Drops a selection that now lies past the end: with index 2 of three items, removing one leaves
  // a count of 2 and the index becomes -1. The caption is not touched.
  if (FItemIndex >= FItems.Count()) {
    FItemIndex = -1;
    FUserSelection = -1;
  }
  if (HandleAllocated()) SyncItems();
  Invalidate();
}

void TComboBox::FontChanged() {
  TWinControl::FontChanged();
  if (HandleAllocated()) native::ApplyFont(Handle(), Font());
}

// Setters called before the window exists only fill fields, as their HandleAllocated tests show;
// the font and items are brought over here.
void TComboBox::CreateWindowHandle() {
  native::ApplyFont(Handle(), Font());
  SyncItems();
}

void TComboBox::NativeCommand(int notification) {
  if (notification == kSelectionChanged) {
    FItemIndex = WindowSelection();
    if (FItemIndex >= FItems.Count()) FItemIndex = -1;
    // The item's text is taken from the list because the system sends this notification before the
    // edit field shows the new choice. The window's text serves only when no item is selected.
    TControl::SetCaption(FItemIndex >= 0 ? FItems[FItemIndex] : WindowText());
    Change();
  } else if (notification == kEditChanged) {
    FItemIndex = WindowSelection();
    if (FItemIndex >= FItems.Count()) FItemIndex = -1;
    // Here the edit field already holds what was typed, so the window is the source. Change comes
    // last in both branches, so a handler sees the new index and caption.
    TControl::SetCaption(WindowText());
    Change();
  }
}

void TComboBox::Change() {
  if (OnChange.Assigned()) OnChange(this);
}

void TComboBox::PaintWindow(TCanvas& canvas) {
  // The plain look of the model: a sunken white field with the text and
  // the drop-down button.
  const TRect r = ClientRect();
  canvas.FillRect(r, Color());
  canvas.Frame3D(r, clBtnShadow, clBtnHighlight, 1);
  // In a client area of 145 by 21 the button is 17 wide and spans 127 to 144; a lower box shrinks
  // it to its height less the two border lines.
  const int button = std::min(r.Height() - 2, 17);
  const TRect b{r.Right - 1 - button, 1, r.Right - 1, r.Bottom - 1};
  canvas.FillRect(b, clBtnFace);
  canvas.Frame3D(b, clBtnHighlight, clBtnShadow, 1);
  const int cx = (b.Left + b.Right) / 2, cy = (b.Top + b.Bottom) / 2;
  // Draws the arrow as four rows, each a pixel shorter at both ends: 7, 5, 3 and 1 wide.
  for (int i = 0; i < 4; ++i) canvas.FillRect({cx - 3 + i, cy - 1 + i, cx + 4 - i, cy + i}, clBtnText);
  canvas.Font().Assign(Font());
  const TRect text{3, 1, b.Left - 1, r.Bottom - 1};
  canvas.TextRect(text, 3, (r.Height() - canvas.TextHeight("0")) / 2, Caption());
}

// ---------------------------------------------------------------- TScrollBar

const TClassInfo& TScrollBar::StaticClassInfo() {
  static const TClassInfo info = TClassInfo("TScrollBar", &TWinControl::StaticClassInfo())
                                     .Property("Kind", &TScrollBar::SetKind)
                                     .Field("LargeChange", &TScrollBar::LargeChange)
                                     .Property("Max", &TScrollBar::SetMax)
                                     .Property("Min", &TScrollBar::SetMin)
                                     .Property("Position", &TScrollBar::SetPosition)
                                     .Field("SmallChange", &TScrollBar::SmallChange)
                                     .Field("OnChange", &TScrollBar::OnChange)
                                     .SetComponentFactory([](TComponent* owner) -> TComponent* {
                                       return new TScrollBar(owner);
                                     });
  return info;
}
const TClassInfo& TScrollBar::ClassInfo() const { return StaticClassInfo(); }

TScrollBar::TScrollBar(TComponent* owner) : TWinControl(owner) {
  SetBounds(0, 0, 121, 17);
  TabStop = true;
}

void TScrollBar::SetKind(TScrollBarKind kind) {
  // Without this return, setting the same kind twice would swap width and height back.
  if (kind == FKind) return;
  FKind = kind;
  // A bar of 121 by 17 becomes 17 by 121, so sizes meant for the new direction must be set after
  // Kind.
  SetBounds(Left(), Top(), Height(), Width());  // turned on its side
  RecreateWnd();
}

void TScrollBar::SetParams(int position, int min, int max) {
  // Checked before any field changes, so a refused range leaves the bar as it was; std::clamp also
  // requires min not to exceed max.
  if (max < min) throw EInvalidOperation("Scrollbar property out of range");
  position = std::clamp(position, min, max);
  // Compared after clamping and before the field is overwritten: cutting the range 0 to 100 down
  // to 0 to 50 moves a position of 80 to 50 and counts as a move, while a request that clamps to
  // the present position does not.
  const bool moved = position != FPosition;
  FMin = min;
  FMax = max;
  FPosition = position;
  if (HandleAllocated()) SyncWindow();
  Invalidate();
  // Comes last so that the handler finds range, position and window in agreement. Moves made from
  // code are reported too, unlike a combo box's SetItemIndex.
  if (moved) Change();
}

// Turns a scroll action of the window into a target position. Steps start from FPosition; the
// position argument counts only for scPosition and scTrack.
void TScrollBar::NativeScroll(TScrollCode code, int position) {
  int target = FPosition;
  switch (code) {
    case scLineUp: target -= SmallChange; break;
    case scLineDown: target += SmallChange; break;
    case scPageUp: target -= LargeChange; break;
    case scPageDown: target += LargeChange; break;
    case scPosition:
    case scTrack: target = position; break;
    case scTop: target = FMin; break;
    case scBottom: target = FMax; break;
    // Marks only the end of a scroll, so there is nothing to move.
    case scEndScroll: return;
  }
  SetPosition(target);
}

void TScrollBar::Change() {
  if (OnChange.Assigned()) OnChange(this);
}

// Brings over the range and position set while there was no window to update.
void TScrollBar::CreateWindowHandle() { SyncWindow(); }

void TScrollBar::PaintWindow(TCanvas& canvas) {
  // The plain look of the model: the track, the two arrow buttons and the thumb.
  const TRect r = ClientRect();
  canvas.FillRect(r, clBtnHighlight);
  canvas.FillRect(r, clBtnFace, 128);  // the light track between the buttons
  const bool horizontal = FKind == sbHorizontal;
  const int length = horizontal ? r.Width() : r.Height(), thickness = horizontal ? r.Height() : r.Width();
  // On a short bar the two buttons share the length: 20 long and 17 thick gives 10 each, leaving
  // no track and so no thumb.
  const int button = std::min(thickness, length / 2);
  // Draws a raised box at a distance along the bar, so the code below need not care about the
  // direction.
  auto box = [&](int from, int size) {
    const TRect b = horizontal ? TRect{from, 0, from + size, r.Bottom} : TRect{0, from, r.Right, from + size};
    canvas.FillRect(b, clBtnFace);
    canvas.Frame3D(b, clBtnHighlight, clBtnShadow, 1);
  };
  box(0, button);
  box(length - button, button);
  const int track = length - 2 * button, thumb = std::min(std::max(thickness, 8), track);
  if (track <= 0) return;
  const int span = FMax - FMin;
  // Scales the position to the room the thumb can travel. A bar of 121 by 17 has a track of 87 and
  // a thumb of 17; position 50 of 0 to 100 gives 50 * 70 / 100 = 35, drawn at 52. The product is
  // formed in long long so that large ranges do not overflow it, and an empty range puts the thumb
  // at the start.
  const int at = span > 0 ? static_cast<int>(static_cast<long long>(FPosition - FMin) * (track - thumb) / span) : 0;
  box(button + at, thumb);
}

}  // namespace vornel
