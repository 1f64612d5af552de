/*
 * Implements the critical section on a heap-held recursive mutex: the owning thread may enter
 * again and must leave as often as it entered.
 */
#include <mutex>

#include "platform/SyncObjs.h"

namespace vornel {

struct TCriticalSection::TImpl {
  std::recursive_mutex Mutex;
};

TCriticalSection::TCriticalSection() : FImpl(new TImpl) {}
TCriticalSection::~TCriticalSection() { delete FImpl; }
void TCriticalSection::Enter() { FImpl->Mutex.lock(); }
void TCriticalSection::Leave() { FImpl->Mutex.unlock(); }
bool TCriticalSection::TryEnter() { return FImpl->Mutex.try_lock(); }

}  // namespace vornel
