// Sample containers and scalar helpers shared by every subsystem.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <stdexcept>
#include <type_traits>
#include <utility>

namespace vornel {

// A growable array held as one pointer to its first element, the length kept
// in a header in front of it. Being exactly one pointer wide is what lets a
// channel set (an array of these) double as the C array of channel pointers
// that the VST 2 process entries pass. Growing zero-fills the new elements,
// resizing to the present length leaves the contents alone, length 0
// releases the storage. Move-only: a second holder never silently shares.
template <class T>
class TDynArray {
 public:
  static constexpr std::size_t Alignment = 32;  // room for AVX loads

  TDynArray() noexcept = default;
  explicit TDynArray(int length) { SetLength(length); }
  TDynArray(const TDynArray&) = delete;
  TDynArray& operator=(const TDynArray&) = delete;
  TDynArray(TDynArray&& other) noexcept : FData(std::exchange(other.FData, nullptr)) {}
  TDynArray& operator=(TDynArray&& other) noexcept {
    if (this != &other) {
      Release();
      FData = std::exchange(other.FData, nullptr);
    }
    return *this;
  }
  ~TDynArray() { Release(); }

  int Length() const noexcept { return FData ? Header()->Length : 0; }
  bool Empty() const noexcept { return FData == nullptr; }
  T* Data() noexcept { return FData; }
  const T* Data() const noexcept { return FData; }
  T& operator[](int i) noexcept { return FData[i]; }
  const T& operator[](int i) const noexcept { return FData[i]; }
  T* begin() noexcept { return FData; }
  T* end() noexcept { return FData + Length(); }
  const T* begin() const noexcept { return FData; }
  const T* end() const noexcept { return FData + Length(); }

  void SetLength(int length) {
    if (length < 0) throw std::length_error("negative array length");
    const int old = Length();
    if (length == old) return;
    if (length == 0) {
      Release();
      return;
    }
    T* fresh = Allocate(length);
    const int kept = old < length ? old : length;
    for (int i = 0; i < kept; ++i) new (fresh + i) T(std::move(FData[i]));
    for (int i = kept; i < length; ++i) new (fresh + i) T();
    Release();
    FData = fresh;
  }

 private:
  struct alignas(Alignment) THeader {
    int Length;
  };
  static_assert(sizeof(THeader) == Alignment);

  THeader* Header() const noexcept { return reinterpret_cast<THeader*>(FData) - 1; }

  static T* Allocate(int length) {
    const std::size_t bytes = sizeof(THeader) + sizeof(T) * static_cast<std::size_t>(length);
    void* raw = ::operator new(bytes, std::align_val_t(Alignment));
    auto* header = static_cast<THeader*>(raw);
    header->Length = length;
    return reinterpret_cast<T*>(header + 1);
  }

  void Release() noexcept {
    if (!FData) return;
    const int n = Length();
    for (int i = 0; i < n; ++i) FData[i].~T();
    ::operator delete(static_cast<void*>(Header()), std::align_val_t(Alignment));
    FData = nullptr;
  }

  T* FData = nullptr;
};

using TSingleArray = TDynArray<float>;
using TDoubleArray = TDynArray<double>;
using TArrayOfSingleArray = TDynArray<TSingleArray>;
using TArrayOfDoubleArray = TDynArray<TDoubleArray>;

static_assert(sizeof(TSingleArray) == sizeof(float*));
static_assert(sizeof(TDoubleArray) == sizeof(double*));

// The channel set as the C array of channel pointers the process entries take.
inline float** ChannelPointers(TArrayOfSingleArray& set) noexcept {
  return reinterpret_cast<float**>(set.Data());
}
inline double** ChannelPointers(TArrayOfDoubleArray& set) noexcept {
  return reinterpret_cast<double**>(set.Data());
}

// NaN compares unordered and so counts as below: it yields Lower.
inline float ClampSingle(float value, float lower, float upper) noexcept {
  if (!(value >= lower)) return lower;
  if (value > upper) return upper;
  return value;
}

inline float AbsSingle(float value) noexcept { return std::fabs(value); }

}  // namespace vornel
