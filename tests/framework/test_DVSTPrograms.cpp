// Programs: switching with its event order, names, direct value access,
// assignment, and the program and bank chunks including refused ones.
#include "framework/DVSTPrograms.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "tests/framework/ParameterTestModule.h"
#include "tests/framework/RecordingHost.h"

namespace {

using namespace vornel;
using namespace vornel::testing;
using vornel::test::TRecordingHost;
using Strings = std::vector<std::string>;
using Bytes = std::vector<std::uint8_t>;

// Exercises program switching, names, direct values and chunk transfer on a module with three
// programs of two parameters. SetUp builds the module, writes known values and empties its log, so
// a fixture test begins at program 0 with only its own events recorded. Tests then act on the
// module and compare its Log, the host's recorded calls and the programs' ChunkData. The helpers
// reach ChunkData directly, which lets a test plant or inspect bytes without going through
// SetChunk or GetChunk. Chunk events enter the log only while LogChunks is set.
class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m = TVSTModule::Create<TParameterTestModule>(nullptr);
    // The values a band-pass effect gives its programs.
    const float values[3][2] = {{20, 22050}, {300, 3400}, {200, 1200}};
    // Written straight into each program, in the parameters' own units rather than as 0 to 1
    // fractions.
    for (int p = 0; p < 3; ++p)
      for (int i = 0; i < 2; ++i) Program(p).SetParameter(i, values[p][i]);
    // Drops anything logged so far, since the tests compare the whole log and not just its end.
    m->Log.clear();
  }
  void TearDown() override { Free(m); }

  TCustomVstProgram& Program(int i) { return *m->Programs->GetItem(i); }
  // Copies by Memory and Size, so the stream's position neither matters nor moves.
  Bytes ChunkOf(int i) {
    TMemoryStream& s = *Program(i).ChunkData;
    const auto* p = static_cast<const std::uint8_t*>(s.Memory());
    return Bytes(p, p + s.Size());
  }
  // Bypasses SetChunk, so no load handler runs. The position is left behind the last byte written,
  // and GetChunk must still hand out the whole stream.
  void SetChunkOf(int i, const Bytes& bytes) {
    TMemoryStream& s = *Program(i).ChunkData;
    s.Clear();
    if (!bytes.empty()) s.WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
  }
  // The pointer starts as a non-null dummy, so finding nullptr after an empty answer proves that
  // GetChunk cleared it. The bytes are copied out at once because the memory belongs to the
  // module.
  Bytes Get(bool isPreset, std::int32_t* answer = nullptr) {
    void* data = reinterpret_cast<void*>(1);
    const std::int32_t size = m->GetChunk(data, isPreset);
    if (answer) *answer = size;
    if (size == 0) {
      EXPECT_EQ(data, nullptr);
      return {};
    }
    const auto* p = static_cast<const std::uint8_t*>(data);
    return Bytes(p, p + size);
  }

  // As a member it outlives TearDown, so it still exists while the module is being freed.
  TRecordingHost Host;  // current for the test; records what the module calls
  TParameterTestModule* m = nullptr;
};

// A 32-bit little-endian length, then the bytes, per program.
Bytes Bank(const std::vector<Bytes>& chunks) {
  Bytes out;
  for (const Bytes& c : chunks) {
    const std::uint32_t n = static_cast<std::uint32_t>(c.size());
    // Shifting puts the low byte first whatever the machine's byte order: a length of 300 gives
    // 44, 1, 0, 0.
    for (int k = 0; k < 4; ++k) out.push_back(static_cast<std::uint8_t>(n >> (8 * k)));
    out.insert(out.end(), c.begin(), c.end());
  }
  return out;
}

// ---------------------------------------------------------------- switching

TEST_F(ProgramTest, SwitchingFiresBeforeAfterThenEveryParameterInOrder) {
  m->AudioMaster = &TRecordingHost::Callback;
  // Cleared first, so that the true expected below can only come from the switch.
  m->EditorNeedsUpdate = false;
  m->SetCurrentProgram(1);
  // Before carries the old index and After the new one. Then each parameter goes to its own item's
  // handler and next to the module's, with the values of program 1.
  EXPECT_EQ(m->Log, (Strings{"Before 0", "After 1", "Item0 0 300", "Module 0 300", "Item1 1 3400",
                             "Module 1 3400"}));
  EXPECT_EQ(m->CurrentProgram, 1);
  EXPECT_EQ(m->GetCurrentProgramName(), "Telephone");
  EXPECT_TRUE(m->EditorNeedsUpdate);
  ASSERT_EQ(Host.Calls.size(), 1u);
  EXPECT_EQ(Host.Calls[0].opcode, audioMasterUpdateDisplay);

  // Switching to the same program again repeats everything.
  m->Log.clear();
  m->SetCurrentProgram(1);
  // Six entries: Before, After, and two events for each of the two parameters.
  EXPECT_EQ(m->Log.size(), 6u);
}

