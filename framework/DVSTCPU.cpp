/*
 * Finds out which x86 processor the code runs on and fills a TCPU with its vendor, signature,
 * cache sizes and instruction sets. Both constructors run Detect, which reads registers through an
 * ICPUIDSource, so recorded registers take the same path as the real processor. Detect reads the
 * vendor first because later steps choose by it, and the extended cache leaves last so that their
 * sizes replace those from the leaf 2 descriptors. Each step writes straight into the object's
 * fields, so an exception ends detection but keeps the results so far.
 */
#include "framework/DVSTCPU.h"

#include <cstring>
#include <string_view>

#if defined(__GNUC__) && (defined(__i386__) || defined(__x86_64__))
#include <cpuid.h>
#else
#error "processor detection needs an x86 target"
#endif

#if defined(_WIN32)
#include <windows.h>
#endif

namespace vornel {

namespace {

// In TCPUVendor order.
constexpr const char* VendorTexts[] = {
    "",             "AuthenticAMD", "CentaurHauls", "CyrixInstead", "GenuineIntel", "GenuineTMx86",
    "NexGenDriven", "RiseRiseRise", "UMC UMC UMC ", "Geode by NSC", "SiS SiS SiS",
};
// Checks the count alone; a text out of enum order would still compile and name the wrong vendor.
static_assert(std::size(VendorTexts) == cvSiS + 1);

// bit must be 0 to 31, since a longer shift of a 32-bit value is undefined.
constexpr bool Bit(std::uint32_t value, int bit) noexcept { return ((value >> bit) & 1u) != 0; }

class THardwareCPUIDSource final : public ICPUIDSource {
 public:
  // The vornel:: prefix is needed: the bare name would find this member and recurse without end.
  bool CPUIDAvailable() override { return vornel::CPUIDAvailable(); }
  bool FPUAvailable() override { return vornel::FPUAvailable(); }
  TCPUIDRegisters CPUID(std::uint32_t leaf, std::uint32_t subleaf) override {
    TCPUIDRegisters r;
    GetCPUID(leaf, r, subleaf);
    return r;
  }
  bool SSEUsable() override {
#if defined(__x86_64__)
    return true;  // SSE is part of the 64-bit architecture
#elif defined(_WIN32)
    // The system's own answer on whether it saves the XMM state; an SSE
    // instruction on a system that does not would raise an illegal
    // instruction fault, which no C++ handler can catch.
    return IsProcessorFeaturePresent(PF_XMMI_INSTRUCTIONS_AVAILABLE) != 0;
#else
    return true;  // every 32-bit Linux kernel that boots today enables SSE
#endif
  }
};

}  // namespace

// Never null: cvUnknown and values past cvSiS both give an empty text.
const char* CPUVendorText(TCPUVendor vendor) noexcept {
  return vendor <= cvSiS ? VendorTexts[vendor] : "";
}

// The 32-bit probe pushes the flags twice, inverts bit 21 in one copy, loads it and reads the
// flags back; the other copy restores them at the end.
bool CPUIDAvailable() noexcept {
#if defined(__x86_64__)
  return true;
#else
  std::uint32_t flipped, original;
  __asm__ volatile(
      "pushfl\n\t"
      "pushfl\n\t"
      "popl %0\n\t"
      "movl %0, %1\n\t"
      "xorl $0x200000, %0\n\t"
      "pushl %0\n\t"
      "popfl\n\t"
      "pushfl\n\t"
      "popl %0\n\t"
      "popfl\n\t"
      : "=&r"(flipped), "=&r"(original)
      :
      : "cc");
  // Flags 0x202 are written back as 0x200202; if that is read back, the XOR gives 0x200000 and
  // CPUID exists. If the bit did not stick, the XOR is 0.
  return ((flipped ^ original) & 0x200000u) != 0;
#endif
}

bool FPUAvailable() noexcept {
  std::uint16_t saved = 0;
  // The 0x5A5A fill shows whether the FPU stored anything: without one, both words keep it and the
  // test below fails. The "+m" constraints keep these assignments from being optimised away.
  std::uint16_t status = 0x5A5A;
  std::uint16_t control = 0x5A5A;
  __asm__ volatile("fnstcw %0" : "=m"(saved));
  __asm__ volatile(
      "fninit\n\t"
      "fnstsw %0\n\t"
      "fnstcw %1"
      : "+m"(status), "+m"(control));
  // Pending exceptions are cleared first, as loading a control word that unmasks one could raise
  // it.
  __asm__ volatile(
      "fnclex\n\t"
      "fldcw %0"
      :
      : "m"(saved));
  // FNINIT sets the control word to 0x037F, and masked with 0x103F that is 0x003F. An untouched
  // 0x5A5A would give 0x101A.
  return status == 0 && (control & 0x103F) == 0x003F;
}

void GetCPUID(std::uint32_t leaf, TCPUIDRegisters& registers, std::uint32_t subleaf) noexcept {
  // Probed on the first call and kept, so later calls skip the flag test.
  static const bool available = CPUIDAvailable();
  // Cleared before the early return, so the caller never sees stale registers.
  registers = TCPUIDRegisters{};
  if (!available) return;
  unsigned a = 0, b = 0, c = 0, d = 0;
  __cpuid_count(leaf, subleaf, a, b, c, d);
  registers.EAX = a;
  registers.EBX = b;
  registers.ECX = c;
  registers.EDX = d;
}

// Built on first use and owned here; callers must not delete it.
ICPUIDSource& HardwareCPUIDSource() noexcept {
  static THardwareCPUIDSource source;
  return source;
}

TCPU::TCPU() noexcept { Detect(HardwareCPUIDSource()); }

// The source is used during construction and not kept, so it may be destroyed afterwards.
TCPU::TCPU(ICPUIDSource& source) noexcept { Detect(source); }

void TCPU::Detect(ICPUIDSource& source) noexcept {
  try {
    if (source.CPUIDAvailable()) {
      // EAX of leaf 0 is the highest standard leaf, and each later step is gated on the leaf it
      // reads.
      const std::uint32_t maxLeaf = source.CPUID(0, 0).EAX;
      GetVendor(source);
      if (maxLeaf >= 1) GetStandardFeatures(source);
      if (maxLeaf >= 2) GetCacheDescriptors(source);
      const std::uint32_t maxExt = source.CPUID(0x80000000u, 0).EAX;
      if (maxExt >= 0x80000001u) GetExtendedFeatures(source);
      // Has to follow GetStandardFeatures, which is what puts isSSE into the set.
      if (FInstructions.Contains(isSSE)) VerifyOSSupport(source);
      if (maxExt >= 0x80000006u) GetExtendedCacheInfo(source);
    } else if (source.FPUAvailable()) {
      // Without CPUID nothing else can be learned: the vendor stays cvUnknown and the sizes stay
      // 0.
      FInstructions = TCPUInstructions{isFPU};
    }
  } catch (...) {
    // What was found so far stays; the detection itself never fails.
  }
}

void TCPU::GetVendor(ICPUIDSource& source) {
  const TCPUIDRegisters r = source.CPUID(0, 0);
  char text[12];
  // The text is spread over EBX, EDX, ECX in that order: "Genu", "ineI", "ntel" for GenuineIntel.
  std::memcpy(text + 0, &r.EBX, 4);  // little-endian: least significant byte first
  std::memcpy(text + 4, &r.EDX, 4);
  std::memcpy(text + 8, &r.ECX, 4);
  const std::string_view vendor(text, sizeof text);
  FVendor = cvUnknown;
  // Stops before cvUnknown, whose empty text would match anything. Comparing just the length of
  // the table text lets the 11-character SiS entry match a 12-character answer.
  for (int v = cvSiS; v >= cvAMD; --v)
    if (vendor.substr(0, std::strlen(VendorTexts[v])) == VendorTexts[v]) {
      FVendor = static_cast<TCPUVendor>(v);
      break;
    }
}

void TCPU::GetStandardFeatures(ICPUIDSource& source) {
  const TCPUIDRegisters r = source.CPUID(1, 0);
  FSignature = r.EAX;
  unsigned family = (r.EAX >> 8) & 0xF;
  unsigned model = (r.EAX >> 4) & 0xF;
  // The extended fields count just for base family 15: signature 0x00730F01 gives family 15 + 7 =
  // 22 and model 0 + 16 * 3 = 48.
  if (family == 15) {
    family += (r.EAX >> 20) & 0xFF;
    model += 16 * ((r.EAX >> 16) & 0xF);
  }
  // 15 plus an extended family above 240 does not fit the byte; no processor
  // comes near, but saturate rather than wrap to a small family.
  FEffFamily = static_cast<std::uint8_t>(family > 255 ? 255 : family);
  // At most 15 + 16 * 15 = 255, so the model fits the byte without saturation.
  FEffModel = static_cast<std::uint8_t>(model);

  const std::uint32_t edx = r.EDX;
  const std::uint32_t ecx = r.ECX;
  if (Bit(edx, 0)) FInstructions.Include(isFPU);
  if (Bit(edx, 4)) FInstructions.Include(isTSC);
  if (Bit(edx, 8)) FInstructions.Include(isCX8);
  // Early Pentium Pro steppings report SYSENTER without supporting it.
  if (Bit(edx, 11) && !(FVendor == cvIntel && (FSignature & 0x0FFF3FFFu) < 0x633u))
    FInstructions.Include(isSEP);
  if (Bit(edx, 15)) FInstructions.Include(isCMOV);
  if (Bit(edx, 23)) FInstructions.Include(isMMX);
  if (Bit(edx, 24)) FInstructions.Include(isFXSR);
  if (Bit(edx, 25)) FInstructions.Include(isSSE);
  if (Bit(edx, 26)) FInstructions.Include(isSSE2);
  if (Bit(ecx, 0)) FInstructions.Include(isSSE3);
  if (Bit(ecx, 3) && FVendor == cvIntel) FInstructions.Include(isMONITOR);
  if (Bit(ecx, 13)) FInstructions.Include(isCX16);
}

// Sizes are in KB. A later descriptor for the same cache overwrites an earlier one, and unlisted
// bytes, 0 included, change nothing.
void TCPU::ApplyCacheDescriptor(std::uint8_t descriptor) noexcept {
  const bool cyrixLike = FVendor == cvCyrix || FVendor == cvNSC;
  switch (descriptor) {
    case 0x06: FCodeL1CacheSize = 8; break;
    case 0x08: FCodeL1CacheSize = 16; break;
    case 0x30: FCodeL1CacheSize = 32; break;
    case 0x70: if (!cyrixLike) FCodeL1CacheSize = 12; break;
    case 0x71: FCodeL1CacheSize = 16; break;
    case 0x72: FCodeL1CacheSize = 32; break;

    case 0x0A: FDataL1CacheSize = 8; break;
    case 0x0C: FDataL1CacheSize = 16; break;
    case 0x2C: FDataL1CacheSize = 32; break;
    case 0x60: FDataL1CacheSize = 16; break;
    case 0x66: FDataL1CacheSize = 8; break;
    case 0x67: FDataL1CacheSize = 16; break;
    case 0x68: FDataL1CacheSize = 32; break;

    case 0x39: case 0x3B: case 0x41: case 0x79: FL2CacheSize = 128; break;
    case 0x3C: case 0x42: case 0x7A: case 0x82: FL2CacheSize = 256; break;
    case 0x43: case 0x7B: case 0x7F: case 0x83: case 0x86: FL2CacheSize = 512; break;
    case 0x44: case 0x78: case 0x7C: case 0x84: case 0x87: FL2CacheSize = 1024; break;
    case 0x45: case 0x7D: case 0x85: FL2CacheSize = 2048; break;

    case 0x22: FL3CacheSize = 512; break;
    case 0x23: FL3CacheSize = 1024; break;
    case 0x25: FL3CacheSize = 2048; break;
    case 0x29: FL3CacheSize = 4096; break;

    case 0x40:  // "no third-level cache" once a second level is known
      if (FL2CacheSize != 0) FL3CacheSize = 0;
      break;
    case 0x80:
      if (cyrixLike) {
        FCodeL1CacheSize = 8;
        FDataL1CacheSize = 8;
      }
      break;
    default: break;
  }
}

void TCPU::GetCacheDescriptors(ICPUIDSource& source) {
  TCPUIDRegisters r = source.CPUID(2, 0);
  // The low byte of EAX is a pass count, not a descriptor, so the EAX loop below starts at byte 1.
  // EAX 0x665B5001 means one pass with 0x50, 0x5B and 0x66, of which 0x66 sets 8 KB of L1 data.
  const unsigned passes = r.EAX & 0xFF;
  for (unsigned pass = 0; pass < passes; ++pass) {
    if (pass > 0) r = source.CPUID(2, 0);
    for (int byte = 1; byte < 4; ++byte) ApplyCacheDescriptor(static_cast<std::uint8_t>(r.EAX >> (8 * byte)));
    for (std::uint32_t reg : {r.EBX, r.ECX, r.EDX})
      for (int byte = 0; byte < 4; ++byte) ApplyCacheDescriptor(static_cast<std::uint8_t>(reg >> (8 * byte)));
  }
}

void TCPU::GetExtendedFeatures(ICPUIDSource& source) {
  const std::uint32_t edx = source.CPUID(0x80000001u, 0).EDX;
  if (Bit(edx, 22)) FInstructions.Include(isExMMX);
  if (Bit(edx, 29)) FInstructions.Include(isX64);
  if (Bit(edx, 30)) FInstructions.Include(isEx3DNow);
  if (Bit(edx, 31)) FInstructions.Include(is3DNow);
}

void TCPU::VerifyOSSupport(ICPUIDSource& source) {
  bool usable = false;
  // Caught here rather than in Detect, so a failing check counts as unusable and detection still
  // goes on to the cache leaves.
  try {
    usable = source.SSEUsable();
  } catch (...) {
    usable = false;
  }
  // The three go together because they share the XMM registers the system must save.
  if (!usable) FInstructions -= TCPUInstructions{isSSE, isSSE2, isSSE3};
}

void TCPU::GetExtendedCacheInfo(ICPUIDSource& source) {
  // Cyrix and Intel keep the L1 sizes found through leaf 2.
  if (FVendor != cvCyrix && FVendor != cvIntel) {
    const TCPUIDRegisters r = source.CPUID(0x80000005u, 0);
    // The size in KB is the top byte: EDX 0x40020140 gives 64.
    FCodeL1CacheSize = static_cast<std::uint16_t>(r.EDX >> 24);
    FDataL1CacheSize = static_cast<std::uint16_t>(r.ECX >> 24);
  }
  // L2 is normally the upper 16 bits of ECX: 0x02006140 gives 512 KB. The Centaur models below use
  // the top byte alone, so 0x40040120 gives 64 and not 16388.
  const TCPUIDRegisters r = source.CPUID(0x80000006u, 0);
  if (FVendor == cvAMD && (FSignature & 0xFFFu) == 0x630u)
    FL2CacheSize = 64;  // this Duron reports its second level wrongly
  else if (FVendor == cvCentaur && FEffFamily == 6 && (FEffModel == 7 || FEffModel == 8))
    FL2CacheSize = static_cast<std::uint16_t>(r.ECX >> 24);
  else
    FL2CacheSize = static_cast<std::uint16_t>(r.ECX >> 16);
}

}  // namespace vornel
