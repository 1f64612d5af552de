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

namespace {
// Fires an assigned event once; what it throws goes to the application.
void FireOnce(bool& fired, const TNotifyEvent& event, TObject* sender, const char* unknown) noexcept {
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