TEST_F(ProgramTest, SwitchingOutsideTheProgramsOnlyUpdatesTheDisplay) {
  m->AudioMaster = &TRecordingHost::Callback;
  // With three programs the valid indexes are 0 to 2, so 3 tests the upper edge and -1 the lower.
  for (std::int32_t index : {3, -1, 1000}) {
    Host.Calls.clear();
    m->SetCurrentProgram(index);
    EXPECT_EQ(m->CurrentProgram, 0) << index;
    EXPECT_TRUE(m->Log.empty()) << index;
    ASSERT_EQ(Host.Calls.size(), 1u) << index;
    EXPECT_EQ(Host.Calls[0].opcode, audioMasterUpdateDisplay);
  }
}

TEST_F(ProgramTest, HandlersSeeTheNewProgramAndTheirChangesStayInIt) {
  // The handler gets the value by reference, and what it writes is stored. Since CurrentProgram
  // has already moved, 333 lands in program 1 and program 0 keeps its 20.
  m->InItemChange = [](std::int32_t index, float& v) {
    if (index == 0) v = 333.0f;
  };
  m->SetCurrentProgram(1);
  EXPECT_EQ(Program(1).GetParameter(0), 333.0f);
  EXPECT_EQ(Program(0).GetParameter(0), 20.0f);
}

TEST_F(ProgramTest, SwitchInsideAChangeHandlerChangesProgramWithoutEvents) {
  // Limits the handler to one switch, so it could not recurse even if the inner switch sent
  // parameter events.
  bool switched = false;
  m->InModuleChange = [&](std::int32_t, float&) {
    if (!switched) {
      switched = true;
      m->SetCurrentProgram(2);
    }
  };
  m->SetParameter(0, 100.0f);
  EXPECT_EQ(m->CurrentProgram, 2);
  // Before and After still run for the inner switch, but no Item or Module events follow with the
  // values of program 2.
  EXPECT_EQ(m->Log, (Strings{"Item0 0 100", "Module 0 100", "Before 0", "After 2"}));
  // The value stays in program 0, which was current when SetParameter was called, although program
  // 2 is current when it returns.
  EXPECT_EQ(Program(0).GetParameter(0), 100.0f);
}

TEST_F(ProgramTest, AFailingHandlerEndsTheResendQuietly) {
  m->InItemChange = [](std::int32_t index, float&) {
    if (index == 0) throw Exception("handler failed");
  };
  EXPECT_NO_THROW(m->SetCurrentProgram(2));
  EXPECT_EQ(m->CurrentProgram, 2);
  // The exception stops the resend at once: neither the module handler for parameter 0 nor
  // anything for parameter 1 runs. The switch itself is not undone.
  EXPECT_EQ(m->Log, (Strings{"Before 0", "After 2", "Item0 0 200"}));
  EXPECT_TRUE(m->EditorNeedsUpdate);
}

// ---------------------------------------------------------------- names and values

TEST_F(ProgramTest, NamesAreCutToFiftyAndNewProgramsAreCalledInit) {
  m->SetCurrentProgramName(std::string(60, 'p'));
  EXPECT_EQ(m->GetCurrentProgramName(), std::string(50, 'p'));
  auto* fourth = static_cast<TCustomVstProgram*>(m->Programs->Add());
  EXPECT_EQ(fourth->GetDisplayName(), "Init");
  EXPECT_EQ(m->numPrograms(), 4);
  // A program added later gets one value per parameter of the module, and its chunk starts empty.
  EXPECT_EQ(fourth->ParameterValues.Length(), 2);
  EXPECT_EQ(fourth->ChunkData->Size(), 0);
}

// Without programs the index is -1, a name that is set is dropped, and both chunk calls answer 0
// instead of throwing. The dummy pointer again shows that GetChunk clears it.
TEST(ProgramNoPrograms, NoCurrentProgramAndNoChunk) {
  auto* m = TVSTModule::Create<TNoProgramTestModule>(nullptr);
  EXPECT_EQ(m->CurrentProgram, -1);
  EXPECT_EQ(m->GetCurrentProgramName(), "");
  m->SetCurrentProgramName("ignored");
  EXPECT_EQ(m->GetCurrentProgramName(), "");
  for (bool isPreset : {true, false}) {
    void* data = reinterpret_cast<void*>(1);
    EXPECT_EQ(m->GetChunk(data, isPreset), 0);
    EXPECT_EQ(data, nullptr);
    std::uint8_t bytes[8] = {};
    EXPECT_EQ(m->SetChunk(bytes, 8, isPreset), 0);
  }
  Free(m);
}

