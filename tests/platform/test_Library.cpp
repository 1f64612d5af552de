// Loading libraries and guarded calls into foreign code.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#if defined(_WIN32)
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#endif

#include "platform/Guard.h"
#include "platform/Library.h"

namespace vornel {
namespace {

// The reason is an optional output: the second call leaves it out and must still report failure by
// a null handle. Lookup and closing accept a null handle and answer with null and false.
TEST(Library, AMissingLibraryFailsWithTheSystemsReason) {
  std::string reason;
  EXPECT_EQ(OpenLibrary("/no/such/folder/no_such_library.so", &reason), nullptr);
  EXPECT_FALSE(reason.empty());
  EXPECT_EQ(OpenLibrary("/no/such/folder/no_such_library.so"), nullptr);
  EXPECT_EQ(LibraryExport(nullptr, "main"), nullptr);
  EXPECT_FALSE(CloseLibrary(nullptr));
}

// The library must be present on the system for this test to pass, so one that belongs to the
// platform is named. An unknown export gives null and leaves the library usable.
TEST(Library, ASystemLibraryGivesItsExports) {
#if defined(_WIN32)
  const char* name = "kernel32.dll";
  const char* symbol = "GetTickCount";
#else
  const char* name = "libm.so.6";
  const char* symbol = "cos";
#endif
  TLibraryHandle library = OpenLibrary(name);
  ASSERT_NE(library, nullptr);
  EXPECT_NE(LibraryExport(library, symbol), nullptr);
  EXPECT_EQ(LibraryExport(library, "no_such_export_anywhere"), nullptr);
  EXPECT_TRUE(CloseLibrary(library));
}

TEST(Guard, NormalReturnAndCppExceptions) {
  int ran = 0;
  EXPECT_TRUE(Guarded([&] { ++ran; }));
  EXPECT_FALSE(Guarded([&] {
    ++ran;
    throw std::runtime_error("x");
  }));
  EXPECT_FALSE(Guarded([&] { throw 42; }));
  // Only the first two calls count: the second increments before it throws, and the third throws
  // without touching the counter.
  EXPECT_EQ(ran, 2);
  // Usable again after a failure, nested too.
  EXPECT_TRUE(Guarded([&] { EXPECT_FALSE(Guarded([] { throw 1; })); }));
}

#if defined(_WIN32)
// A termination handler of the raising code: runs while the guard unwinds.
int gUnwound = 0;
// Windows calls a frame's handler once while it searches for a taker and again while it unwinds.
// Only the second pass carries these flags, so the counter ignores the search. Continuing the
// search leaves the exception to the guard.
EXCEPTION_DISPOSITION __cdecl CountUnwind(EXCEPTION_RECORD* record, void*, CONTEXT*, void*) {
  if (record->ExceptionFlags & (EXCEPTION_UNWINDING | EXCEPTION_EXIT_UNWIND)) ++gUnwound;
  return ExceptionContinueSearch;
}

// Links a handler record into the 32-bit x86 chain that starts at fs:0. Windows expects the
// previous record first and the handler second, so the order of the two fields is fixed.
__attribute__((noinline)) void RaiseInsideAFrame(DWORD code) {
  struct {
    void* Previous;
    void* Handler;
  } frame;
  frame.Handler = reinterpret_cast<void*>(&CountUnwind);
  asm volatile("movl %%fs:0, %0" : "=r"(frame.Previous));
  asm volatile("movl %0, %%fs:0" : : "r"(&frame) : "memory");
  RaiseException(code, 0, 0, nullptr);
  // Reached only if RaiseException returns; when the guard takes the exception, unwinding has to
  // remove this record from the chain instead.
  asm volatile("movl %0, %%fs:0" : : "r"(frame.Previous) : "memory");
}

TEST(Guard, StructuredExceptionsAreCaughtAndTheirFramesUnwound) {
  const DWORD codes[] = {0x0EEDFADEu, 0xE06D7363u, 0xC0000005u};
  for (DWORD code : codes) {
    // Reset for each code, so that a count of 1 proves this frame was unwound exactly once.
    gUnwound = 0;
    EXPECT_FALSE(Guarded([&] { RaiseInsideAFrame(code); })) << std::hex << code;
    EXPECT_EQ(gUnwound, 1) << std::hex << code;
  }
  // A real fault.
  EXPECT_FALSE(Guarded([] { *static_cast<volatile int*>(nullptr) = 1; }));
  EXPECT_TRUE(Guarded([] {}));
}
#endif

}  // namespace
}  // namespace vornel
