// Thread and state contracts.
//
// Every entry point, virtual operation and shared field says in its comment
// which thread may call or write it, and in which state, with these tags:
//
//   [main-thread]   the thread that created the object and owns its windows
//                   (the host's window/UI thread)
//   [audio-thread]  the thread inside a process call
//   [any-thread]    any thread
//   & active        between effMainsChanged 1 and 0 (from open to close for
//                   an object without that request)
//   & !processing   while no process call runs
//
// TThreadContract checks at run time the rules a caller can break without
// noticing: process calls that overlap (on two threads, or one re-entered),
// a writer that must not run during a process call, writers of one kind that
// must not overlap each other. Built with VORNEL_CONTRACTS (the CMake option
// of that name, on in the test configurations) a broken rule prints what was
// called, on which thread and what was running, then aborts. Without it the
// class is empty and every member an empty inline function.
//
// All checks are lock-free and allocate nothing, so they run inside process
// calls without changing what a real-time test counts.
#pragma once

#include <cstdint>

#ifndef VORNEL_CONTRACTS
#define VORNEL_CONTRACTS 0
#endif

#if VORNEL_CONTRACTS
#include <atomic>
#endif

namespace vornel {

// A number for the calling thread, without a lock (for messages and tests).
std::uintptr_t CurrentThreadTag() noexcept;

// Called with the message when a rule is broken; the default prints it to
// stderr and aborts. A test may install one that returns: the checker then
// carries on as if the call had been allowed. Answers the previous handler.
using TContractViolationHandler = void (*)(const char* message) noexcept;
TContractViolationHandler SetContractViolationHandler(TContractViolationHandler handler) noexcept;

#if VORNEL_CONTRACTS

class TThreadContract {
 public:
  // A process call from construction to destruction. Process calls of one
  // object never overlap: a second one while the first runs is a violation.
  class TProcessing {
   public:
    TProcessing(TThreadContract& contract, const char* call) noexcept;
    ~TProcessing();
    TProcessing(const TProcessing&) = delete;
    TProcessing& operator=(const TProcessing&) = delete;

   private:
    TThreadContract& FContract;
    const char* FOuter;
  };

  // A writer from construction to destruction; writers of one object never
  // overlap each other.
  class TExclusive {
   public:
    TExclusive(TThreadContract& contract, const char* call) noexcept;
    ~TExclusive();
    TExclusive(const TExclusive&) = delete;
    TExclusive& operator=(const TExclusive&) = delete;

   private:
    TThreadContract& FContract;
    const char* FOuter;
  };

  [[nodiscard]] TProcessing Processing(const char* call) noexcept { return TProcessing(*this, call); }
  [[nodiscard]] TExclusive Exclusive(const char* call) noexcept { return TExclusive(*this, call); }

  // "& !processing": call (with its tag, for the message) must not run while
  // a process call does.
  void ExpectNotProcessing(const char* call) const noexcept;

  // "[main-thread]": the thread that called BindMainThread (the creating one).
  void BindMainThread() noexcept;
  void ExpectMainThread(const char* call) const noexcept;

  // The thread of the running process call, or of the last one; 0 before any.
  std::uintptr_t ProcessingThread() const noexcept { return FProcessingThread.load(); }
  bool IsProcessing() const noexcept { return FProcessing.load() > 0; }

 private:
  std::atomic<int> FProcessing{0};
  std::atomic<std::uintptr_t> FProcessingThread{0};
  std::atomic<const char*> FProcessingCall{nullptr};
  std::atomic<int> FWriting{0};
  std::atomic<std::uintptr_t> FWritingThread{0};
  std::atomic<const char*> FWritingCall{nullptr};
  std::atomic<std::uintptr_t> FMainThread{0};
};

#else

class TThreadContract {
 public:
  // Destructors of their own, as the checking scopes have: a scope object is
  // then no unused variable.
  struct TProcessing {
    ~TProcessing() {}
  };
  struct TExclusive {
    ~TExclusive() {}
  };
  [[nodiscard]] TProcessing Processing(const char*) noexcept { return {}; }
  [[nodiscard]] TExclusive Exclusive(const char*) noexcept { return {}; }
  void ExpectNotProcessing(const char*) const noexcept {}
  void BindMainThread() noexcept {}
  void ExpectMainThread(const char*) const noexcept {}
  std::uintptr_t ProcessingThread() const noexcept { return 0; }
  bool IsProcessing() const noexcept { return false; }
};

#endif

// True when the checks are compiled in.
constexpr bool kContractsChecked = VORNEL_CONTRACTS != 0;

}  // namespace vornel
