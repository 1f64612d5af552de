#include "fft/DFFTR.h"

#include <cmath>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace vornel {

TBitReversedLUT::TBitReversedLUT(int Bits) {
  const int n = 1 << Bits;
  FTable.SetLength(n);
  // Reverse-carry increment: add one at the top bit, carrying downwards.
  std::int32_t v = 0;
  FTable[0] = 0;
  for (int i = 1; i < n; ++i) {
    std::int32_t m = n >> 1;
    v ^= m;
    while ((v & m) == 0) {
      m >>= 1;
      v ^= m;
    }
    FTable[i] = v;
  }
}

TLUTListObject::TLUTListObject(int Length)
    : FLUT(std::make_unique<TBitReversedLUT>(BitCountOfLength(Length))), FLength(Length) {}

int BitCountOfLength(int Length) noexcept {
  int bits = 0;
  while (bits < 30 && (1 << bits) < Length) ++bits;
  return bits;
}

namespace {

class TLUTList {
 public:
  TLUTList() {
    FItems.reserve(16);
    for (int bits = 1; bits <= 15; ++bits) FItems.push_back(std::make_unique<TLUTListObject>(1 << bits));
  }

  const TBitReversedLUT& Find(int Length) {
    std::lock_guard<std::mutex> lock(FLock);
    for (const auto& item : FItems)
      if (item->Length() == Length) return item->LUT();
    FItems.push_back(std::make_unique<TLUTListObject>(Length));
    return FItems.back()->LUT();
  }

  int Count() {
    std::lock_guard<std::mutex> lock(FLock);
    return static_cast<int>(FItems.size());
  }

  int LengthAt(int Index) {
    std::lock_guard<std::mutex> lock(FLock);
    if (Index < 0 || Index >= static_cast<int>(FItems.size())) throw std::out_of_range("Index out of bounds");
    return FItems[Index]->Length();
  }

 private:
  std::mutex FLock;
  // Entries are held by pointer so that a table never moves when the list grows.
  std::vector<std::unique_ptr<TLUTListObject>> FItems;
};

TLUTList& SharedLUTList() {
  static TLUTList list;
  return list;
}

// Builds the list while the library starts, before any FFT object exists;
// every constructor reaches the list through SharedLUTList as well.
const struct TLUTListStartup {
  TLUTListStartup() { SharedLUTList(); }
} LUTListStartup;

}  // namespace

const TBitReversedLUT& FindBitReversedLUT(int Length) { return SharedLUTList().Find(Length); }
int LUTListCount() { return SharedLUTList().Count(); }
int LUTListLength(int Index) { return SharedLUTList().LengthAt(Index); }

TFFTReal::TFFTReal() : TFFTReal(DefaultFFTLength) {}

TFFTReal::TFFTReal(int Length) {
  // Virtual calls from here reach this class's own setters, which is what the
  // base class wants.
  TFFTReal::SetFFTLength(Length);
  TFFTReal::SetWindowMode(wmRectangular);
}

void TFFTReal::SetWindowMode(TWindowMode Value) { FWindowMode = Value; }

void TFFTReal::SetFFTLength(int Value) {
  CheckFFTLength(Value);
  if (Value == FFFTLength) return;
  const TBitReversedLUT& lut = FindBitReversedLUT(Value);
  StoreLength(Value, OrderOfLength(Value), lut);
  FireSizeChanged();
}

void TFFTReal::CheckFFTLength(int Value) {
  if (Value < 1 || Value > MaxFFTLength || (Value & (Value - 1)) != 0)
    throw std::invalid_argument("FFT length must be a power of two");
}

int TFFTReal::OrderOfLength(int Value) noexcept {
  const double ln2 = std::log(2.0);
  return static_cast<int>(std::floor(std::log(static_cast<double>(Value)) / ln2 + 0.5));
}

void TFFTReal::StoreLength(int Value, int Order, const TBitReversedLUT& LUT) noexcept {
  FFFTLength = Value;
  FFFTLengthHalf = Value >> 1;
  FFFTOrder = Order;
  FBitRevLUT = &LUT;
}

void TFFTReal::FireSizeChanged() {
  if (FOnSizeChanged) FOnSizeChanged(this);
}

}  // namespace vornel
