// Data modules and the application object.
#pragma once

#include <exception>

#include "platform/Classes.h"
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

using TExceptionEvent = TEvent<void(TObject* Sender, const std::exception& E)>;

class TApplication : public TComponent {
 public:
  TApplication() : TComponent(nullptr) {}
  // Reports an exception nobody else handles: the message to stderr, then
  // OnException when assigned. Never throws.
  void HandleException(const std::exception& e) noexcept;
  TExceptionEvent OnException;

  const TClassInfo& ClassInfo() const override;
  static const TClassInfo& StaticClassInfo();
};

// The process's application object; owns what lives as long as the library.
// It frees its components when static objects are destroyed.
TApplication& Application();

}  // namespace vornel
