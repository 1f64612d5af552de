// Description of the processor a module runs on: vendor, signature, family
// and model, cache sizes, instruction-set extensions. Detected once, when the
// object is created, through the processor's identification instruction.
#pragma once

#include <cstdint>

#include "platform/Sets.h"

namespace vornel {

enum TCPUVendor : std::uint8_t {
  cvUnknown,
  cvAMD,
  cvCentaur,
  cvCyrix,
  cvIntel,
  cvTransmeta,
  cvNexGen,
  cvRise,
  cvUMC,
  cvNSC,
  cvSiS,
};

enum TCPUInstruction : std::uint8_t {
  isFPU,
  isTSC,
  isCX8,
  isSEP,
  isCMOV,
  isMMX,
  isFXSR,
  isSSE,
  isSSE2,
  isSSE3,
  isMONITOR,
  isCX16,
  isX64,
  isExMMX,
  isEx3DNow,
  is3DNow,
};
using TCPUInstructions = TSet<TCPUInstruction, 16>;
static_assert(sizeof(TCPUInstructions::TImage) == 2);

// The text a processor of this vendor reports in leaf 0; empty for cvUnknown.
const char* CPUVendorText(TCPUVendor vendor) noexcept;

struct TCPUIDRegisters {
  std::uint32_t EAX = 0;
  std::uint32_t EBX = 0;
  std::uint32_t ECX = 0;
  std::uint32_t EDX = 0;
};

// The processor as the detection sees it. The real processor answers through
// HardwareCPUIDSource(); tests feed recorded registers.
class ICPUIDSource {
 public:
  virtual ~ICPUIDSource() = default;
  virtual bool CPUIDAvailable() = 0;
  virtual bool FPUAvailable() = 0;
  virtual TCPUIDRegisters CPUID(std::uint32_t leaf, std::uint32_t subleaf) = 0;
  // Whether the operating system lets SSE instructions run.
  virtual bool SSEUsable() = 0;
};

ICPUIDSource& HardwareCPUIDSource() noexcept;

// The hardware probes themselves.
// The flags register's identification bit (21) can be flipped.
bool CPUIDAvailable() noexcept;
// FNINIT leaves status word 0 and a control word with all exceptions masked.
// The caller's control word is restored afterwards.
bool FPUAvailable() noexcept;
// CPUID with EAX = leaf and ECX = subleaf; all zero where CPUID is missing.
void GetCPUID(std::uint32_t leaf, TCPUIDRegisters& registers, std::uint32_t subleaf = 0) noexcept;

class TCPU {
 public:
  TCPU() noexcept;                                  // the processor this runs on
  explicit TCPU(ICPUIDSource& source) noexcept;     // the processor the source describes

  TCPUVendor Vendor() const noexcept { return FVendor; }
  std::uint32_t Signature() const noexcept { return FSignature; }  // EAX of leaf 1
  std::uint8_t EffFamily() const noexcept { return FEffFamily; }
  std::uint8_t EffModel() const noexcept { return FEffModel; }
  std::uint16_t CodeL1CacheSize() const noexcept { return FCodeL1CacheSize; }  // KB
  std::uint16_t DataL1CacheSize() const noexcept { return FDataL1CacheSize; }  // KB
  std::uint16_t L2CacheSize() const noexcept { return FL2CacheSize; }          // KB
  std::uint16_t L3CacheSize() const noexcept { return FL3CacheSize; }          // KB
  TCPUInstructions Instructions() const noexcept { return FInstructions; }

 private:
  // Never raises: a failing step ends the detection with what it found.
  void Detect(ICPUIDSource& source) noexcept;
  void GetVendor(ICPUIDSource& source);
  void GetStandardFeatures(ICPUIDSource& source);
  void GetCacheDescriptors(ICPUIDSource& source);
  void GetExtendedFeatures(ICPUIDSource& source);
  void VerifyOSSupport(ICPUIDSource& source);
  void GetExtendedCacheInfo(ICPUIDSource& source);
  void ApplyCacheDescriptor(std::uint8_t descriptor) noexcept;

  TCPUVendor FVendor = cvUnknown;
  std::uint32_t FSignature = 0;
  std::uint8_t FEffFamily = 0;
  std::uint8_t FEffModel = 0;
  std::uint16_t FCodeL1CacheSize = 0;
  std::uint16_t FDataL1CacheSize = 0;
  std::uint16_t FL2CacheSize = 0;
  std::uint16_t FL3CacheSize = 0;
  TCPUInstructions FInstructions;
};

template <>
struct TEnumNames<TCPUVendor> {
  static constexpr TEnumEntry<TCPUVendor> Entries[] = {
      VORNEL_ENUM_ENTRY(TCPUVendor, cvUnknown),   VORNEL_ENUM_ENTRY(TCPUVendor, cvAMD),
      VORNEL_ENUM_ENTRY(TCPUVendor, cvCentaur),   VORNEL_ENUM_ENTRY(TCPUVendor, cvCyrix),
      VORNEL_ENUM_ENTRY(TCPUVendor, cvIntel),     VORNEL_ENUM_ENTRY(TCPUVendor, cvTransmeta),
      VORNEL_ENUM_ENTRY(TCPUVendor, cvNexGen),    VORNEL_ENUM_ENTRY(TCPUVendor, cvRise),
      VORNEL_ENUM_ENTRY(TCPUVendor, cvUMC),       VORNEL_ENUM_ENTRY(TCPUVendor, cvNSC),
      VORNEL_ENUM_ENTRY(TCPUVendor, cvSiS),
  };
};

template <>
struct TEnumNames<TCPUInstruction> {
  static constexpr TEnumEntry<TCPUInstruction> Entries[] = {
      VORNEL_ENUM_ENTRY(TCPUInstruction, isFPU),     VORNEL_ENUM_ENTRY(TCPUInstruction, isTSC),
      VORNEL_ENUM_ENTRY(TCPUInstruction, isCX8),     VORNEL_ENUM_ENTRY(TCPUInstruction, isSEP),
      VORNEL_ENUM_ENTRY(TCPUInstruction, isCMOV),    VORNEL_ENUM_ENTRY(TCPUInstruction, isMMX),
      VORNEL_ENUM_ENTRY(TCPUInstruction, isFXSR),    VORNEL_ENUM_ENTRY(TCPUInstruction, isSSE),
      VORNEL_ENUM_ENTRY(TCPUInstruction, isSSE2),    VORNEL_ENUM_ENTRY(TCPUInstruction, isSSE3),
      VORNEL_ENUM_ENTRY(TCPUInstruction, isMONITOR), VORNEL_ENUM_ENTRY(TCPUInstruction, isCX16),
      VORNEL_ENUM_ENTRY(TCPUInstruction, isX64),     VORNEL_ENUM_ENTRY(TCPUInstruction, isExMMX),
      VORNEL_ENUM_ENTRY(TCPUInstruction, isEx3DNow), VORNEL_ENUM_ENTRY(TCPUInstruction, is3DNow),
  };
};

}  // namespace vornel
