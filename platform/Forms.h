// Data modules, forms and the application object with its message loop.
#pragma once

#include <exception>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "platform/Classes.h"
#include "platform/Controls.h"
#include "platform/Events.h"

namespace vornel {

// A non-visual component filled from its class's settings resource.
//
// Creation order (two-phase, since a C++ constructor cannot reach the derived
// class): construct, read the settings, then, with OldCreateOrder true, the
// creator calls DoCreate itself; AfterConstruction (CreateObject runs it)
// fires OnCreate when OldCreateOrder is false.
//
// Destruction: BeforeDestruction fires OnDestroy, whatever OldCreateOrder
// says, while the whole object still exists; Free() and an owner freeing its
// components call it. A plain delete fires nothing. (Firing it from a base
// destructor, as the old order would have it, would call into the already
// destroyed derived class.)
//
// Exceptions from either event go to Application().HandleException.
class TDataModule : public TComponent {
 public:
  explicit TDataModule(TComponent* owner) : TComponent(owner) {}

  bool OldCreateOrder = false;
  TNotifyEvent OnCreate;
  TNotifyEvent OnDestroy;

  void AfterConstruction() override;
  void BeforeDestruction() override;
  // Fire OnCreate / OnDestroy when assigned; never throw. Each fires once.
  void DoCreate() noexcept;
  void DoDestroy() noexcept;

  const TClassInfo& ClassInfo() const override;
  static const TClassInfo& StaticClassInfo();

 private:
  bool FCreated = false;
  bool FDestroyed = false;
};

enum TBorderIcon : std::uint8_t { biSystemMenu, biMinimize, biMaximize, biHelp };
using TBorderIcons = TSet<TBorderIcon, 4>;
template <>
struct TEnumNames<TBorderIcon> {
  static constexpr TEnumEntry<TBorderIcon> Entries[] = {
      VORNEL_ENUM_ENTRY(TBorderIcon, biSystemMenu), VORNEL_ENUM_ENTRY(TBorderIcon, biMinimize),
      VORNEL_ENUM_ENTRY(TBorderIcon, biMaximize), VORNEL_ENUM_ENTRY(TBorderIcon, biHelp)};
};

enum TPosition : std::uint8_t {
  poDesigned, poDefault, poDefaultPosOnly, poDefaultSizeOnly, poScreenCenter, poDesktopCenter, poMainFormCenter,
  poOwnerFormCenter
};
template <>
struct TEnumNames<TPosition> {
  static constexpr TEnumEntry<TPosition> Entries[] = {
      VORNEL_ENUM_ENTRY(TPosition, poDesigned),        VORNEL_ENUM_ENTRY(TPosition, poDefault),
      VORNEL_ENUM_ENTRY(TPosition, poDefaultPosOnly),  VORNEL_ENUM_ENTRY(TPosition, poDefaultSizeOnly),
      VORNEL_ENUM_ENTRY(TPosition, poScreenCenter),    VORNEL_ENUM_ENTRY(TPosition, poDesktopCenter),
      VORNEL_ENUM_ENTRY(TPosition, poMainFormCenter),  VORNEL_ENUM_ENTRY(TPosition, poOwnerFormCenter)};
};

// A window's icon as the settings store it: the bytes of an icon file.
class TIcon : public TPersistent {
 public:
  const std::vector<std::uint8_t>& Data() const noexcept { return FData; }
  void SetData(std::vector<std::uint8_t> data);
  bool Empty() const noexcept { return FData.empty(); }
  TNotifyEvent OnChange;

  const TClassInfo& ClassInfo() const override;
  static const TClassInfo& StaticClassInfo();

 private:
  std::vector<std::uint8_t> FData;
};

// A top-level window (or one docked into a foreign window through
// ParentWindow) filled from its class's settings resource.
//
// Creation is two-phase, as for data modules: TCustomForm::Create<T> makes
// the object, reads the resources from TForm down to T, runs OnCreate inside
// (OldCreateOrder) or after (AfterConstruction) that; BeforeDestruction
// fires OnDestroy while the whole form exists.
//
// The window is made on demand: when the form is shown or its handle (or a
// child's) is asked for. Until then the bounds, border and client size are
// the form's own values; the client size follows from the border style by
// the window system's own frame metrics.
//
// The module framework uses the virtual members declared here through a
// TForm it is handed (dock, show, size, redraw, key target); test doubles
// override them.
class TCustomForm : public TWinControl {
 public:
  explicit TCustomForm(TComponent* owner);
  ~TCustomForm() override;

