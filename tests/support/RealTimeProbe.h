// Counts what one thread does that a real-time thread must not: heap
// allocations (every replaceable operator new of the executable) and lock
// acquisitions (pthread mutexes and read-write locks, wrapped at link time,
// see CMakeLists.txt). Only the thread that started the probe is counted.
//
//   TRealTimeProbe probe;          // this thread is counted from here on
//   ... process blocks ...
//   EXPECT_EQ(probe.Allocations(), 0);
//   EXPECT_EQ(probe.Locks(), 0);
//
// The counters reach every lock taken by our own code and by the libraries
// linked statically (all of them in the Windows build); a lock taken inside
// a shared system library (the Linux C++ runtime) is not seen.
#pragma once

namespace vornel::test {

class TRealTimeProbe {
 public:
  TRealTimeProbe() noexcept;  // counts the calling thread; one probe at a time
  ~TRealTimeProbe();
  TRealTimeProbe(const TRealTimeProbe&) = delete;
  TRealTimeProbe& operator=(const TRealTimeProbe&) = delete;

  // Counting off and on again, for work that belongs to another thread.
  void Pause() noexcept;
  void Resume() noexcept;

  long Allocations() const noexcept;
  long Locks() const noexcept;
};

}  // namespace vornel::test
