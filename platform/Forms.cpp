#include "platform/Forms.h"

#include <cstdio>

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

void TDataModule::DoCreate() noexcept {
  if (FCreated) return;
  FCreated = true;
  if (!OnCreate.Assigned()) return;
  try {
    OnCreate(this);
  } catch (const std::exception& e) {
    Application().HandleException(e);
  } catch (...) {
    Application().HandleException(Exception("Unknown exception in OnCreate"));
  }
}

void TDataModule::DoDestroy() noexcept {
  if (FDestroyed) return;
  FDestroyed = true;
  if (!OnDestroy.Assigned()) return;
  try {
    OnDestroy(this);
  } catch (const std::exception& e) {
    Application().HandleException(e);
  } catch (...) {
    Application().HandleException(Exception("Unknown exception in OnDestroy"));
  }
}

const TClassInfo& TApplication::StaticClassInfo() {
  static const TClassInfo info("TApplication", &TComponent::StaticClassInfo());
  return info;
}
const TClassInfo& TApplication::ClassInfo() const { return StaticClassInfo(); }

void TApplication::HandleException(const std::exception& e) noexcept {
  try {
    std::fprintf(stderr, "%s\n", e.what());
    std::fflush(stderr);
    if (OnException.Assigned()) OnException(this, e);
  } catch (...) {
    // Nothing may leave the last-resort handler.
  }
}

TApplication& Application() {
  static TApplication application;
  return application;
}

}  // namespace vornel