  template <class T>
  static T* Create(TComponent* owner) {
    static_assert(std::is_base_of_v<TCustomForm, T>, "Create makes forms");
    T* form = new T(owner);
    try {
      form->LoadSettings();
      form->AfterConstruction();
    } catch (...) {
      delete form;
      throw;
    }
    return form;
  }

  virtual void SetBorderStyle(TFormBorderStyle style);
  virtual TFormBorderStyle BorderStyle() const { return FBorderStyle; }
  TBorderIcons BorderIcons() const noexcept { return FBorderIcons; }
  void SetBorderIcons(TBorderIcons icons);
  TPosition Position() const noexcept { return FPosition; }
  void SetPosition(TPosition position) { FPosition = position; }
  // The window handle of the focused control (ActiveControl), which takes
  // the host's key messages; nullptr when there is none or it has no window.
  virtual TWindowHandle ActiveControlHandle() const;
  TWinControl* ActiveControl = nullptr;

  TIcon& Icon() noexcept { return FIcon; }
  bool OldCreateOrder = false;
  bool Scaled = true;  // the form is laid out for ScreenPixelsPerInch: nothing to scale
  bool AutoScroll = false;
  int PixelsPerInch = ScreenPixelsPerInch;
  int TextHeight = 13;
  TNotifyEvent OnCreate;
  TNotifyEvent OnDestroy;
  TNotifyEvent OnShow;
  TNotifyEvent OnHide;

  // Hides the form (a closed tool window stays, hidden, until it is freed).
  void Close();

  TRect FrameInsets() const override;
  void AfterConstruction() override;
  void BeforeDestruction() override;
  void DoCreate() noexcept;
  void DoDestroy() noexcept;

  const TClassInfo& ClassInfo() const override;
  static const TClassInfo& StaticClassInfo();

 protected:
  void CreateParams(TCreateParams& params) override;
  bool IsTopLevelWindow() const override { return true; }
  void VisibleChanged() override;
  void CreateWindowHandle() override;
  void CloseRequested() override { Close(); }

 private:
  // Reads the resources (none for a plain TForm); OnCreate with OldCreateOrder.
  void LoadSettings();
  void Restyle();
  void IconChanged(TObject*);
  TFormBorderStyle FBorderStyle = bsSizeable;
  TBorderIcons FBorderIcons{biSystemMenu, biMinimize, biMaximize};
  TPosition FPosition = poDesigned;
  TIcon FIcon;
  bool FPositioned = false;
  bool FCreated = false;
  bool FDestroyed = false;
};

class TForm : public TCustomForm {
 public:
  explicit TForm(TComponent* owner) : TCustomForm(owner) {}

  const TClassInfo& ClassInfo() const override;
  static const TClassInfo& StaticClassInfo();
};

using TExceptionEvent = TEvent<void(TObject* Sender, const std::exception& E)>;

class TApplication : public TComponent {
 public:
  TApplication() : TComponent(nullptr) {}
  // Reports an exception nobody else handles: the message to stderr, then
  // OnException when assigned. Never throws.
  void HandleException(const std::exception& e) noexcept;
  TExceptionEvent OnException;

  // [main-thread] Runs everything that is pending for this thread's windows
  // and returns: on Windows the thread's message queue (timers, painting,
  // input, wakes); on Linux the wakes (timers there run on the virtual
  // clock, see AdvanceClock in platform/ExtCtrls.h).
  void ProcessMessages();
  // [main-thread] Waits until a message arrives (Windows), then runs what is
  // pending as ProcessMessages does; on Linux nothing is waited for.
  void HandleMessage();

  // The application's window, the owner of forms that have no other and the
  // parent of the shell's windows; none in a library (nullptr).
  TWindowHandle Handle() const noexcept { return FHandle; }
  void SetHandle(TWindowHandle handle) noexcept { FHandle = handle; }
  // The title of message boxes.
  std::string Title;

  const TClassInfo& ClassInfo() const override;
  static const TClassInfo& StaticClassInfo();

 private:
  TWindowHandle FHandle = nullptr;
};

// The process's application object; owns what lives as long as the library.
// It frees its components when static objects are destroyed.
TApplication& Application();

}  // namespace vornel
