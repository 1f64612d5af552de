// The cosine table shared by all FFT objects of one precision.
//
// Level L (L = 3 .. Order-1), with c = 2^(L-1), lies at positions c-4 .. 2c-5
// and holds cos(pi i / (2c)) for i = 0 .. c-1; a table filled to order o has
// 2^(o-1) - 4 entries. Growth copies the table into larger storage and keeps
// every earlier storage alive until the library unloads: an object holds the
// table it grew to, so a growth made by another object, even on another
// thread, never pulls the table from under a running transform. The memory
// this keeps is less than the largest table. Growth itself is serialised.
#pragma once

#include <cmath>
#include <deque>
#include <mutex>

#include "framework/DDSPBase.h"

namespace vornel {

template <class T>
class TSharedCosTable {
 public:
  explicit TSharedCosTable(int Order) {
    FStore.emplace_back();
    Grow(Order);
  }

  // Fills the table at least to Order and returns it; the pointer stays valid
  // until the library unloads.
  const T* Grow(int Order) {
    std::lock_guard<std::mutex> lock(FLock);
    if (Order > FOrder) {
      TDynArray<T> fresh(Size(Order));
      const TDynArray<T>& old = FStore.back();
      for (int i = 0; i < old.Length(); ++i) fresh[i] = old[i];
      for (int level = FOrder; level < Order; ++level) {
        const int c = 1 << (level - 1);
        const long double step = std::acos(-1.0L) / (2.0L * c);
        T* dst = fresh.Data() + (c - 4);
        for (int i = 0; i < c; ++i) dst[i] = static_cast<T>(std::cos(static_cast<long double>(i) * step));
      }
      FStore.push_back(std::move(fresh));
      FOrder = Order;
    }
    return FStore.back().Data();
  }

  // The present table and the order it is filled to.
  const TDynArray<T>& Current() {
    std::lock_guard<std::mutex> lock(FLock);
    return FStore.back();
  }
  int Order() {
    std::lock_guard<std::mutex> lock(FLock);
    return FOrder;
  }

 private:
  static int Size(int Order) { return Order > 3 ? (1 << (Order - 1)) - 4 : 0; }

  std::mutex FLock;
  std::deque<TDynArray<T>> FStore;  // the last is the present table
  int FOrder = 3;
};

}  // namespace vornel
