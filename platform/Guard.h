// A call into foreign code that must not take the caller down with it: a
// plug-in's dispatcher, a library's entry point.
#pragma once

#include <type_traits>

namespace vornel {

// Runs Proc(Data) and answers true when it returned normally, false when it
// raised. Every target catches C++ exceptions. Windows also catches the
// structured exceptions of the error and success classes (how code written in
// other languages raises, and hardware faults such as an access violation):
// the frames the exception left are unwound first, so their own clean-up
// handlers run. Informational exceptions (a debug print, a thread name) are
// left to pass on as the system meant. Any thread.
bool GuardedCall(void (*proc)(void* data), void* data) noexcept;

// GuardedCall for a callable: Guarded([&] { ... }).
template <class F>
bool Guarded(F&& f) noexcept {
  using TF = std::remove_reference_t<F>;
  return GuardedCall(+[](void* data) { (*static_cast<TF*>(data))(); }, const_cast<void*>(static_cast<const void*>(&f)));
}

}  // namespace vornel
