// The probe the real-time tests count with: it must see every kind of lock
// and allocation it claims to, on the counted thread only, or its zeros
// would prove nothing.
#include "tests/support/RealTimeProbe.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <shared_mutex>
#include <thread>
#include <vector>

namespace vornel::test {
namespace {

struct TProbeCase {
  const char* Name;
  void (*Act)();
  long Allocations, Locks;  // at least
};

std::mutex gMutex;
std::recursive_mutex gRecursive;
std::shared_mutex gShared;

TEST(RealTimeProbe, SeesLocksAndAllocationsOfTheCountedThread) {
  const TProbeCase cases[] = {
      {"std::mutex", [] { std::lock_guard<std::mutex> lock(gMutex); }, 0, 1},
      {"try_lock", [] {
         if (gMutex.try_lock()) gMutex.unlock();
       }, 0, 1},
      {"recursive mutex", [] { std::lock_guard<std::recursive_mutex> lock(gRecursive); }, 0, 1},
      {"shared lock", [] { std::shared_lock<std::shared_mutex> lock(gShared); }, 0, 1},
      {"exclusive lock", [] { std::unique_lock<std::shared_mutex> lock(gShared); }, 0, 1},
      // Through a volatile pointer: a new and delete pair may otherwise be left out.
      {"new", [] {
         int* volatile p = new int(1);
         delete p;
       }, 1, 0},
      {"new[]", [] {
         char* volatile p = new char[100];
         delete[] p;
       }, 1, 0},
      {"aligned new", [] {
         struct alignas(64) TWide {
           char c[64];
         };
         TWide* volatile p = new TWide();
         delete p;
       }, 1, 0},
      {"a vector growing", [] { std::vector<int>(1000).push_back(1); }, 1, 0},
      {"nothing", [] {}, 0, 0},
  };
  for (const TProbeCase& c : cases) {
    SCOPED_TRACE(c.Name);
    long allocations = 0, locks = 0;
    {
      TRealTimeProbe probe;
      c.Act();
      allocations = probe.Allocations();
      locks = probe.Locks();
    }
    EXPECT_GE(allocations, c.Allocations);
    EXPECT_GE(locks, c.Locks);
    if (c.Allocations == 0) {
      EXPECT_EQ(allocations, 0);
    }
    if (c.Locks == 0) {
      EXPECT_EQ(locks, 0);
    }
  }
}

TEST(RealTimeProbe, CountsNeitherAnotherThreadNorAPause) {
  long allocations = 0, locks = 0;
  std::thread other;
  {
    TRealTimeProbe probe;
    probe.Pause();
    other = std::thread([] {
      std::lock_guard<std::mutex> lock(gMutex);
      int* volatile p = new int(2);
      delete p;
    });
    other.join();
    { std::lock_guard<std::mutex> lock(gMutex); }
    int* volatile p = new int(3);
    delete p;
    probe.Resume();
    allocations = probe.Allocations();
    locks = probe.Locks();
  }
  EXPECT_EQ(allocations, 0);
  EXPECT_EQ(locks, 0);
}

}  // namespace
}  // namespace vornel::test