TEST_F(ProgramTest, DirectValueAccessIsCheckedAgainstTheParameterCount) {
  for (int p = 0; p < 3; ++p) {
    // Two parameters make 0 and 1 the valid indexes, so 2 is the first one refused.
    EXPECT_THROW(Program(p).GetParameter(2), Exception) << p;
    EXPECT_THROW(Program(p).SetParameter(-1, 0), Exception) << p;
    Program(p).SetParameter(1, 10.0f + p);
    EXPECT_EQ(Program(p).GetParameter(1), 10.0f + p);
  }
  // Only reads the message here; the loop above has already established that this call throws.
  try {
    Program(0).GetParameter(2);
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Index out of bounds");
  }
  EXPECT_TRUE(m->Log.empty());  // no events
}

TEST_F(ProgramTest, AssignCopiesValuesAndNameButNotTheChunk) {
  SetChunkOf(1, {1, 2, 3});
  Program(2).Assign(Program(1));
  EXPECT_EQ(Program(2).GetDisplayName(), "Telephone");
  EXPECT_EQ(Program(2).GetParameter(0), 300.0f);
  EXPECT_EQ(Program(2).GetParameter(1), 3400.0f);
  // Program 1 held three bytes when it was assigned, yet the chunk of program 2 stays empty.
  EXPECT_TRUE(ChunkOf(2).empty());
  // A parameter property is no program, so the assignment raises instead of copying part of it.
  EXPECT_THROW(Program(0).Assign(*m->ParameterProperties->GetItem(0)), EConvertError);
}

// ---------------------------------------------------------------- chunks

TEST_F(ProgramTest, ProgramChunkRoundTrip) {
  EXPECT_TRUE(Get(true).empty());  // never given a chunk
  const Bytes ten = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0};
  m->LogChunks = true;
  m->EditorNeedsUpdate = false;
  // A program chunk has no length prefix: the ten bytes go in and come back as they are, and only
  // the current program, 0, receives them.
  EXPECT_EQ(m->SetChunk(const_cast<std::uint8_t*>(ten.data()), 10, true), 10);
  EXPECT_TRUE(m->EditorNeedsUpdate);
  EXPECT_EQ(Get(true), ten);
  EXPECT_EQ(m->Log, (Strings{"Load No Filter 0 preset", "Store No Filter 0 preset"}));
  EXPECT_EQ(ChunkOf(0), ten);
  EXPECT_TRUE(ChunkOf(1).empty());
}

TEST_F(ProgramTest, TheHostMayHandBackTheMemoryItWasLent) {
  SetChunkOf(0, Bytes(1000, 0x5A));
  void* data = nullptr;
  const std::int32_t size = m->GetChunk(data, true);
  ASSERT_EQ(size, 1000);
  // The source is the very memory SetChunk is about to replace, so clearing the stream before
  // copying from it would lose the data.
  EXPECT_EQ(m->SetChunk(data, size, true), 1000);  // the program's own bytes
  EXPECT_EQ(ChunkOf(0), Bytes(1000, 0x5A));
}

TEST_F(ProgramTest, BankIsLengthPrefixedRecordsInProgramOrder) {
  SetChunkOf(1, {1, 2, 3, 4, 5});
  SetChunkOf(2, {6, 7});
  std::int32_t answer = 0;
  const Bytes bank = Get(false, &answer);
  // Three prefixes of 4 bytes plus bodies of 0, 5 and 2 bytes make 19. The empty program 0 still
  // has a record, four zero bytes, because records are matched to programs by position.
  EXPECT_EQ(answer, 19);
  EXPECT_EQ(bank, (Bytes{0, 0, 0, 0, 5, 0, 0, 0, 1, 2, 3, 4, 5, 2, 0, 0, 0, 6, 7}));
}

TEST_F(ProgramTest, StoreChunkFillsEachProgramBeforeItIsWritten) {
  m->LogChunks = true;
  // Runs before the length is taken, so each prefix counts the one byte written here. It is called
  // for all three programs, not just the current one.
  m->InStoreChunk = [](TCustomVstProgram& p, std::int32_t index, bool) {
    p.ChunkData->Clear();
    const std::uint8_t b = static_cast<std::uint8_t>(0xA0 + index);
    p.ChunkData->WriteBuffer(&b, 1);
  };
  EXPECT_EQ(Get(false), (Bytes{1, 0, 0, 0, 0xA0, 1, 0, 0, 0, 0xA1, 1, 0, 0, 0, 0xA2}));
  EXPECT_EQ(m->Log, (Strings{"Store No Filter 0 bank", "Store Telephone 1 bank", "Store Midnight 2 bank"}));
}

