// The counting allocator and lock wrappers behind TRealTimeProbe.
//
// Neither may use thread-local storage: on Windows it is emulated, and its
// first use takes a mutex, which would come back here. The counted thread is
// told apart by an identifier that needs no lock to read.
#include "tests/support/RealTimeProbe.h"

#include <pthread.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#endif

namespace {

// Replaces the global new and delete and wraps four pthread lock calls, counting the allocations
// and lock calls of one chosen thread while passing the work on. Constructing a probe clears the
// counters and stores the thread's identifier; each counted call compares it with its own thread's
// before adding one, and the destructor stores a value that stands for no thread. All this state
// is global, not held in the probe, so a second probe would take over the first one's counts. The
// counting itself must neither allocate nor lock, or it would re-enter itself.
std::uintptr_t ThisThread() noexcept {
#ifdef _WIN32
  return static_cast<std::uintptr_t>(GetCurrentThreadId());
#else
  return static_cast<std::uintptr_t>(pthread_self());
#endif
}

constexpr std::uintptr_t kNobody = ~std::uintptr_t{0};
// These atomics are constant-initialised, so they are ready for allocations made by static
// constructors before main.
std::atomic<std::uintptr_t> gCounted{kNobody};
std::atomic<bool> gPaused{false};
std::atomic<long> gAllocations{0};
std::atomic<long> gLocks{0};

bool Counting() noexcept {
  // Relaxed order is enough: the counted thread sees its own earlier stores, and the counters
  // guard no other data.
  return gCounted.load(std::memory_order_relaxed) == ThisThread() && !gPaused.load(std::memory_order_relaxed);
}

void CountLock() noexcept {
  if (Counting()) gLocks.fetch_add(1, std::memory_order_relaxed);
}

// Every global allocation of the executable goes through here. All variants
// are replaced together so that sanitizer runtimes never see a mixed pair.
void* Allocate(std::size_t size) {
  if (Counting()) gAllocations.fetch_add(1, std::memory_order_relaxed);
  // malloc(0) may return null, which would be taken for lack of memory, so an empty request asks
  // for one byte.
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void* AllocateAligned(std::size_t size, std::align_val_t align) {
  if (Counting()) gAllocations.fetch_add(1, std::memory_order_relaxed);
  const auto a = static_cast<std::size_t>(align);
#ifdef _WIN32
  void* p = _aligned_malloc(size ? size : 1, a);
#else
  // The size is rounded up to a multiple of the alignment, as aligned_alloc expects: 20 bytes at
  // alignment 16 give (20 + 15) / 16 * 16 = 32.
  void* p = std::aligned_alloc(a, ((size ? size : 1) + a - 1) / a * a);
#endif
  if (!p) throw std::bad_alloc();
  return p;
}
// Must mirror AllocateAligned: on Windows a block from _aligned_malloc may not be given to free.
void ReleaseAligned(void* p) noexcept {
#ifdef _WIN32
  _aligned_free(p);
#else
  std::free(p);
#endif
}

}  // namespace

namespace vornel::test {

TRealTimeProbe::TRealTimeProbe() noexcept {
  gAllocations.store(0);
  gLocks.store(0);
  gPaused.store(false);
  // Stored last, so counting begins with the counters at zero and any pause left by an earlier
  // probe lifted.
  gCounted.store(ThisThread());
}
TRealTimeProbe::~TRealTimeProbe() { gCounted.store(kNobody); }
// Pausing keeps the counts so far. It is a flag, not a depth, so one Resume ends any number of
// pauses.
void TRealTimeProbe::Pause() noexcept { gPaused.store(true); }
void TRealTimeProbe::Resume() noexcept { gPaused.store(false); }
long TRealTimeProbe::Allocations() const noexcept { return gAllocations.load(); }
long TRealTimeProbe::Locks() const noexcept { return gLocks.load(); }

}  // namespace vornel::test

// ---------------------------------------------------------------- locks
//
// The link redirects every call of these functions in our objects and the
// static libraries to the __wrap_ versions (-Wl,--wrap=...).

extern "C" {
// The linker binds the __real_ names to the original functions. Calling the plain names in the
// wrappers would lead back into the wrappers.
int __real_pthread_mutex_lock(pthread_mutex_t* m);
int __real_pthread_mutex_trylock(pthread_mutex_t* m);
int __real_pthread_rwlock_rdlock(pthread_rwlock_t* l);
int __real_pthread_rwlock_wrlock(pthread_rwlock_t* l);

int __wrap_pthread_mutex_lock(pthread_mutex_t* m) {
  // Counted before the call, so a lock that has to wait is already in the count.
  CountLock();
  return __real_pthread_mutex_lock(m);
}
int __wrap_pthread_mutex_trylock(pthread_mutex_t* m) {
  // An attempt counts even when the mutex turns out to be busy.
  CountLock();
  return __real_pthread_mutex_trylock(m);
}
int __wrap_pthread_rwlock_rdlock(pthread_rwlock_t* l) {
  CountLock();
  return __real_pthread_rwlock_rdlock(l);
}
int __wrap_pthread_rwlock_wrlock(pthread_rwlock_t* l) {
  CountLock();
  return __real_pthread_rwlock_wrlock(l);
}
}

// ---------------------------------------------------------------- allocations

void* operator new(std::size_t n) { return Allocate(n); }
void* operator new[](std::size_t n) { return Allocate(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  // Allocate reports failure by throwing, and an exception leaving a noexcept function would end
  // the program, so it becomes null here. The request is counted all the same.
  try { return Allocate(n); } catch (...) { return nullptr; }
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
  try { return Allocate(n); } catch (...) { return nullptr; }
}
void* operator new(std::size_t n, std::align_val_t a) { return AllocateAligned(n, a); }
void* operator new[](std::size_t n, std::align_val_t a) { return AllocateAligned(n, a); }
void* operator new(std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
  try { return AllocateAligned(n, a); } catch (...) { return nullptr; }
}
void* operator new[](std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
  try { return AllocateAligned(n, a); } catch (...) { return nullptr; }
}
// The unaligned forms pair with the malloc in Allocate. Releases are not counted.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
// The aligned forms must all go through ReleaseAligned, never plain free, to match how the block
// was obtained.
void operator delete(void* p, std::align_val_t) noexcept { ReleaseAligned(p); }
void operator delete[](void* p, std::align_val_t) noexcept { ReleaseAligned(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { ReleaseAligned(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { ReleaseAligned(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { ReleaseAligned(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { ReleaseAligned(p); }
