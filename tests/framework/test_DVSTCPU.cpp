/*
 * Checks processor detection against recorded register sets, so results do not depend on the
 * machine running the tests. A test fills a TRecordedCPU with leaves, constructs a TCPU from it,
 * then compares the reported vendor, family, features and cache sizes. Many tests also inspect the
 * call counters, because which leaves are left alone matters as much as what is read. The last two
 * tests use the real processor instead.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "framework/DVSTCPU.h"

using namespace vornel;

namespace {

// Four characters as a register holds them: the first in the lowest byte.
std::uint32_t Chars(const char* s) {
  // Going through uint8_t keeps a character above 0x7F from spreading its sign into the higher
  // bytes. "Genu" becomes 0x756E6547. Four bytes are read with no check for a terminator, so the
  // caller must provide them.
  return std::uint32_t(std::uint8_t(s[0])) | std::uint32_t(std::uint8_t(s[1])) << 8 |
         std::uint32_t(std::uint8_t(s[2])) << 16 | std::uint32_t(std::uint8_t(s[3])) << 24;
}

// A processor given by recorded register sets. A leaf recorded several times
// answers its records in turn (leaf 2 passes), repeating the last; a leaf not
// recorded answers zeros.
class TRecordedCPU : public ICPUIDSource {
 public:
  bool HasCPUID = true;
  bool HasFPU = true;
  bool OSSupportsSSE = true;
  // Wider than a leaf number and signed, so -1 matches no leaf and means that nothing throws.
  std::int64_t ThrowAtLeaf = -1;
  std::map<std::uint32_t, std::vector<TCPUIDRegisters>> Leaves;
  // Counts requests per leaf, including leaves with no record. Tests use count() to ask whether a
  // leaf was requested, since operator[] would add an entry.
  std::map<std::uint32_t, int> Calls;
  int SSEChecks = 0;

  // Leaf 0 with maxLeaf and the 12-character vendor text.
  TRecordedCPU& Vendor(const char* text, std::uint32_t maxLeaf) {
    // The padding lets a short or empty text fill all twelve bytes. The registers hold the text in
    // the order EBX, EDX, ECX, which is why offset 8 is written before offset 4. Assigning
    // replaces an earlier leaf 0.
    const std::string padded = std::string(text) + std::string(12, '\0');
    Leaves[0] = {{maxLeaf, Chars(padded.c_str()), Chars(padded.c_str() + 8), Chars(padded.c_str() + 4)}};
    return *this;
  }
  TRecordedCPU& Leaf(std::uint32_t leaf, TCPUIDRegisters r) {
    // Appends, so calling this twice for one leaf records two successive answers.
    Leaves[leaf].push_back(r);
    return *this;
  }

  bool CPUIDAvailable() override { return HasCPUID; }
  bool FPUAvailable() override { return HasFPU; }
  bool SSEUsable() override {
    // Counted so that tests can show the system is asked once when SSE is reported and not at all
    // otherwise.
    ++SSEChecks;
    return OSSupportsSSE;
  }
  TCPUIDRegisters CPUID(std::uint32_t leaf, std::uint32_t subleaf) override {
    EXPECT_EQ(subleaf, 0u);
    // Throws before counting, so a faulting request leaves no trace in Calls.
    if (ThrowAtLeaf == std::int64_t(leaf)) throw std::runtime_error("recorded fault");
    const int n = Calls[leaf]++;
    auto it = Leaves.find(leaf);
    if (it == Leaves.end() || it->second.empty()) return {};
    const auto& records = it->second;
    // With two records, the first three requests get records 0, 1 and 1.
    return records[std::size_t(n) < records.size() ? std::size_t(n) : records.size() - 1];
  }
};

constexpr std::uint32_t Bits(std::initializer_list<int> bits) {
  std::uint32_t v = 0;
  // The unsigned 1 makes bit 31 valid, which the extended feature leaf needs. Bits({0, 3}) gives
  // 9.
  for (int b : bits) v |= 1u << b;
  return v;
}

// Leaf 1 EDX bits.
constexpr int kFPU = 0, kTSC = 4, kCX8 = 8, kSEP = 11, kCMOV = 15, kMMX = 23, kFXSR = 24,
              kSSE = 25, kSSE2 = 26;

}  // namespace

TEST(TCPU, IntelWithSSE2AndDescriptors) {
  // A family 15 processor reporting its caches through leaf-2 descriptors only.
  TRecordedCPU cpu;
  // The low byte of leaf 2 EAX, 01, is the pass count and not a descriptor. The signature 0xF29
  // splits into family 15, model 2 and stepping 9, and ECX bits 0 and 3 supply isSSE3 and
  // isMONITOR.
  cpu.Vendor("GenuineIntel", 2)
      .Leaf(1, {0x00000F29, 0, Bits({0, 3}),
                Bits({kFPU, kTSC, kCX8, kSEP, kCMOV, kMMX, kFXSR, kSSE, kSSE2})})
      .Leaf(2, {0x665B5001, 0, 0, 0x007A7000})  // 66: L1 data 8, 7A: L2 256, 70: trace 12
      .Leaf(0x80000000, {0x80000004, 0, 0, 0})
      .Leaf(0x80000001, {0, 0, 0, 0});
  const TCPU p(cpu);
  EXPECT_EQ(p.Vendor(), cvIntel);
  EXPECT_EQ(p.Signature(), 0xF29u);
  EXPECT_EQ(p.EffFamily(), 15);
  EXPECT_EQ(p.EffModel(), 2);
  EXPECT_EQ(p.CodeL1CacheSize(), 12);
  EXPECT_EQ(p.DataL1CacheSize(), 8);
  EXPECT_EQ(p.L2CacheSize(), 256);
  EXPECT_EQ(p.L3CacheSize(), 0);
  EXPECT_EQ(p.Instructions(), (TCPUInstructions{isFPU, isTSC, isCX8, isSEP, isCMOV, isMMX, isFXSR,
                                                isSSE, isSSE2, isSSE3, isMONITOR}));
  EXPECT_EQ(cpu.SSEChecks, 1);
  EXPECT_EQ(cpu.Calls.count(0x80000005), 0u) << "no extended cache leaves below 0x80000006";
  EXPECT_EQ(cpu.Calls.count(0x80000006), 0u);
}

TEST(TCPU, AMDWith3DNowAndExtendedCacheInfo) {
  TRecordedCPU cpu;
  cpu.Vendor("AuthenticAMD", 1)
      .Leaf(1, {0x00000642, 0, Bits({3, 13}), Bits({kFPU, kTSC, kCX8, kSEP, kCMOV, kMMX, kFXSR})})
      .Leaf(0x80000000, {0x80000008, 0, 0, 0})
      .Leaf(0x80000001, {0, 0, 0, Bits({22, 30, 31})})
      .Leaf(0x80000005, {0, 0, 0x40020140, 0x20020140})
      .Leaf(0x80000006, {0, 0, 0x01004220, 0});
  const TCPU p(cpu);
  EXPECT_EQ(p.Vendor(), cvAMD);
  EXPECT_EQ(p.EffFamily(), 6);
  EXPECT_EQ(p.EffModel(), 4);
  // The first-level sizes are the top bytes of leaf 0x80000005: ECX 0x40020140 gives 0x40 for data
  // and EDX 0x20020140 gives 0x20 for code. The second level is the upper half of ECX in leaf
  // 0x80000006, so 0x01004220 gives 0x0100, or 256.
  EXPECT_EQ(p.DataL1CacheSize(), 0x40);
  EXPECT_EQ(p.CodeL1CacheSize(), 0x20);
  EXPECT_EQ(p.L2CacheSize(), 0x0100);
  // MONITOR is counted for Intel only; CX16 for everyone.
  EXPECT_EQ(p.Instructions(), (TCPUInstructions{isFPU, isTSC, isCX8, isSEP, isCMOV, isMMX, isFXSR,
                                                isCX16, isExMMX, isEx3DNow, is3DNow}));
  EXPECT_EQ(cpu.Calls.count(2), 0u) << "leaf 2 is beyond the maximum leaf";
  EXPECT_EQ(cpu.SSEChecks, 0);
}

TEST(TCPU, SecondLevelCacheSpecialCases) {
  struct Case {
    const char* vendor;
    std::uint32_t signature;
    std::uint32_t ecx6;
    int l2;
  };
  // The usual reading is ECX 31..16: 0x01000000 gives 0x0100, or 256. For the two Centaur models
  // read from 31..24, 0x40000000 gives 0x40, or 64, where the usual field would give 16384. The
  // first row would give 1 if its register were believed.
  const Case cases[] = {
      {"AuthenticAMD", 0x00000630, 0x00010000, 64},     // misreporting Duron: fixed value
      {"AuthenticAMD", 0x00000631, 0x00400000, 64},     // its neighbour reads ECX 31..16
      {"AuthenticAMD", 0x00000642, 0x01000000, 256},
      {"CentaurHauls", 0x00000670, 0x40000000, 64},     // family 6 model 7: ECX 31..24
      {"CentaurHauls", 0x00000689, 0x40000000, 64},     // model 8
      {"CentaurHauls", 0x00000690, 0x00400000, 64},     // model 9: ECX 31..16
      {"GenuineIntel", 0x000006F6, 0x10000000, 4096},
  };
  for (const Case& c : cases) {
    TRecordedCPU cpu;
    cpu.Vendor(c.vendor, 1)
        .Leaf(1, {c.signature, 0, 0, 0})
        .Leaf(0x80000000, {0x80000006, 0, 0, 0})
        .Leaf(0x80000006, {0, 0, c.ecx6, 0});
    EXPECT_EQ(TCPU(cpu).L2CacheSize(), c.l2) << c.vendor << " " << std::hex << c.signature;
  }
}

TEST(TCPU, FirstLevelSizesFromLeaf80000005ExceptIntelAndCyrix) {
  // Both sources are filled with different sizes, so the result reveals which one was used:
  // descriptors say data 8 and code 32, the extended leaf says 64 and 16. The second level comes
  // from 0x0200, or 512, for all four vendors.
  for (const char* vendor : {"GenuineIntel", "CyrixInstead", "AuthenticAMD", "GenuineTMx86"}) {
    TRecordedCPU cpu;
    cpu.Vendor(vendor, 2)
        .Leaf(1, {0x00000600, 0, 0, 0})
        .Leaf(2, {0x00000001, 0, 0, 0x0000300A})  // 0A: data 8, 30: code 32
        .Leaf(0x80000000, {0x80000006, 0, 0, 0})
        .Leaf(0x80000005, {0, 0, 0x40000000, 0x10000000})
        .Leaf(0x80000006, {0, 0, 0x02000000, 0});
    const TCPU p(cpu);
    const bool fromDescriptors = std::string(vendor) == "GenuineIntel" || std::string(vendor) == "CyrixInstead";
    EXPECT_EQ(p.DataL1CacheSize(), fromDescriptors ? 8 : 64) << vendor;
    EXPECT_EQ(p.CodeL1CacheSize(), fromDescriptors ? 32 : 16) << vendor;
    EXPECT_EQ(p.L2CacheSize(), 512) << vendor << ": extended info replaces descriptors";
    EXPECT_EQ(cpu.Calls.count(0x80000005), fromDescriptors ? 0u : 1u) << vendor;
  }
}

TEST(TCPU, WithoutExtendedLeaves) {
  // An early processor: leaf 0x80000000 echoes basic-leaf data below 0x80000000.
  TRecordedCPU cpu;
  // The answer 0x543 is below 0x80000000 and so announces no extended leaves. Leaf 0x80000001 is
  // recorded with all bits set, so reading it by mistake would add features and fail the
  // comparison.
  cpu.Vendor("GenuineIntel", 1)
      .Leaf(1, {0x00000543, 0, 0, Bits({kFPU, kTSC, kCX8, kMMX})})
      .Leaf(0x80000000, {0x00000543, 0, 0, 0})
      .Leaf(0x80000001, {0, 0, 0, 0xFFFFFFFF});
  const TCPU p(cpu);
  EXPECT_EQ(p.Vendor(), cvIntel);
  EXPECT_EQ(p.EffFamily(), 5);
  EXPECT_EQ(p.EffModel(), 4);
  EXPECT_EQ(p.Instructions(), (TCPUInstructions{isFPU, isTSC, isCX8, isMMX}));
  EXPECT_EQ(cpu.Calls.count(0x80000001), 0u);
  EXPECT_EQ(p.CodeL1CacheSize() + p.DataL1CacheSize() + p.L2CacheSize() + p.L3CacheSize(), 0);
}

// Without the instruction, the separate FPU probe is the sole source of features, and everything
// else stays at its unknown or zero value.
TEST(TCPU, WithoutCPUID) {
  TRecordedCPU withFPU;
  withFPU.HasCPUID = false;
  withFPU.Vendor("GenuineIntel", 5);  // must not be looked at
  const TCPU p(withFPU);
  EXPECT_EQ(p.Instructions(), TCPUInstructions{isFPU});
  EXPECT_EQ(p.Vendor(), cvUnknown);
  EXPECT_EQ(p.Signature(), 0u);
  EXPECT_EQ(p.CodeL1CacheSize() + p.DataL1CacheSize() + p.L2CacheSize() + p.L3CacheSize(), 0);
  EXPECT_TRUE(withFPU.Calls.empty());

  TRecordedCPU bare;
  bare.HasCPUID = false;
  bare.HasFPU = false;
  EXPECT_TRUE(TCPU(bare).Instructions().Empty());
}

TEST(TCPU, VendorTexts) {
  struct Case {
    const char* text;
    TCPUVendor vendor;
  };
  // Matching is sensitive to case and covers the text to its last character, as "genuineintel" and
  // "GenuineIntex" show. An empty text is read as twelve zero bytes.
  const Case cases[] = {
      {"AuthenticAMD", cvAMD},    {"CentaurHauls", cvCentaur}, {"CyrixInstead", cvCyrix},
      {"GenuineIntel", cvIntel},  {"GenuineTMx86", cvTransmeta}, {"NexGenDriven", cvNexGen},
      {"RiseRiseRise", cvRise},   {"UMC UMC UMC ", cvUMC},     {"Geode by NSC", cvNSC},
      {"SiS SiS SiS ", cvSiS},    {"HygonGenuine", cvUnknown}, {"genuineintel", cvUnknown},
      {"GenuineIntex", cvUnknown}, {"", cvUnknown},
  };
  for (const Case& c : cases) {
    TRecordedCPU cpu;
    cpu.Vendor(c.text, 0);
    const TCPU p(cpu);
    EXPECT_EQ(p.Vendor(), c.vendor) << '"' << c.text << '"';
    EXPECT_EQ(cpu.Calls.count(1), 0u) << "maximum leaf 0: no feature leaf";
  }
  // The text returned for cvSiS lacks the trailing space that the recorded registers carry, while
  // the one for cvUMC keeps it. Returned texts therefore cannot be assumed to be twelve characters
  // long.
  EXPECT_STREQ(CPUVendorText(cvSiS), "SiS SiS SiS");
  EXPECT_STREQ(CPUVendorText(cvUMC), "UMC UMC UMC ");
  EXPECT_STREQ(CPUVendorText(cvUnknown), "");
}

TEST(TCPU, FamilyAndModel) {
  struct Case {
    std::uint32_t signature;
    int family, model;
  };
  // In 0x00020F32 the family is 15, so the extended model 2 counts: 3 + 16 * 2 = 35, or 0x23. In
  // 0x000306A9 the family is 6, so the extended 3 is dropped and the model stays 10.
  const Case cases[] = {
      {0x00100F22, 16, 2},   // family 15 + extended 1, model 2 + 16 * 0
      {0x000006F6, 6, 15},
      {0x000306A9, 6, 10},   // extended model counts for family 15 only
      {0x00020F32, 15, 0x23},
      {0x0FF00F00, 255, 0},  // 15 + 255 does not fit: saturated, not wrapped
  };
  for (const Case& c : cases) {
    TRecordedCPU cpu;
    cpu.Vendor("AuthenticAMD", 1).Leaf(1, {c.signature, 0, 0, 0});
    const TCPU p(cpu);
    EXPECT_EQ(p.Signature(), c.signature);
    EXPECT_EQ(p.EffFamily(), c.family) << std::hex << c.signature;
    EXPECT_EQ(p.EffModel(), c.model) << std::hex << c.signature;
  }
}

TEST(TCPU, SysenterOfEarlyIntelSteppings) {
  struct Case {
    const char* vendor;
    std::uint32_t signature;
    bool sep;
  };
  // All rows report the SEP bit; the signature decides whether it is believed. The Intel rows fit
  // a comparison with 0x633 after bits 14 and 15 are cleared: 0xC612 becomes 0x612 and falls
  // below, while 0x1632 keeps bit 12 and lies above. The AMD row keeps the feature at a signature
  // where Intel loses it.
  const Case cases[] = {
      {"GenuineIntel", 0x00000632, false}, {"GenuineIntel", 0x00000633, true},
      {"GenuineIntel", 0x0000C612, false},  // reserved bits 14..15 are ignored
      {"GenuineIntel", 0x00001632, true},   // the type bits 12..13 count
      {"GenuineIntel", 0x00000F29, true},  {"AuthenticAMD", 0x00000632, true},
  };
  for (const Case& c : cases) {
    TRecordedCPU cpu;
    cpu.Vendor(c.vendor, 1).Leaf(1, {c.signature, 0, 0, Bits({kSEP})});
    EXPECT_EQ(TCPU(cpu).Instructions().Contains(isSEP), c.sep) << c.vendor << std::hex << c.signature;
  }
}

TEST(TCPU, CacheDescriptorOrderAndPasses) {
  struct Case {
    const char* what;
    const char* vendor;
    std::vector<TCPUIDRegisters> leaf2;
    int code, data, l2, l3;
  };
  // Bytes are taken from low to high, after the count in the lowest byte of EAX. In the first row
  // 22 sets L3 to 512, 43 sets L2 to 512, and 40 then clears L3 but leaves L2. With 40 first there
  // is nothing to clear, so both sizes remain. In the two-pass row, 43 gives L2 512, then the
  // second pass adds L3 4096 through 29 and raises L2 to 2048 through 45.
  const Case cases[] = {
      {"22 43 40", "GenuineIntel", {{0x40432201, 0, 0, 0}}, 0, 0, 512, 0},
      {"40 22 43", "GenuineIntel", {{0x43224001, 0, 0, 0}}, 0, 0, 512, 512},
      {"later byte overrides", "GenuineIntel", {{0x00000001, 0x00004544, 0, 0}}, 0, 0, 2048, 0},
      {"registers in EAX EBX ECX EDX order", "GenuineIntel",
       {{0x00000001, 0x00000087, 0x00000086, 0x00000082}}, 0, 0, 256, 0},
      {"two passes", "GenuineIntel", {{0x00000002, 0, 0, 0x00000043}, {0x00000002, 0x29, 0, 0x00000045}},
       0, 0, 2048, 4096},
      {"zero passes", "GenuineIntel", {{0x0000AB00 | 0x22000000, 0, 0, 0}}, 0, 0, 0, 0},
      {"unknown descriptors", "GenuineIntel", {{0x00FF5B01, 0x000000F0, 0, 0}}, 0, 0, 0, 0},
      {"70 and 80 on Intel", "GenuineIntel", {{0x00807001, 0, 0, 0}}, 12, 0, 0, 0},
      {"70 and 80 on Cyrix", "CyrixInstead", {{0x00807001, 0, 0, 0}}, 8, 8, 0, 0},
      {"80 on NSC", "Geode by NSC", {{0x00008001, 0, 0, 0}}, 8, 8, 0, 0},
      {"first level", "GenuineIntel", {{0x00000001, 0x2C300000, 0, 0}}, 32, 32, 0, 0},
  };
  for (const Case& c : cases) {
    TRecordedCPU cpu;
    cpu.Vendor(c.vendor, 2).Leaf(1, {0x00000686, 0, 0, 0});
    // Sets the whole list at once, since a row may hold several passes.
    cpu.Leaves[2] = c.leaf2;
    const TCPU p(cpu);
    EXPECT_EQ(p.CodeL1CacheSize(), c.code) << c.what;
    EXPECT_EQ(p.DataL1CacheSize(), c.data) << c.what;
    EXPECT_EQ(p.L2CacheSize(), c.l2) << c.what;
    EXPECT_EQ(p.L3CacheSize(), c.l3) << c.what;
    const int passes = int(c.leaf2[0].EAX & 0xFF);
    // A count of zero still costs the one request that reads it; the descriptors in that answer
    // are then ignored.
    EXPECT_EQ(cpu.Calls[2], passes == 0 ? 1 : passes) << c.what;
  }
}

// When the system does not support SSE, all the reported SSE levels are dropped, including SSE3
// from ECX bit 0. MMX and FXSR do not depend on that answer and remain.
TEST(TCPU, SystemWithoutSSESupport) {
  TRecordedCPU cpu;
  cpu.OSSupportsSSE = false;
  cpu.Vendor("GenuineIntel", 1)
      .Leaf(1, {0x00000F29, 0, Bits({0}), Bits({kFPU, kMMX, kFXSR, kSSE, kSSE2})});
  const TCPU p(cpu);
  EXPECT_EQ(p.Instructions(), (TCPUInstructions{isFPU, isMMX, isFXSR}));
  EXPECT_EQ(cpu.SSEChecks, 1);
}

// The fault comes after leaves 0 and 1 have been used, so vendor, family and basic features
// survive. Bit 31 of leaf 0x80000001 would add a 3DNow feature; its absence from the result shows
// that detection did not carry on after the fault.
TEST(TCPU, FaultDuringDetectionKeepsWhatWasFound) {
  TRecordedCPU cpu;
  cpu.ThrowAtLeaf = 2;
  cpu.Vendor("AuthenticAMD", 2)
      .Leaf(1, {0x00000642, 0, 0, Bits({kFPU, kMMX})})
      .Leaf(0x80000000, {0x80000008, 0, 0, 0})
      .Leaf(0x80000001, {0, 0, 0, Bits({31})});
  // A pointer lets the construction happen inside EXPECT_NO_THROW while the object stays available
  // for the checks after it.
  TCPU* p = nullptr;
  EXPECT_NO_THROW(p = new TCPU(cpu));
  EXPECT_EQ(p->Vendor(), cvAMD);
  EXPECT_EQ(p->EffFamily(), 6);
  EXPECT_EQ(p->Instructions(), (TCPUInstructions{isFPU, isMMX}));
  delete p;
}

// The processor this runs on.
TEST(TCPU, RealProcessor) {
  // Asserted, not just expected, because the direct GetCPUID call below needs the instruction.
  ASSERT_TRUE(CPUIDAvailable());
  TCPUIDRegisters leaf0;
  GetCPUID(0, leaf0);
  EXPECT_GE(leaf0.EAX, 1u);
  EXPECT_NE(leaf0.EBX | leaf0.ECX | leaf0.EDX, 0u) << "vendor text is empty";

  const TCPU cpu;
  EXPECT_TRUE(cpu.Instructions().Contains(isFPU));
  EXPECT_NE(cpu.Signature(), 0u);
#if defined(__x86_64__)
  // SSE and SSE2 belong to the x86-64 baseline, so these checks do not tie the test to a
  // particular model.
  EXPECT_TRUE(cpu.Instructions().Contains(isSSE));
  EXPECT_TRUE(cpu.Instructions().Contains(isSSE2));
  EXPECT_TRUE(cpu.Instructions().Contains(isX64));
#endif
}

TEST(TCPU, FPUProbeKeepsTheControlWord) {
  std::uint16_t before = 0, probe = 0x0B7F, after = 0;  // rounding down: fninit would reset it
  __asm__ volatile("fnstcw %0" : "=m"(before));
  // Loads a control word that differs from the 0x037F which fninit would leave, so a probe that
  // resets the unit cannot go unnoticed.
  __asm__ volatile("fldcw %0" : : "m"(probe));
  EXPECT_TRUE(FPUAvailable());
  __asm__ volatile("fnstcw %0" : "=m"(after));
  // Restores the caller's control word before the comparison, so the changed rounding does not
  // leak into later tests. The value under test has to be stored first, or it would be lost here.
  __asm__ volatile("fldcw %0" : : "m"(before));
  EXPECT_EQ(after, probe);
}
