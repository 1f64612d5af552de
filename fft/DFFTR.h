// Common base of the real-valued FFT: the bit-reversal tables shared by
// length, the window selection and the length bookkeeping of TFFTReal.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "framework/DDSPBase.h"

namespace vornel {

// Window shapes of an FFT object. One byte; members numbered from 0. The last
// six have no routine: selecting them keeps the previous binding.
enum TWindowMode : std::uint8_t {
  wmRectangular,
  wmBartlett,
  wmHanning,
  wmHamming,
  wmGaussian,
  wmBlackman,
  wmBlackmanHarris,
  wmFlatTop,
  wmWelch,
  wmAlbrecht2T,
  wmAlbrecht3T,
  wmAlbrecht4T,
  wmAlbrecht5T,
  wmAlbrecht6T,
  wmAlbrecht7T,
  wmAlbrecht8T,
  wmAlbrecht9T,
  wmAlbrecht10T,
};

using TIntegerArray = TDynArray<std::int32_t>;

// Table[i] is i with its Bits low bits reversed.
class TBitReversedLUT {
 public:
  explicit TBitReversedLUT(int Bits);
  virtual ~TBitReversedLUT() = default;
  TBitReversedLUT(const TBitReversedLUT&) = delete;
  TBitReversedLUT& operator=(const TBitReversedLUT&) = delete;

  const TIntegerArray& Table() const noexcept { return FTable; }

 private:
  TIntegerArray FTable;
};

// One entry of the shared list: the table of one transform length, owned.
class TLUTListObject {
 public:
  explicit TLUTListObject(int Length);
  virtual ~TLUTListObject() = default;
  TLUTListObject(const TLUTListObject&) = delete;
  TLUTListObject& operator=(const TLUTListObject&) = delete;

  const TBitReversedLUT& LUT() const noexcept { return *FLUT; }
  int Length() const noexcept { return FLength; }

 private:
  std::unique_ptr<TBitReversedLUT> FLUT;
  int FLength;
};

// The exponent n of Length = 2^n.
int BitCountOfLength(int Length) noexcept;

// The shared list of bit-reversal tables: lengths 2 .. 32768 from library
// start-up, other lengths appended on first use and kept until unload.
// Lookups and appends are serialised, and a table never moves once made, so a
// transform may read its table while another thread adds a length.
const TBitReversedLUT& FindBitReversedLUT(int Length);
int LUTListCount();
int LUTListLength(int Index);  // Index 0 .. LUTListCount()-1

class TFFTReal;
// Fired after an effective length change, once the object is ready for it.
using TFFTSizeChangedEvent = std::function<void(TFFTReal* Sender)>;

// Transform length, order, borrowed bit-reversal table and window selection.
// Computes nothing itself; TFFTRealT (fft/DFFTRealT.h) adds the kernels.
class TFFTReal {
 public:
  static constexpr int DefaultFFTLength = 8192;
  // Longest length accepted: N, N^2 and the tables stay within their types.
  static constexpr int MaxFFTLength = 1 << 30;

  TFFTReal();  // length 8192
  explicit TFFTReal(int Length);
  virtual ~TFFTReal() = default;
  TFFTReal(const TFFTReal&) = delete;
  TFFTReal& operator=(const TFFTReal&) = delete;

  virtual void SetWindowMode(TWindowMode Value);
  // Value must be a power of two from 1 to MaxFFTLength; any other value
  // throws std::invalid_argument and leaves the object unchanged.
  virtual void SetFFTLength(int Value);

  int FFTLength() const noexcept { return FFFTLength; }
  int FFTLengthHalf() const noexcept { return FFFTLengthHalf; }
  int FFTOrder() const noexcept { return FFFTOrder; }
  TWindowMode WindowMode() const noexcept { return FWindowMode; }
  double WindowFactor() const noexcept { return FWindowFactor; }
  const TBitReversedLUT* BitRevLUT() const noexcept { return FBitRevLUT; }

  const TFFTSizeChangedEvent& OnSizeChanged() const noexcept { return FOnSizeChanged; }
  void SetOnSizeChanged(TFFTSizeChangedEvent Value) { FOnSizeChanged = std::move(Value); }

  // Stored only: the transforms never window, rescale or convert by themselves.
  bool ApplyWindow() const noexcept { return FApplyWindow; }
  void SetApplyWindow(bool Value) noexcept { FApplyWindow = Value; }
  bool Rescale() const noexcept { return FRescale; }
  void SetRescale(bool Value) noexcept { FRescale = Value; }
  bool ReIm2AbsArg() const noexcept { return FReIm2AbsArg; }
  void SetReIm2AbsArg(bool Value) noexcept { FReIm2AbsArg = Value; }
  bool AbsArg2ReIm() const noexcept { return FAbsArg2ReIm; }
  void SetAbsArg2ReIm(bool Value) noexcept { FAbsArg2ReIm = Value; }

 protected:
  // Constructors cannot reach the overrides of a derived class, so the
  // descendants construct through this one and set length and window
  // themselves, length first.
  struct TDeferredSetup {};
  explicit TFFTReal(TDeferredSetup) noexcept {}

  // Throws std::invalid_argument for a length outside the contract.
  static void CheckFFTLength(int Value);
  // Floor(ln N / ln 2 + 0.5).
  static int OrderOfLength(int Value) noexcept;
  // Stores length, half length, order and table, all derived from Value.
  void StoreLength(int Value, int Order, const TBitReversedLUT& LUT) noexcept;
  void FireSizeChanged();

  TBitReversedLUT const* FBitRevLUT = nullptr;
  int FFFTOrder = 0;
  TWindowMode FWindowMode = wmRectangular;
  double FWindowFactor = 0.0;
  TFFTSizeChangedEvent FOnSizeChanged;
  int FFFTLength = 0;
  int FFFTLengthHalf = 0;
  bool FApplyWindow = false;
  bool FRescale = false;
  bool FReIm2AbsArg = false;
  bool FAbsArg2ReIm = false;
};

}  // namespace vornel
