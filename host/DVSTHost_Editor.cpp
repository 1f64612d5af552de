// The editor of a plug-in object: the plug-in's own, opened in a window the
// caller provides, or a parameter editor the host builds of standard
// controls for a plug-in without one.
//
// Threads: everything here is [main-thread], the thread that owns the
// windows; the change handlers run from its message loop.
#include <algorithm>
#include <memory>
#include <string>

#include "host/DVSTHost.h"
#include "platform/ComCtrls.h"
#include "platform/Controls.h"
#include "platform/Math.h"
#include "platform/StdCtrls.h"
#include "platform/SysUtils.h"

namespace vornel {

namespace {

// The control position for a parameter value on a scale of 0..Scale: a value
// outside 0..1, or not a number, puts it at the nearer end (the controls would
// clamp it anyway; this keeps the conversion to an integer defined).
int PositionOf(float value, int scale) {
  if (!(value > 0.0f)) return 0;  // also NaN
  if (value >= 1.0f) return scale;
  return static_cast<int>(Round(static_cast<long double>(value) * scale));
}

template <class T>
T* Named(TWinControl* parent, const char* name) {
  return parent ? dynamic_cast<T*>(parent->FindComponent(name)) : nullptr;
}

}  // namespace

// ---------------------------------------------------------------- requests

void TVstPlugIn::EditGetRect(TERect& rect) {
  rect = TERect{};
  if (!FActive) return;
  PERect given = nullptr;
  VstDispatch(effEditGetRect, 0, 0, &given);
  if (given) rect = *given;
}

void TVstPlugIn::EditOpen(void* parentWindow) { FEditVisible = VstDispatch(effEditOpen, 0, 0, parentWindow) > 0; }

void TVstPlugIn::EditClose() {
  if (FEditVisible) VstDispatch(effEditClose);
  FEditVisible = false;
}

std::int32_t TVstPlugIn::EditIdle() {
  return FEditVisible ? static_cast<std::int32_t>(VstDispatch(effEditIdle)) : 0;
}

// ---------------------------------------------------------------- showing and closing

TWinControl* TVstPlugIn::EditorParent() const noexcept {
  return FEditorParentAlive && *FEditorParentAlive ? FEditorParent : nullptr;
}

void TVstPlugIn::SetEditorParent(TWinControl* parent) {
  FEditorParent = parent;
  FEditorParentAlive = parent ? parent->AliveToken() : nullptr;
}

void TVstPlugIn::ShowEdit(TWinControl* parent) {
  if (!Effect) return;
  if (!parent) throw EInvalidOperation("ShowEdit needs a parent control");
  if (EffectOptions().Contains(effFlagsHasEditor)) {
    if (!FEditVisible) {
      EditOpen(parent->Handle());
      EditIdle();
    }
  } else if (!FEditVisible || EditorParent() != parent) {
    if (FEditVisible) FreeHostMadeEditor();
    FEditVisible = false;
    // The handlers find the controls through EditorParent, also while the
    // editor is being built.
    SetEditorParent(parent);
    try {
      if (FGUIStyle == gsOld)
        BuildParameterBox(*parent);
      else
        BuildParameterList(*parent);
    } catch (...) {
      FreeHostMadeEditor();
      throw;
    }
    FEditVisible = true;
  }
  if (OnShowEdit.Assigned()) OnShowEdit(this, EditorParent());
}

void TVstPlugIn::CloseEdit() {
  if (!Effect) return;
  if (OnCloseEdit.Assigned()) OnCloseEdit(this);
  if (EffectOptions().Contains(effFlagsHasEditor))
    EditClose();
  else
    FreeHostMadeEditor();
  FEditVisible = false;
}

void TVstPlugIn::FreeHostMadeEditor(bool everyName) noexcept {
  TWinControl* parent = EditorParent();
  if (!parent) return;
  try {
    if (FGUIStyle == gsOld) {
      for (const char* name : {"ParamBox", "ParamBar", "LbL"}) Free(parent->FindComponent(name));
    } else {
      for (const char* stem : {"ParamBar", "LbL"})
        for (int i = 0;; ++i) {
          TComponent* control = parent->FindComponent(stem + std::to_string(i));
          if (!control && !(everyName && i < FListBuilt)) break;
          Free(control);
        }
    }
  } catch (...) {
    // A control's destructor passes nothing on; the rest stay with their owner.
  }
}

// ---------------------------------------------------------------- the host-made editor

void TVstPlugIn::BuildParameterBox(TWinControl& parent) {
  auto* label = new TLabel(&parent);
  label->SetParent(&parent);
  label->SetName("LbL");
  label->SetCaption("");
  label->SetAlignment(taCenter);
  label->SetLeft(10);
  label->SetTop(64);

  auto* bar = new TTrackBar(&parent);
  bar->SetParent(&parent);
  bar->SetName("ParamBar");
  bar->SetAnchors({akLeft, akTop, akRight});
  bar->SetLeft(5);
  bar->SetTop(33);
  bar->SetOrientation(trHorizontal);
  bar->SetWidth(parent.Width() - 4 * bar->Left());
  bar->SetHeight(32);
  bar->SetFrequency(1);
  bar->SetPosition(0);
  bar->SetSelEnd(0);
  bar->SetSelStart(0);
  bar->SetTabOrder(3);
  bar->SetMin(0);
  bar->SetMax(100);
  bar->OnChange = TNotifyEvent::Bind<&TVstPlugIn::ParamBarChange>(this);
  bar->SetTickMarks(tmBottomRight);
  bar->SetTickStyle(tsNone);

  auto* box = new TComboBox(&parent);
  box->SetParent(&parent);
  box->SetName("ParamBox");
  for (std::int32_t i = 0; i < FNumParams; ++i) box->Items().Add(GetParamName(i));
  box->SetAnchors({akLeft, akTop, akRight});
  box->SetLeft(4);
  box->SetTop(5);
  box->SetWidth(parent.Width() - 4 * box->Left());
  box->SetHeight(21);
  box->SetItemHeight(13);
  box->SetTabOrder(2);
  box->OnChange = TNotifyEvent::Bind<&TVstPlugIn::ParamBoxChange>(this);
  box->SetText("");
  box->SetItemIndex(0);  // none without parameters

  ParamBoxChange(nullptr);
}

void TVstPlugIn::BuildParameterList(TWinControl& parent) {
  FListBuilt = FNumParams;
  int nameWidth = 0;
  {
    std::unique_ptr<TLabel> measure(new TLabel(nullptr));
    measure->SetParent(&parent);
    measure->SetAlignment(taCenter);
    for (std::int32_t i = 0; i < FNumParams; ++i)
      nameWidth = std::max(nameWidth, measure->Canvas().TextWidth(GetParamName(i) + ":_"));
  }
  for (std::int32_t i = 0; i < FNumParams; ++i) {
    auto* bar = new TScrollBar(&parent);
    bar->SetParent(&parent);
    bar->SetName("ParamBar" + std::to_string(i));
    bar->SetAnchors({akLeft, akTop, akRight});
    bar->SetKind(sbHorizontal);
    bar->LargeChange = 10;
    bar->SetHeight(16);
    bar->SetTop(16 * i + 2);
    bar->Tag = i;
    bar->SetLeft(nameWidth + 2);
    bar->SetWidth(parent.Width() - bar->Left() - 4);
    bar->SetMin(0);
    bar->SetMax(1000);
    bar->SetTabOrder(i + 3);
    bar->SetPosition(PositionOf(GetParameter(i), 1000));
    // After the position: building the editor changes no parameter.
    bar->OnChange = TNotifyEvent::Bind<&TVstPlugIn::ParamScrollBarChange>(this);

    auto* label = new TLabel(&parent);
    label->SetParent(&parent);
    label->SetName("LbL" + std::to_string(i));
    label->SetCaption(GetParamName(i) + ":");
    label->SetHeight(16);
    label->SetAlignment(taCenter);
    label->SetLeft(2);
    label->SetTop(16 * i + 2);
  }
}

void TVstPlugIn::ParamBoxChange(TObject*) {
  try {
    TWinControl* parent = EditorParent();
    auto* bar = Named<TTrackBar>(parent, "ParamBar");
    auto* box = Named<TComboBox>(parent, "ParamBox");
    if (!bar || !box) return;
    const int i = box->ItemIndex();
    if (i >= 0 && i < FNumParams) bar->SetPosition(PositionOf(GetParameter(i), 100));
  } catch (...) {
    // A failing plug-in leaves the bar where it was.
  }
}

void TVstPlugIn::ParamBarChange(TObject* sender) {
  TWinControl* parent = EditorParent();
  auto* box = Named<TComboBox>(parent, "ParamBox");
  auto* bar = dynamic_cast<TTrackBar*>(sender);
  if (!bar) bar = Named<TTrackBar>(parent, "ParamBar");
  if (!box || !bar) return;
  // No item chosen, or text typed into the box: no parameter.
  const int i = box->ItemIndex();
  if (i < 0 || i >= FNumParams) return;
  SetParameter(i, static_cast<float>(bar->Position() * 0.01L));
  if (auto* label = Named<TLabel>(parent, "LbL")) label->SetCaption("Value: " + GetParamDisplay(i) + GetParamLabel(i));
}

void TVstPlugIn::ParamScrollBarChange(TObject* sender) {
  try {
    auto* bar = dynamic_cast<TScrollBar*>(sender);
    if (!bar) return;
    SetParameter(bar->Tag, static_cast<float>(bar->Position() * 0.001L));
  } catch (...) {
    // Dropped: the bar stays where the user left it.
  }
}

}  // namespace vornel