TEST_F(ProgramTest, BankRoundTripAndTheCurrentProgramHearsTwice) {
  m->SetCurrentProgram(1);
  const Bytes bank = Bank({{1}, {}, {2, 3, 4}});
  m->LogChunks = true;
  m->Log.clear();
  EXPECT_EQ(m->SetChunk(const_cast<std::uint8_t*>(bank.data()), static_cast<std::int32_t>(bank.size()), false),
            static_cast<std::int32_t>(bank.size()));
  // The fourth entry is the current program, 1, loading once more after all the records are in.
  EXPECT_EQ(m->Log, (Strings{"Load No Filter 0 bank", "Load Telephone 1 bank", "Load Midnight 2 bank",
                             "Load Telephone 1 bank"}));
  EXPECT_EQ(ChunkOf(0), Bytes{1});
  EXPECT_TRUE(ChunkOf(1).empty());
  EXPECT_EQ(ChunkOf(2), (Bytes{2, 3, 4}));
  // The stream is left rewound, not at the end where writing three bytes would have put it.
  EXPECT_EQ(Program(2).ChunkData->Position(), 0);
  m->LogChunks = false;
  EXPECT_EQ(Get(false), bank);
  // And the bank the module hands out loads back as itself.
  void* data = nullptr;
  // As with a program chunk, the source is memory lent by the module itself.
  const std::int32_t size = m->GetChunk(data, false);
  EXPECT_EQ(m->SetChunk(data, size, false), size);
  EXPECT_EQ(Get(false), bank);
}

