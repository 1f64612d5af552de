// Guarded calls on Windows i686: a frame of the thread's structured-exception
// chain (the registration record at fs:0) around a C++ try block. The frame's
// handler jumps back to the guard with the runtime's longjmp, which unwinds
// the frames in between (running their own termination handlers) and puts
// the chain back to the guard's record.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <setjmp.h>

#include "platform/Guard.h"

#if !defined(__i386__)
#error "the structured-exception guard is written for i686"
#endif

namespace vornel {

namespace {

// Laid out as the system's registration record, followed by the jump target.
struct TGuardFrame {
  TGuardFrame* Previous;
  void* Handler;
  jmp_buf Jump;
};

extern "C" EXCEPTION_DISPOSITION __cdecl VornelGuardHandler(EXCEPTION_RECORD* record, void* establisher, CONTEXT*,
                                                             void*) {
  if (record->ExceptionFlags & (EXCEPTION_UNWINDING | EXCEPTION_EXIT_UNWIND)) return ExceptionContinueSearch;
  // Severity "informational" (0x4...): debug prints and thread names expect
  // to be passed on, and the raiser continues.
  if ((record->ExceptionCode & 0xC0000000u) == 0x40000000u) return ExceptionContinueSearch;
  longjmp(static_cast<TGuardFrame*>(establisher)->Jump, 1);
}

__attribute__((noinline)) bool CallCatching(void (*proc)(void* data), void* data) noexcept {
  try {
    proc(data);
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace

bool GuardedCall(void (*proc)(void* data), void* data) noexcept {
  TGuardFrame frame;
  frame.Handler = reinterpret_cast<void*>(&VornelGuardHandler);
  asm volatile("movl %%fs:0, %0" : "=r"(frame.Previous));
  asm volatile("movl %0, %%fs:0" : : "r"(&frame) : "memory");
  volatile bool ok = false;
  if (setjmp(frame.Jump) == 0) ok = CallCatching(proc, data);
  asm volatile("movl %0, %%fs:0" : : "r"(frame.Previous) : "memory");
  return ok;
}

}  // namespace vornel
