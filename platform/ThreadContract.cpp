// The contract checker: counters and thread tags in atomics; a message is
// formed only when a rule is broken.
#include "platform/ThreadContract.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include <pthread.h>
#endif

namespace vornel {

namespace {

void AbortWithMessage(const char* message) noexcept {
  std::fprintf(stderr, "%s\n", message);
  std::fflush(stderr);
  std::abort();
}

// Atomic because a handler may be installed while another thread reports a violation.
std::atomic<TContractViolationHandler> gHandler{&AbortWithMessage};

#if VORNEL_CONTRACTS
// "... (rule): <call> on thread <t> while <other> runs on thread <u>"
void Violation(const char* rule, const char* call, const char* other, std::uintptr_t otherThread) noexcept {
  // A fixed stack buffer keeps the report free of heap use of its own; snprintf cuts longer text
  // and still terminates it.
  char message[512];
  const auto self = static_cast<unsigned long long>(CurrentThreadTag());
  if (other)
    std::snprintf(message, sizeof message,
                  "Thread contract broken (%s): %s on thread 0x%llx while %s runs on thread 0x%llx", rule, call,
                  self, other, static_cast<unsigned long long>(otherThread));
  else
    std::snprintf(message, sizeof message, "Thread contract broken (%s): %s on thread 0x%llx", rule, call, self);
  // If the handler returns, so does the failed check, and the caller carries on.
  gHandler.load()(message);
}
#endif

}  // namespace

std::uintptr_t CurrentThreadTag() noexcept {
#ifdef _WIN32
  // Not pthread_self: winpthreads makes a record (with a lock) for threads it
  // did not start.
  return static_cast<std::uintptr_t>(GetCurrentThreadId());
#else
  // The detour through void* compiles whether pthread_t is an integer or a pointer.
  return reinterpret_cast<std::uintptr_t>(reinterpret_cast<void*>(pthread_self()));
#endif
}

TContractViolationHandler SetContractViolationHandler(TContractViolationHandler handler) noexcept {
  // Null reinstalls the default, so gHandler stays callable without a check in Violation.
  return gHandler.exchange(handler ? handler : &AbortWithMessage);
}

#if VORNEL_CONTRACTS

TThreadContract::TProcessing::TProcessing(TThreadContract& contract, const char* call) noexcept
    : FContract(contract), FOuter(contract.FProcessingCall.load()) {
  // fetch_add gives the count before this call, so anything but 0 means another call is open. The
  // count stays raised even after a violation, because the destructor lowers it regardless. With
  // "A" open, a nested "B" sees 1 and reports "A" as running.
  if (contract.FProcessing.fetch_add(1) != 0)
    Violation("process calls must not overlap", call, FOuter, contract.FProcessingThread.load());
  contract.FProcessingThread.store(CurrentThreadTag());
  contract.FProcessingCall.store(call);
}

TThreadContract::TProcessing::~TProcessing() {
  // The name goes back before the count drops; in the other order, a call starting at count 0
  // could have its name overwritten. The thread tag is left, as ProcessingThread also answers for
  // the last call.
  FContract.FProcessingCall.store(FOuter);
  FContract.FProcessing.fetch_sub(1);
}

TThreadContract::TExclusive::TExclusive(TThreadContract& contract, const char* call) noexcept
    : FContract(contract), FOuter(contract.FWritingCall.load()) {
  // Writers have their own counter, so this scope does not detect a running process call;
  // ExpectNotProcessing does that.
  if (contract.FWriting.fetch_add(1) != 0)
    Violation("these writers must not overlap", call, FOuter, contract.FWritingThread.load());
  contract.FWritingThread.store(CurrentThreadTag());
  contract.FWritingCall.store(call);
}

TThreadContract::TExclusive::~TExclusive() {
  FContract.FWritingCall.store(FOuter);
  FContract.FWriting.fetch_sub(1);
}

void TThreadContract::ExpectNotProcessing(const char* call) const noexcept {
  if (FProcessing.load() > 0)
    Violation("not during a process call", call, FProcessingCall.load(), FProcessingThread.load());
}

void TThreadContract::BindMainThread() noexcept { FMainThread.store(CurrentThreadTag()); }

void TThreadContract::ExpectMainThread(const char* call) const noexcept {
  const std::uintptr_t main = FMainThread.load();
  // A tag of 0 means BindMainThread has not run, and any thread then passes.
  if (main != 0 && main != CurrentThreadTag()) Violation("only on the main thread", call, nullptr, 0);
}

#endif

}  // namespace vornel