TEST_F(ProgramTest, BadChunksAreRefusedAndChangeNothing) {
  struct Case {
    const char* what;
    Bytes bytes;
  };
  const Bytes good = Bank({{1}, {2, 2}, {3, 3, 3}});
  const Bytes truncated(good.begin(), good.end() - 1);
  // Four 0xFF bytes read as the length -1. 0x7FFFFFFF is positive but would overflow a 32-bit sum
  // with the 4 bytes already read. The last case asks for 9 bytes where 8 remain.
  const Case cases[] = {
      {"empty", {}},
      {"shorter than a length", {1, 0, 0}},
      {"two records of three", Bank({{1}, {2}})},
      {"last body cut", truncated},
      {"negative length", Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"length beyond the data", Bytes{0xFF, 0xFF, 0xFF, 0x7F, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"length one past the data", Bytes{9, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8}},
  };
  // Several cases begin with a good record for program 0. Finding this marker afterwards shows
  // that the whole bank is checked before any program is written.
  SetChunkOf(0, {0xEE});
  m->LogChunks = true;
  for (const Case& c : cases) {
    // Host memory of exactly the stated size, so that a read past it shows.
    Bytes host(c.bytes);
    EXPECT_THROW(m->SetChunk(host.empty() ? nullptr : host.data(), static_cast<std::int32_t>(host.size()), false),
                 EReadError)
        << c.what;
    EXPECT_EQ(ChunkOf(0), Bytes{0xEE}) << c.what;
    EXPECT_TRUE(m->Log.empty()) << c.what;
  }
  // The good bank itself is taken.
  EXPECT_EQ(m->SetChunk(const_cast<std::uint8_t*>(good.data()), static_cast<std::int32_t>(good.size()), false),
            static_cast<std::int32_t>(good.size()));
}

// A bank is exactly numPrograms records; what follows the last one (a
// host's padding, a record for a program this module lacks) is not read, and
// the records load as if it were not there.
TEST_F(ProgramTest, BytesAfterTheLastRecordAreLeftUnread) {
  struct Case {
    const char* what;
    Bytes bytes;
  };
  const Bytes good = Bank({{1}, {2, 2}, {3, 3, 3}});
  Bytes oneByte = good, zeroPadding = good, garbage = good;
  oneByte.push_back(0);
  zeroPadding.resize(64, 0);
  for (std::uint8_t b : {0xFF, 0xFF, 0xFF, 0xFF, 0x7F}) garbage.push_back(b);  // a negative "length"
  const Case cases[] = {
      {"one byte after the last record", oneByte},
      {"zeros up to 64 bytes", zeroPadding},
      {"a fourth record", Bank({{1}, {2, 2}, {3, 3, 3}, {4}})},
      {"bytes no record could start with", garbage},
  };
  for (const Case& c : cases) {
    // Each case loads the same three bodies, so without a fresh marker the result of the previous
    // case could pass for this one.
    SetChunkOf(0, {0xEE});
    m->LogChunks = true;
    m->Log.clear();
    Bytes host(c.bytes);
    // The answer is the full size given, unread bytes included: 19 for the first case, though the
    // records take 18.
    EXPECT_EQ(m->SetChunk(host.data(), static_cast<std::int32_t>(host.size()), false),
              static_cast<std::int32_t>(host.size()))
        << c.what;
    EXPECT_EQ(ChunkOf(0), Bytes{1}) << c.what;
    EXPECT_EQ(ChunkOf(1), (Bytes{2, 2})) << c.what;
    EXPECT_EQ(ChunkOf(2), (Bytes{3, 3, 3})) << c.what;
    EXPECT_EQ(m->Log.size(), 4u) << c.what << ": three records, then the current program once more";
    m->LogChunks = false;
    EXPECT_EQ(Get(false), good) << c.what << ": the bank handed out again has no padding";
  }
}

TEST_F(ProgramTest, ImpossibleSizesAreRefusedForBothKinds) {
  std::uint8_t byte = 1;
  for (bool isPreset : {true, false}) {
    EXPECT_THROW(m->SetChunk(&byte, -1, isPreset), EReadError);
    EXPECT_THROW(m->SetChunk(nullptr, 4, isPreset), EReadError);
  }
  // An empty program chunk is a chunk.
  SetChunkOf(0, {1, 2});
  // Here 0 is the number of bytes taken, not a refusal: the two planted bytes are gone afterwards.
  EXPECT_EQ(m->SetChunk(nullptr, 0, true), 0);
  EXPECT_TRUE(ChunkOf(0).empty());
}

// A host's empty program chunk may come as nil with size 0: it reaches
// SetChunk as the empty chunk it is. A bank cannot be empty (it has a record
// per program) and is refused; both answer 0.
TEST_F(ProgramTest, NilWithSizeZeroIsAnEmptyChunkThroughTheRecord) {
  PVstEffect e = m->GetEffect();
  m->SetCurrentProgram(1);
  SetChunkOf(1, {1, 2, 3});
  SetChunkOf(2, {4});
  m->LogChunks = true;
  m->Log.clear();
  // In this call the index selects the kind, 0 for a bank and 1 for a program, and the value is
  // the byte count. A refusal and an accepted empty chunk both answer 0, so only the chunks and
  // the log tell them apart.
  EXPECT_EQ(e->dispatcher(e, effSetChunk, 0, 0, nullptr, 0.0f), 0);  // bank: refused
  EXPECT_EQ(ChunkOf(1), (Bytes{1, 2, 3}));
  EXPECT_TRUE(m->Log.empty());
  EXPECT_EQ(e->dispatcher(e, effSetChunk, 1, 0, nullptr, 0.0f), 0);  // program: loaded, empty
  EXPECT_TRUE(ChunkOf(1).empty());
  EXPECT_EQ(ChunkOf(2), Bytes{4});
  EXPECT_EQ(m->Log, Strings{"Load Telephone 1 preset"});
  // Nil with bytes to read is still refused.
  SetChunkOf(1, {1, 2, 3});
  m->Log.clear();
  // The EReadError that SetChunk raises for this does not reach the host; the dispatcher turns it
  // into 0.
  EXPECT_EQ(e->dispatcher(e, effSetChunk, 1, 3, nullptr, 0.0f), 0);
  EXPECT_EQ(ChunkOf(1), (Bytes{1, 2, 3}));
  EXPECT_TRUE(m->Log.empty());
}

TEST_F(ProgramTest, RefusedChunksAnswerZeroThroughTheRecord) {
  PVstEffect e = m->GetEffect();
  // The first record claims 5 bytes but only one follows.
  const Bytes bad = {5, 0, 0, 0, 1};
  EXPECT_EQ(e->dispatcher(e, effSetChunk, 0, static_cast<TVstIntPtr>(bad.size()),
                          const_cast<std::uint8_t*>(bad.data()), 0.0f),
            0);
  const Bytes good = Bank({{}, {7}, {}});
  EXPECT_EQ(e->dispatcher(e, effSetChunk, 0, static_cast<TVstIntPtr>(good.size()),
                          const_cast<std::uint8_t*>(good.data()), 0.0f),
            static_cast<TVstIntPtr>(good.size()));
  EXPECT_EQ(ChunkOf(1), Bytes{7});
}

}  // namespace
