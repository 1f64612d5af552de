/*
 * Carries data modules and forms from creation to destruction and provides the application object
 * they report to. A form first reads its stored settings, whose property setters update fields
 * and, once a window exists, that window too. OldCreateOrder decides when OnCreate fires: at the
 * end of LoadSettings for forms when true, in AfterConstruction when false. Exceptions from the
 * create and destroy events end in Application().HandleException, so they do not interrupt
 * construction or destruction.
 */
#include "platform/Forms.h"

#include <cstdio>
#include <typeinfo>

#include "platform/NativeWindows.h"
#include "platform/Settings.h"

namespace vornel {

const TClassInfo& TDataModule::StaticClassInfo() {
  static const TClassInfo info = TClassInfo("TDataModule", &TComponent::StaticClassInfo())
                                     .Field("OldCreateOrder", &TDataModule::OldCreateOrder)
                                     .Field("OnCreate", &TDataModule::OnCreate)
                                     .Field("OnDestroy", &TDataModule::OnDestroy);
  return info;
}
const TClassInfo& TDataModule::ClassInfo() const { return StaticClassInfo(); }

void TDataModule::AfterConstruction() {
  TComponent::AfterConstruction();
  if (!OldCreateOrder) DoCreate();
}

void TDataModule::BeforeDestruction() {
  TComponent::BeforeDestruction();
  DoDestroy();
}

namespace {
// Fires an assigned event once; what it throws goes to the application.
void FireOnce(bool& fired, const TNotifyEvent& event, TObject* sender, const char* unknown) noexcept {
  // The flag is set before the handler runs, so a nested call cannot fire it again. It is set even
  // when no handler is assigned, so one assigned later does not make up for the missed event.
  if (fired) return;
  fired = true;
  if (!event.Assigned()) return;
  try {
    event(sender);
  } catch (const std::exception& e) {
    Application().HandleException(e);
  } catch (...) {
    Application().HandleException(Exception(unknown));
  }
}
}  // namespace

void TDataModule::DoCreate() noexcept { FireOnce(FCreated, OnCreate, this, "Unknown exception in OnCreate"); }

void TDataModule::DoDestroy() noexcept { FireOnce(FDestroyed, OnDestroy, this, "Unknown exception in OnDestroy"); }

// ---------------------------------------------------------------- forms

const TClassInfo& TIcon::StaticClassInfo() {
  static const TClassInfo info = [] {
    TClassInfo i("TIcon", &TPersistent::StaticClassInfo());
    // Added by hand, not through the usual Property call, so a value of the wrong kind is reported
    // with its line in the settings.
    i.AddProperty("Data", [](TPersistent& object, const TSettingsValue& value, TSettingsReader&) {
      if (value.Kind != TSettingsValue::TKind::Binary)
        SettingsError<EConvertError>(value.Line, "Binary data expected but " + value.Text + " found");
      static_cast<TIcon&>(object).SetData(value.Bytes);
    });
    return i;
  }();
  return info;
}
const TClassInfo& TIcon::ClassInfo() const { return StaticClassInfo(); }

void TIcon::SetData(std::vector<std::uint8_t> data) {
  FData = std::move(data);
  // Fires after the new data is in place, because the form's handler reads it back through Data().
  if (OnChange.Assigned()) OnChange(this);
}

const TClassInfo& TCustomForm::StaticClassInfo() {
  static const TClassInfo info =
      TClassInfo("TCustomForm", &TWinControl::StaticClassInfo())
          .Field("ActiveControl", &TCustomForm::ActiveControl)
          .Field("AutoScroll", &TCustomForm::AutoScroll)
          .Property("BorderIcons", &TCustomForm::SetBorderIcons)
          .Property("BorderStyle", &TCustomForm::SetBorderStyle)
          .Property("ClientHeight", &TCustomForm::SetClientHeight)
          .Property("ClientWidth", &TCustomForm::SetClientWidth)
          .SubObject("Icon", &TCustomForm::Icon)
          .Field("OldCreateOrder", &TCustomForm::OldCreateOrder)
          .Property("Position", &TCustomForm::SetPosition)
          .Field("PixelsPerInch", &TCustomForm::PixelsPerInch)
          .Field("Scaled", &TCustomForm::Scaled)
          .Field("TextHeight", &TCustomForm::TextHeight)
          .Field("OnCreate", &TCustomForm::OnCreate)
          .Field("OnDestroy", &TCustomForm::OnDestroy)
          .Field("OnShow", &TCustomForm::OnShow)
          .Field("OnHide", &TCustomForm::OnHide);
  return info;
}
const TClassInfo& TCustomForm::ClassInfo() const { return StaticClassInfo(); }

const TClassInfo& TForm::StaticClassInfo() {
  static const TClassInfo info = TClassInfo("TForm", &TCustomForm::StaticClassInfo())
                                     .SetComponentFactory([](TComponent* owner) -> TComponent* {
                                       return new TForm(owner);
                                     });
  return info;
}
const TClassInfo& TForm::ClassInfo() const { return StaticClassInfo(); }

TCustomForm::TCustomForm(TComponent* owner) : TWinControl(owner) {
  SetVisible(false);
  SetColor(clBtnFace);
  SetParentFont(false);
  SetBounds(0, 0, 320, 240);
  // Lets an icon loaded or replaced at any time reach the window without TIcon knowing about
  // forms.
  FIcon.OnChange = TNotifyEvent::Bind<&TCustomForm::IconChanged>(this);
}

TCustomForm::~TCustomForm() = default;

void TCustomForm::LoadSettings() {
  // Each class description is a single static object, so comparing addresses tells which class
  // described itself. A subclass that does not override ClassInfo shows up here as TForm, and
  // typeid exposes it. A plain TForm passes with nothing to read.
  const TClassInfo& actual = ClassInfo();
  if (&actual == &TForm::StaticClassInfo() || &actual == &TCustomForm::StaticClassInfo()) {
    // A class that does not describe itself would silently read nothing.
    if (typeid(*this) != typeid(TForm)) throw EResNotFound(Format("Resource %s not found", typeid(*this).name()));
  } else if (!ReadInheritedResources(*this, TForm::StaticClassInfo())) {
    throw EResNotFound(Format("Resource %s not found", actual.Name().c_str()));
  }
  // Tested only after reading, since the settings may have just changed OldCreateOrder.
  if (OldCreateOrder) DoCreate();
}

void TCustomForm::AfterConstruction() {
  TWinControl::AfterConstruction();
  // If LoadSettings already fired OnCreate, FCreated keeps it from firing twice.
  if (!OldCreateOrder) DoCreate();
}

void TCustomForm::BeforeDestruction() {
  TWinControl::BeforeDestruction();
  DoDestroy();
}

void TCustomForm::SetBorderStyle(TFormBorderStyle style) {
  if (style == FBorderStyle) return;
  FBorderStyle = style;
  Restyle();
}

void TCustomForm::SetBorderIcons(TBorderIcons icons) {
  if (icons == FBorderIcons) return;
  FBorderIcons = icons;
  Restyle();
}

void TCustomForm::Restyle() {
  // Without a window there is nothing to update; CreateParams picks up the stored fields when one
  // is made.
  if (!HandleAllocated()) return;
  TCreateParams params;
  CreateParams(params);
  native::Restyle(Handle(), params);
  // A new style changes the frame, so the stored bounds are applied again and the children
  // realigned to the resulting client area.
  native::SetBounds(Handle(), FLeft, FTop, FWidth, FHeight);
  Realign();
}

TWindowHandle TCustomForm::ActiveControlHandle() const {
  // Answers null when no control is chosen or its window does not exist yet.
  return ActiveControl && ActiveControl->HandleAllocated() ? ActiveControl->Handle() : nullptr;
}

// Closing frees nothing; the form can be shown again.
void TCustomForm::Close() { Hide(); }

// Fills in just the parameters that shape the frame, so it also answers before the window exists.
// These must agree with what CreateParams sets, or the computed client size would not fit the real
// window.
TRect TCustomForm::FrameInsets() const {
  TCreateParams params;
  params.Child = ParentWindow() != nullptr;
  params.BorderStyle = FBorderStyle;
  native::ApplyWindowStyle(params, FBorderIcons.Image());
  return native::FrameInsets(params);
}

void TCustomForm::CreateParams(TCreateParams& params) {
  TWinControl::CreateParams(params);
  // A form without a parent window belongs to the application's window.
  if (!params.Child) params.WndParent = Application().Handle();
  params.BorderStyle = FBorderStyle;
  params.WinClassName = "VornelForm";
  // Comes last, after Child and BorderStyle are filled in, the same order FrameInsets keeps.
  native::ApplyWindowStyle(params, FBorderIcons.Image());
}

// A new window has no icon yet, so one set earlier is applied now. The sender is unused, hence the
// null.
void TCustomForm::CreateWindowHandle() { IconChanged(nullptr); }

void TCustomForm::IconChanged(TObject*) {
  // Without a window the data simply waits in FIcon until CreateWindowHandle.
  if (HandleAllocated()) native::SetIcon(Handle(), FIcon.Data());
}

void TCustomForm::VisibleChanged() {
  if (TWinControl::Visible() && !FPositioned) {
    // Marks the first showing whether or not the form is centred, so a form the user moved stays
    // put when hidden and shown again.
    FPositioned = true;
    if (FPosition == poScreenCenter && !ParentWindow()) {
      const TSize screen = ScreenSize();
      // On a 1920 by 1080 screen a 320 by 240 form lands at 800, 420. This runs before the base
      // class handles the change, so the form does not appear elsewhere first.
      SetBounds((screen.Width - Width()) / 2, (screen.Height - Height()) / 2, Width(), Height());
    }
  }
  TWinControl::VisibleChanged();
  const TNotifyEvent& event = TWinControl::Visible() ? OnShow : OnHide;
  if (event.Assigned()) event(this);
}

void TCustomForm::DoCreate() noexcept { FireOnce(FCreated, OnCreate, this, "Unknown exception in OnCreate"); }

void TCustomForm::DoDestroy() noexcept { FireOnce(FDestroyed, OnDestroy, this, "Unknown exception in OnDestroy"); }

// ---------------------------------------------------------------- application

void TApplication::ProcessMessages() { native::ProcessMessages(); }

void TApplication::HandleMessage() {
  // Blocks until a message arrives and then handles what is waiting, so a loop around this call
  // does not spin.
  native::WaitForMessages();
  native::ProcessMessages();
}

const TClassInfo& TApplication::StaticClassInfo() {
  static const TClassInfo info("TApplication", &TComponent::StaticClassInfo());
  return info;
}
const TClassInfo& TApplication::ClassInfo() const { return StaticClassInfo(); }

void TApplication::HandleException(const std::exception& e) noexcept {
  try {
    // Written and flushed before OnException runs, so the text is out even if that handler throws.
    std::fprintf(stderr, "%s\n", e.what());
    std::fflush(stderr);
    if (OnException.Assigned()) OnException(this, e);
  } catch (...) {
    // Nothing may leave the last-resort handler.
  }
}

TApplication& Application() {
  // Must come before the static below: what it builds first is destroyed after the application,
  // whose owned timers still need their queues when they go.
  native::KeepWindowSystem();
  static TApplication application;
  return application;
}

}  // namespace vornel
