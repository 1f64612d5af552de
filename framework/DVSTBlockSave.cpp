// The block-save engine's writers and the hand-over between precisions.
#include "framework/DVSTBlockSave.h"

#include "platform/SysUtils.h"

namespace vornel {

void TBlockSaveEngine::Revalidate() noexcept {
  FReady = FSize > 0 && FPreparedSize == FSize && FOverlap >= 0 && FOverlap < FSize && FPosition >= 0 &&
           FPosition < FSize;
}

void TBlockSaveEngine::SetSize(std::int32_t n) {
  // A size at or below the overlap would leave no new samples per block.
  if (n > 0 && n <= FOverlap)
    throw EInvalidOperation(Format("Block size %d must be larger than the block overlap %d", static_cast<int>(n),
                                   static_cast<int>(FOverlap)));
  if (n > 0) FSize = n;
  FPosition = FOverlap;
  Revalidate();
}

void TBlockSaveEngine::SetOverlap(std::int32_t o) {
  if (o < 0) throw EInvalidOperation(Format("Block overlap %d must not be negative", static_cast<int>(o)));
  if (o < FSize) FOverlap = o;  // an overlap of the whole block or more is ignored
  Revalidate();
}

void TBlockSaveEngine::Prepare(std::int32_t inputs, std::int32_t outputs) {
  if (FSize <= 0) {
    Release();
    return;
  }
  const std::int32_t N = FSize;
  const auto resize = [N](auto& set, std::int32_t channels) {
    set.SetLength(channels);
    for (int c = 0; c < channels; ++c) set[c].SetLength(N);
  };
  // Not ready while the sets change: a failed allocation leaves it so.
  FReady = false;
  FPreparedSize = 0;
  FInputs = std::max<std::int32_t>(inputs, 0);
  FOutputs = std::max<std::int32_t>(outputs, 0);
  resize(FIn, FInputs);
  resize(FOut, FOutputs);
  resize(FInDouble, FInputs);
  resize(FOutDouble, FOutputs);
  FPreparedSize = N;
  FPosition = FOverlap;
  Revalidate();
}

void TBlockSaveEngine::Release() noexcept {
  const auto release = [](auto& set) {
    for (int c = 0; c < set.Length(); ++c) set[c].SetLength(0);
    set.SetLength(0);
  };
  release(FIn);
  release(FOut);
  release(FInDouble);
  release(FOutDouble);
  FInputs = 0;
  FOutputs = 0;
  FPreparedSize = 0;
  FStreamInDouble = false;
  Revalidate();
}

void TBlockSaveEngine::AssignSize(std::int32_t n) noexcept {
  FSize = n;
  Revalidate();
}

void TBlockSaveEngine::AssignOverlap(std::int32_t o) noexcept {
  FOverlap = o;
  Revalidate();
}

void TBlockSaveEngine::AssignPosition(std::int32_t p) noexcept {
  FPosition = p;
  Revalidate();
}

void TBlockSaveEngine::HandStreamTo(bool toDouble) noexcept {
  if (FStreamInDouble == toDouble) return;
  // Both precisions were prepared alike: same channels, N samples each.
  const auto convert = [this](const auto& from, auto& to, std::int32_t channels) {
    using To = std::remove_reference_t<decltype(to[0][0])>;
    for (std::int32_t c = 0; c < channels; ++c)
      for (std::int32_t i = 0; i < FPreparedSize; ++i) to[c][i] = static_cast<To>(from[c][i]);
  };
  if (toDouble) {
    convert(FIn, FInDouble, FInputs);
    convert(FOut, FOutDouble, FOutputs);
  } else {
    convert(FInDouble, FIn, FInputs);
    convert(FOutDouble, FOut, FOutputs);
  }
  FStreamInDouble = toDouble;
}

}  // namespace vornel
