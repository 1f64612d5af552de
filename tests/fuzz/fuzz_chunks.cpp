// libFuzzer target over the module's chunk and bank readers (SetChunk), and
// what a module does with a chunk it accepted: decode it in its chunk
// handlers, hand it back (GetChunk), show the decoded values.
//
// Input: one selector byte, then the chunk exactly as a host would hand it over.
//   bit 0      isPreset (a program chunk) or a bank
//   bits 1..2  the module: 0 three programs, 1 one program, 2 (and 3) none
//   bit 3      the programs' chunk handlers encode and decode the program
//              (name and values); without it the chunks stay opaque bytes
// Checked beyond the sanitizers: an accepted opaque chunk is handed back
// unchanged (a bank without the bytes after its last record); an accepted
// encoded one reads back as itself after one more store-load-store turn.
//
// Built twice from this file: as the fuzz target, and with
// VORNEL_FUZZ_SEED_TOOL as fuzz_chunks_seeds <dir>, which writes the chunks
// the module itself hands out as the seed corpus (see tools/run-fuzz.sh).
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "framework/DVSTModule.h"
#include "framework/DVSTParameters.h"
#include "framework/DVSTPrograms.h"

namespace vornel::fuzz {

using Bytes = std::vector<std::uint8_t>;

class TFuzzModule : public TVSTModule {
 public:
  explicit TFuzzModule(TComponent* owner) : TVSTModule(owner) {}

  bool Encode = false;

