// Events: a method bound to an object. The code part is a per-method thunk, so
// two events compare equal when they call the same method on the same object,
// and an event counts as assigned when its code part is set.
#pragma once

#include <utility>

namespace vornel {

class TObject;

template <class Sig>
class TEvent;

template <class R, class... A>
class TEvent<R(A...)> {
 public:
  using TCode = R (*)(void* data, A... args);

  constexpr TEvent() noexcept = default;
  constexpr TEvent(void* data, TCode code) noexcept : Data(data), Code(code) {}

  // TEvent<...>::Bind<&TMyClass::Handler>(object)
  template <auto Method, class C>
  static TEvent Bind(C* object) noexcept {
    return TEvent(static_cast<void*>(object), &Thunk<Method, C>);
  }

  bool Assigned() const noexcept { return Code != nullptr; }
  R operator()(A... args) const { return Code(Data, std::forward<A>(args)...); }

  friend bool operator==(const TEvent& a, const TEvent& b) noexcept {
    return a.Data == b.Data && a.Code == b.Code;
  }

  void* Data = nullptr;
  TCode Code = nullptr;

 private:
  template <auto Method, class C>
  static R Thunk(void* data, A... args) {
    return (static_cast<C*>(data)->*Method)(std::forward<A>(args)...);
  }
};

using TNotifyEvent = TEvent<void(TObject* Sender)>;

}  // namespace vornel
