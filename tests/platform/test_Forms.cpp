/*
 * Checks the life cycle of a data module, the routing of exceptions to the application object, and
 * the critical section. The module tests write their steps into one global log, so the order of
 * creation, destruction and destructor calls can be compared as a list. Their fixture empties that
 * log and points the shared application object at a recorder, then detaches it again. The critical
 * section tests use second threads, because the thread that owns the lock can enter it again.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/Forms.h"
#include "platform/Settings.h"
#include "platform/SyncObjs.h"

namespace vornel {
namespace {

// Shared by the module tests and emptied in SetUp; steps left by an earlier test would break the
// list comparisons.
std::vector<std::string> gSteps;

class TTestModule : public TDataModule {
 public:
  explicit TTestModule(TComponent* owner) : TDataModule(owner) {}
  ~TTestModule() override { gSteps.push_back("~module"); }
  void ModuleCreate(TObject* sender) {
    // A sender other than the module itself is logged as "create?", which makes the comparison
    // fail.
    gSteps.push_back(sender == this ? "create" : "create?");
    if (Throw) throw std::runtime_error("create failed");
  }
  // Payload belongs to the derived class, so reading it here requires that the handler runs before
  // ~TTestModule has destroyed the members.
  void ModuleDestroy(TObject*) { gSteps.push_back("destroy " + Payload); }
  bool Throw = false;
  std::string Payload = "whole";

  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
  static const TClassInfo& StaticClassInfo() {
    static const TClassInfo info = TClassInfo("TTestModule", &TDataModule::StaticClassInfo())
                                       .Handler<&TTestModule::ModuleCreate>("ModuleCreate")
                                       .Handler<&TTestModule::ModuleDestroy>("ModuleDestroy");
    return info;
  }
};


class Recorder {
 public:
  void OnException(TObject* sender, const std::exception& e) {
    Sender = sender;
    Messages.push_back(e.what());
  }
  TObject* Sender = nullptr;
  std::vector<std::string> Messages;
};

class DataModule : public ::testing::Test {
 protected:
  void SetUp() override {
    gSteps.clear();
    Application().OnException = TExceptionEvent::Bind<&Recorder::OnException>(&FRecorder);
  }
  // The application object outlives the fixture, and its event points into FRecorder, so it must
  // be detached before the recorder is destroyed.
  void TearDown() override { Application().OnException = TExceptionEvent(); }
  Recorder FRecorder;
};

TEST_F(DataModule, SettingsThenOnCreateThenOnDestroyOnFree) {
  TComponent owner(nullptr);
  // Plain new leaves AfterConstruction to the test, which can then look at the log between reading
  // the settings and firing OnCreate.
  auto* m = new TTestModule(&owner);
  ReadComponentText(*m, "object M: TTestModule\n  OldCreateOrder = False\n  OnCreate = ModuleCreate\n"
                        "  OnDestroy = ModuleDestroy\nend\n");
  EXPECT_TRUE(gSteps.empty());  // nothing fires while the settings are read
  m->AfterConstruction();
  m->AfterConstruction();  // fires once only
  EXPECT_EQ(gSteps, (std::vector<std::string>{"create"}));
  Free(m);  // the handler still sees the whole derived object
  EXPECT_EQ(gSteps, (std::vector<std::string>{"create", "destroy whole", "~module"}));
  // Freeing the module also took it off its owner's list; otherwise the owner would free it a
  // second time at the end of the test.
  EXPECT_EQ(owner.ComponentCount(), 0);
}

TEST_F(DataModule, OwnerFiresOnDestroyOfOwnedModule) {
  {
    TComponent owner(nullptr);
    TTestModule* m = CreateObject<TTestModule>(&owner);
    // OnDestroy alone is bound, and only after CreateObject has returned, so the log holds no
    // "create" step.
    m->OnDestroy = TNotifyEvent::Bind<&TTestModule::ModuleDestroy>(m);
  }
  EXPECT_EQ(gSteps, (std::vector<std::string>{"destroy whole", "~module"}));
}

TEST_F(DataModule, OldCreateOrderLeavesOnCreateToTheCreator) {
  auto* m = new TTestModule(nullptr);
  m->OldCreateOrder = true;
  m->OnCreate = TNotifyEvent::Bind<&TTestModule::ModuleCreate>(m);
  m->DoCreate();  // the creator's call right after the settings
  // With OldCreateOrder set this call must stay silent; a second "create" in the log would mean
  // that the handler ran twice.
  m->AfterConstruction();
  EXPECT_EQ(gSteps, (std::vector<std::string>{"create"}));
  Free(m);
}

TEST_F(DataModule, ExceptionInOnCreateGoesToApplication) {
  auto* m = new TTestModule(nullptr);
  m->Throw = true;
  m->OnCreate = TNotifyEvent::Bind<&TTestModule::ModuleCreate>(m);
  EXPECT_NO_THROW(m->AfterConstruction());
  EXPECT_EQ(FRecorder.Messages, (std::vector<std::string>{"create failed"}));
  EXPECT_EQ(FRecorder.Sender, &Application());
  Free(m);
}

TEST_F(DataModule, HandleExceptionSurvivesAThrowingHandler) {
  struct TBad {
    void Handler(TObject*, const std::exception&) { throw std::logic_error("again"); }
  } bad;
  Application().OnException = TExceptionEvent::Bind<&TBad::Handler>(&bad);
  EXPECT_NO_THROW(Application().HandleException(EListError("x")));
}

TEST(CriticalSection, RecursiveAndExclusive) {
  TCriticalSection cs;
  cs.Enter();
  cs.Enter();  // the owner may enter again
  EXPECT_TRUE(cs.TryEnter());
  std::atomic<int> other{-1};
  // The attempt has to come from another thread, since the owner would simply enter once more. The
  // start value -1 can't be mistaken for either result.
  std::thread([&] { other = cs.TryEnter() ? 1 : 0; }).join();
  EXPECT_EQ(other, 0);
  // Two Enter calls and one successful TryEnter make three entries, so three Leave calls are
  // needed before another thread gets in.
  cs.Leave();
  cs.Leave();
  cs.Leave();
  std::thread([&] {
    other = cs.TryEnter() ? 1 : 0;
    if (other) cs.Leave();
  }).join();
  EXPECT_EQ(other, 1);
}

TEST(CriticalSection, SerialisesIncrements) {
  TCriticalSection cs;
  // A plain long on purpose: only the lock keeps increments from being lost, and 4 threads times
  // 20000 rounds must give exactly 80000.
  long counter = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 20000; ++i) {
        cs.Acquire();
        ++counter;
        cs.Release();
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(counter, 80000);
}

}  // namespace
}  // namespace vornel