  // State chunk of a program: name length, name, value count, values (LE floats).
  void ProgramStoreChunk(TObject* sender, std::int32_t, bool) {
    if (!Encode) return;
    auto& p = dynamic_cast<TCustomVstProgram&>(*sender);
    TMemoryStream& s = *p.ChunkData;
    s.Clear();
    const std::string name = p.GetDisplayName();
    const auto nameLength = static_cast<std::uint8_t>(name.size());
    s.WriteBuffer(&nameLength, 1);
    s.WriteBuffer(name.data(), nameLength);
    const auto count = static_cast<std::uint8_t>(p.ParameterValues.Length());
    s.WriteBuffer(&count, 1);
    for (int i = 0; i < count; ++i) {
      std::uint32_t bits;
      const float v = p.GetParameter(i);
      std::memcpy(&bits, &v, 4);
      const std::uint8_t le[4] = {std::uint8_t(bits), std::uint8_t(bits >> 8), std::uint8_t(bits >> 16),
                                  std::uint8_t(bits >> 24)};
      s.WriteBuffer(le, 4);
    }
  }
  // Reads with the stream's checked reads; a short or bad chunk raises.
  void ProgramLoadChunk(TObject* sender, std::int32_t, bool) {
    if (!Encode) return;
    auto& p = dynamic_cast<TCustomVstProgram&>(*sender);
    TMemoryStream& s = *p.ChunkData;
    s.SetPosition(0);
    std::uint8_t nameLength = 0;
    s.ReadBuffer(&nameLength, 1);
    std::string name(nameLength, '\0');
    s.ReadBuffer(name.data(), nameLength);
    std::uint8_t count = 0;
    s.ReadBuffer(&count, 1);
    std::vector<float> values(count);
    for (float& v : values) {
      std::uint8_t le[4];
      s.ReadBuffer(le, 4);
      const std::uint32_t bits = le[0] | le[1] << 8 | le[2] << 16 | std::uint32_t(le[3]) << 24;
      std::memcpy(&v, &bits, 4);
    }
    if (s.Position() != s.Size()) throw EReadError("trailing bytes in a program chunk");
    p.SetDisplayName(name);
    for (int i = 0; i < count; ++i) p.SetParameter(i, values[i]);  // "Index out of bounds" past numParams
  }
  void ModuleInitialize(TObject*) {
    for (int p = 0; p < Programs->Count(); ++p)
      for (int i = 0; i < numParams(); ++i) Programs->GetItem(p)->SetParameter(i, 100.0f * (p + 1) + 1000.0f * i);
  }

  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
  static const TClassInfo& StaticClassInfo() {
    using T = TFuzzModule;
    static const TClassInfo info = TClassInfo("TFuzzModule", &TVSTModule::StaticClassInfo())
                                       .Handler<&T::ProgramStoreChunk>("ProgramStoreChunk")
                                       .Handler<&T::ProgramLoadChunk>("ProgramLoadChunk")
                                       .Handler<&T::ModuleInitialize>("ModuleInitialize");
    return info;
  }
};

#define VORNEL_FUZZ_PARAMETERS                         \
  "  ParameterProperties = <\n"                        \
  "    item\n"                                         \
  "      Min = 20.0\n"                                 \
  "      Max = 20000.0\n"                              \
  "      Curve = ctLogarithmic\n"                      \
  "      CurveFactor = 1100.0\n"                       \
  "      DisplayName = 'Low'\n"                        \
  "      Units = 'Hz'\n"                               \
  "    end\n"                                          \
  "    item\n"                                         \
  "      Min = 0.0\n"                                  \
  "      Max = 1000.0\n"                               \
  "      Curve = ctFrequencyScale\n"                   \
  "      DisplayName = 'Tilt'\n"                       \
  "    end>\n"                                         \
  "  OnInitialize = ModuleInitialize\n"

#define VORNEL_FUZZ_PROGRAM(name)                      \
  "    item\n"                                         \
  "      DisplayName = '" name "'\n"                   \
  "      OnStoreChunk = ProgramStoreChunk\n"           \
  "      OnLoadChunk = ProgramLoadChunk\n"             \
  "    end"

constexpr char kThreeProgramSettings[] =
    "object FuzzModule: TThreeProgramModule\n"
    "  Programs = <\n" VORNEL_FUZZ_PROGRAM("No Filter") "\n" VORNEL_FUZZ_PROGRAM("Telephone") "\n"
    VORNEL_FUZZ_PROGRAM("Midnight") ">\n" VORNEL_FUZZ_PARAMETERS "end\n";
constexpr char kOneProgramSettings[] =
    "object FuzzModule: TOneProgramModule\n"
    "  Programs = <\n" VORNEL_FUZZ_PROGRAM("Only") ">\n" VORNEL_FUZZ_PARAMETERS "end\n";
constexpr char kNoProgramSettings[] = "object FuzzModule: TNoProgramModule\n" VORNEL_FUZZ_PARAMETERS "end\n";

template <const char* kSettings, const char* kClassName>
class TFuzzVariant : public TFuzzModule {
 public:
  explicit TFuzzVariant(TComponent* owner) : TFuzzModule(owner) {}
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
  static const TClassInfo& StaticClassInfo() {
    static const TClassInfo info = TClassInfo(kClassName, &TFuzzModule::StaticClassInfo()).SetResource(kSettings);
    return info;
  }
};
constexpr char kThreeName[] = "TThreeProgramModule";
constexpr char kOneName[] = "TOneProgramModule";
constexpr char kNoneName[] = "TNoProgramModule";

TFuzzModule* CreateVariant(int variant) {
  switch (variant) {
    case 0: return TVSTModule::Create<TFuzzVariant<kThreeProgramSettings, kThreeName>>(nullptr);
    case 1: return TVSTModule::Create<TFuzzVariant<kOneProgramSettings, kOneName>>(nullptr);
    default: return TVSTModule::Create<TFuzzVariant<kNoProgramSettings, kNoneName>>(nullptr);
  }
}

Bytes TakeChunk(TCustomVSTModule& m, bool isPreset) {
  void* data = nullptr;
  const std::int32_t size = m.GetChunk(data, isPreset);
  if (size < 0 || (size > 0 && !data)) __builtin_trap();
  const auto* p = static_cast<const std::uint8_t*>(data);
  return size ? Bytes(p, p + size) : Bytes();
}

void Check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "fuzz_chunks: %s\n", what);
    std::abort();
  }
}

