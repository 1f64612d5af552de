// Critical section: recursive, as a Win32 critical section is.
#pragma once

#include "platform/Classes.h"

namespace vornel {

class TCriticalSection : public TObject {
 public:
  TCriticalSection();
  ~TCriticalSection() override;
  TCriticalSection(const TCriticalSection&) = delete;
  TCriticalSection& operator=(const TCriticalSection&) = delete;

  void Enter();
  void Leave();
  bool TryEnter();
  void Acquire() { Enter(); }
  void Release() { Leave(); }

 private:
  struct TImpl;
  TImpl* FImpl;
};

}  // namespace vornel
