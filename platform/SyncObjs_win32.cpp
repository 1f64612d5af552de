/*
 * Keeps a system critical section behind a pointer: the constructor initializes it before any
 * entry, and the destructor deletes it before freeing its memory, when no thread may still own it.
 */
#include <windows.h>

#include "platform/SyncObjs.h"

namespace vornel {

struct TCriticalSection::TImpl {
  CRITICAL_SECTION Section;
};

TCriticalSection::TCriticalSection() : FImpl(new TImpl) { InitializeCriticalSection(&FImpl->Section); }
TCriticalSection::~TCriticalSection() {
  DeleteCriticalSection(&FImpl->Section);
  delete FImpl;
}
void TCriticalSection::Enter() { EnterCriticalSection(&FImpl->Section); }
void TCriticalSection::Leave() { LeaveCriticalSection(&FImpl->Section); }
bool TCriticalSection::TryEnter() { return TryEnterCriticalSection(&FImpl->Section) != FALSE; }

}  // namespace vornel