void RunOne(const std::uint8_t* data, std::size_t size) {
  if (size < 1 || size - 1 > 0x7FFFFFFF) return;
  const std::uint8_t selector = data[0];
  const bool isPreset = selector & 1;
  TFuzzModule* m = CreateVariant((selector >> 1) & 3);
  m->Encode = selector & 8;
  const std::uint8_t* chunk = size > 1 ? data + 1 : nullptr;  // ends where the input ends
  const auto chunkSize = static_cast<std::int32_t>(size - 1);
  try {
    const std::int32_t answer = m->SetChunk(const_cast<std::uint8_t*>(chunk), chunkSize, isPreset);
    if (m->numPrograms() == 0) {
      Check(answer == 0, "a module without programs took a chunk");
    } else {
      Check(answer == chunkSize, "an accepted chunk answered another size");
      const Bytes first = TakeChunk(*m, isPreset);
      // A bank's bytes after its last record are left unread: what comes
      // back is the records alone, a prefix of what went in.
      if (!m->Encode)
        Check(isPreset ? first == Bytes(chunk, chunk + chunkSize)
                       : first.size() <= static_cast<std::size_t>(chunkSize) &&
                             std::equal(first.begin(), first.end(), chunk),
              "an opaque chunk came back changed");
      Check(m->SetChunk(const_cast<std::uint8_t*>(first.data()), static_cast<std::int32_t>(first.size()),
                        isPreset) == static_cast<std::int32_t>(first.size()),
            "the module refused its own chunk");
      Check(TakeChunk(*m, isPreset) == first, "the module's own chunk did not read back as itself");
      // What the decoded values look like to the host.
      for (int p = 0; p < m->numPrograms(); ++p) {
        m->SetCurrentProgram(p);
        for (int i = 0; i < m->numParams(); ++i) {
          char text[16];
          m->GetParamDisplay(i, text);
          m->GetParamName(i, text);
          const float n = m->UnitsToNormalized(i, m->GetParameter(i));
          Check(n >= 0.0f && n <= 1.0f, "a normalized value outside 0..1");
          m->NormalizedToUnits(i, n);
        }
      }
    }
  } catch (const Exception&) {
    // Refused: the reader's own failure or a chunk handler's.
  }
  Free(m);
}

// Writes the chunks the module hands out, each behind its selector byte.
int WriteSeeds(const char* dir) {
  int written = 0;
  auto write = [&](const std::string& name, std::uint8_t selector, const Bytes& chunk) {
    const std::string path = std::string(dir) + "/" + name;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
      std::fprintf(stderr, "cannot create %s\n", path.c_str());
      std::exit(1);
    }
    std::fwrite(&selector, 1, 1, f);
    if (!chunk.empty()) std::fwrite(chunk.data(), 1, chunk.size(), f);
    std::fclose(f);
    ++written;
  };
  for (int variant = 0; variant < 2; ++variant) {
    for (bool encode : {false, true}) {
      TFuzzModule* m = CreateVariant(variant);
      m->Encode = encode;
      const std::uint8_t base = static_cast<std::uint8_t>(variant << 1 | (encode ? 8 : 0));
      const std::string tag = "v" + std::to_string(variant) + (encode ? "-state" : "-opaque");
      if (!encode) {
        // Opaque chunks as a module that keeps raw bytes would hold them.
        for (int p = 0; p < m->numPrograms(); ++p) {
          TMemoryStream& s = *m->Programs->GetItem(p)->ChunkData;
          const Bytes raw(static_cast<std::size_t>(3 * p + 1), static_cast<std::uint8_t>(0x41 + p));
          s.WriteBuffer(raw.data(), static_cast<std::int64_t>(raw.size()));
        }
      }
      write(tag + "-bank", base, TakeChunk(*m, false));
      for (int p = 0; p < m->numPrograms(); ++p) {
        m->SetCurrentProgram(p);
        write(tag + "-program" + std::to_string(p), base | 1, TakeChunk(*m, true));
      }
      Free(m);
    }
  }
  std::printf("%d seeds written to %s\n", written, dir);
  return 0;
}

}  // namespace vornel::fuzz

#ifdef VORNEL_FUZZ_SEED_TOOL
// Command-line tool, main thread.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <corpus-dir>\n", argv[0]);
    return 2;
  }
  try {
    return vornel::fuzz::WriteSeeds(argv[1]);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "seed writing failed: %s\n", e.what());
    return 1;
  }
}
#else
// Called by libFuzzer on its one thread, once per input.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vornel::fuzz::RunOne(data, size);
  return 0;
}
#endif
