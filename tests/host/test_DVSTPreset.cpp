// The fxp program file, compared with bytes written out here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#if defined(_WIN32)
#include <process.h>
// Windows names this call _getpid, so the alias lets the fixture use one spelling on both
// platforms.
#define getpid _getpid
#else
#include <dirent.h>
#include <unistd.h>
#endif

#include "effect/VornelVST.h"
#include "host/DVSTHost.h"
#include "tests/host/FixtureRecord.h"

namespace vornel::test {
namespace {

using TBytes = std::vector<std::uint8_t>;

// Big-endian pieces of the expected files.
void Put32(TBytes& b, std::uint32_t v) {
  // The shift runs 24, 16, 8, 0, so the highest byte goes first whatever the machine's own byte
  // order: 56 becomes 00 00 00 38.
  for (int shift = 24; shift >= 0; shift -= 8) b.push_back(static_cast<std::uint8_t>(v >> shift));
}
void PutFloat(TBytes& b, float f) {
  std::uint32_t v;
  // The bit pattern is copied, not converted: 1.0f must come out as 3F 80 00 00, while a numeric
  // cast would give 00 00 00 01.
  std::memcpy(&v, &f, 4);
  Put32(b, v);
}
void PutText(TBytes& b, const char* text) {
  for (const char* p = text; *p; ++p) b.push_back(static_cast<std::uint8_t>(*p));
}
// Appends exactly 28 bytes. Both loops share n, so the zeros start where the text stopped; at most
// 26 characters are taken, which leaves at least two zeros at the end.
void PutName(TBytes& b, const std::string& name) {
  std::size_t n = 0;
  for (; n < name.size() && n < 26; ++n) b.push_back(static_cast<std::uint8_t>(name[n]));
  for (; n < 28; ++n) b.push_back(0);
}

// A file that cannot be opened gives an empty vector, the same result as an empty file.
TBytes ReadFile(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return TBytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& name, const TBytes& bytes) {
  std::ofstream out(name, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

TBytes StreamBytes(TMemoryStream& stream) {
  const auto* p = static_cast<const std::uint8_t*>(stream.Memory());
  return TBytes(p, p + stream.Size());
}

// Files in the test's scratch folder whose names start with Prefix.
int FilesStartingWith(const std::string& prefix) {
  int n = 0;
#if defined(_WIN32)
  (void)prefix;
  // Callers test for a result >= 0 before comparing, so -1 skips the check for leftovers on this
  // platform.
  n = -1;  // not counted here
#else
  // rfind with start 0 can only match at the very beginning of a name, and the comparison adds 0
  // or 1 to the count.
  if (DIR* dir = opendir(::testing::TempDir().c_str())) {
    while (dirent* e = readdir(dir)) n += std::string(e->d_name).rfind(prefix, 0) == 0;
    closedir(dir);
  }
#endif
  return n;
}

// Every test gets a fresh host with one plug-in item and a file path carrying the process id, so
// parallel runs do not overwrite each other's files or count them as leftovers.
class PresetTest : public ::testing::Test {
 protected:
  PresetTest() : Host(new TVstHost(nullptr)), Item(Host->VstPlugIns().Add()) {
    Prefix = "vornel_preset_" + std::to_string(getpid()) + "_";
    Path = ::testing::TempDir() + Prefix + "dsp_vst.fxp";
  }
  ~PresetTest() override {
    // Item came from the host's own collection and is not deleted separately. Tests that write no
    // file are fine too, as the result of remove is ignored.
    delete Host;
    std::remove(Path.c_str());
  }
  void Attach(TFixtureRecord& plug) {
    // The record has to be in place before activation. Tests that alter flags or numParams do so
    // before they attach.
    Item->Effect = plug.Record();
    Item->SetActive(true);
  }

  // Host must stay declared before Item: members are initialized in declaration order, and Item's
  // initializer already uses Host.
  TVstHost* Host;
  TVstPlugIn* Item;
  std::string Prefix;
  std::string Path;
};

// The effect's value curve written out: 20 .. 20000 Hz, logarithmic with
// curve factor 1100.
long double ReferenceNormalized(long double hz) {
  // 20 Hz gives log(1) / log(1101) = 0 and 20000 Hz gives exactly 1. 22050 Hz gives about 1.014,
  // which is why the test below limits the expected value to 1.
  return std::log(1100.0L * (hz - 20.0L) / 19980.0L + 1.0L) / std::log(1101.0L);
}

TEST_F(PresetTest, TheEffectModuleWritesItsCurrentProgramAsSixtyFourBytes) {
  auto* module = TVSTModule::Create<TVornelModule>(nullptr);
  module->SetAudioMaster(HostCallback);
  PVstEffect record = module->GetEffect();
  Item->Effect = record;
  Item->SetActive(true);
  // The values as the plug-in's own entry gives them, checked against the curve.
  const float low = record->getParameter(record, 0);
  // Both values are read before saving because the expected file is built from these very floats.
  // The curve is only matched within 1e-6, too loose for a byte comparison.
  const float high = record->getParameter(record, 1);
  EXPECT_NEAR(low, static_cast<double>(ReferenceNormalized(20.0L)), 1e-6);
  // 22050 Hz lies above the range: the host sees at most 1.
  EXPECT_NEAR(high, std::min(1.0, static_cast<double>(ReferenceNormalized(22050.0L))), 1e-6);

  Item->SavePreset(Path);
  TBytes expected;
  PutText(expected, "CcnK");
  // This field counts the bytes that follow it: 28 of header, 28 of name and 2 * 4 of parameters
  // make 64, less the first 8.
  Put32(expected, 56);
  PutText(expected, "FxCk");
  Put32(expected, 1);
  PutText(expected, "Vrnl");
  Put32(expected, 1);
  Put32(expected, 2);
  PutName(expected, "No Filter");
  PutFloat(expected, low);
  PutFloat(expected, high);
  ASSERT_EQ(expected.size(), 64u);
  EXPECT_EQ(ReadFile(Path), expected);
  // The module and its record must not be used after this line, and no delete follows for them.
  Item->SetActive(false);  // the module frees itself
  EXPECT_EQ(Item->Effect, nullptr);
}

TEST_F(PresetTest, RequestsOnTheWayAreGetSetNameThenEachParameter) {
  TFixtureRecord plug;
  Attach(plug);
  // Cleared after attaching, so that only the requests made by saving remain in the list.
  plug.Requests.clear();
  TMemoryStream stream;
  Item->SavePresetToStream(stream);
  // The whole list is compared, so an additional request fails the test as well. Parameters are
  // read through the record's getParameter entry and therefore add no opcode here.
  EXPECT_EQ(plug.Opcodes(), (std::vector<std::int32_t>{effGetProgram, effSetProgram, effGetProgramName}));
  // Request 1 is effSetProgram. It must carry the program that is already current, so that saving
  // does not switch the plug-in to another one.
  EXPECT_EQ(plug.Requests[1].value, plug.CurrentProgram);
}

TEST_F(PresetTest, ProgramNamesAreCutToTwentySixCharacters) {
  struct Case {
    std::string name;
    std::string field;  // the 28 bytes, zero-padded
  };
  const Case cases[] = {
      {"abcdefghijklmnopqrstuvwxyz0123", "abcdefghijklmnopqrstuvwxyz"},  // 30 characters
      {"abcdefghijklmnopqrstuvwxyz", "abcdefghijklmnopqrstuvwxyz"},      // exactly 26
      {"abcdefghijklmnopqrstuvwxyzA", "abcdefghijklmnopqrstuvwxyz"},     // 27 would fit; cut anyway
      {"", ""},
      {"Init", "Init"},
  };
  TFixtureRecord plug;
  Attach(plug);
  for (const Case& c : cases) {
    // The name changes while the plug-in stays attached, so each save has to ask for it again.
    plug.ProgramNames[0] = c.name;
    TMemoryStream stream;
    Item->SavePresetToStream(stream);
    const TBytes bytes = StreamBytes(stream);
    ASSERT_EQ(bytes.size(), 56u + 12u);
    // The name field covers offsets 28 to 55, straight after the seven 4-byte header fields.
    std::string field(bytes.begin() + 28, bytes.begin() + 56);
    std::string expected = c.field;
    // Padding the expected text brings the zeros into the comparison: "Init" must be followed by
    // 24 of them.
    expected.resize(28, '\0');
    EXPECT_EQ(field, expected) << "name of " << c.name.size() << " characters";
  }
}

TEST_F(PresetTest, ParameterValuesAreBigEndianFloats) {
  TFixtureRecord plug;
  plug.Parameters = {0.5f, 1.0f, 0.0f};
  Attach(plug);
  TMemoryStream stream;
  Item->SavePresetToStream(stream);
  const TBytes bytes = StreamBytes(stream);
  const TBytes values(bytes.begin() + 56, bytes.end());
  EXPECT_EQ(values, (TBytes{0x3F, 0x00, 0x00, 0x00, 0x3F, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}));
  const TBytes head(bytes.begin(), bytes.begin() + 28);
  TBytes expected;
  PutText(expected, "CcnK");
  // The file has 56 bytes plus three 4-byte floats, 68 in all; without the first 8 that leaves 60.
  Put32(expected, 48 + 12);
  PutText(expected, "FxCk");
  Put32(expected, 1);
  PutText(expected, "Test");
  Put32(expected, 5);
  Put32(expected, 3);
  EXPECT_EQ(head, expected);
}

TEST_F(PresetTest, NoParametersGiveFiftySixBytes) {
  TFixtureRecord plug;
  plug.Record()->numParams = 0;
  Attach(plug);
  TMemoryStream stream;
  Item->SavePresetToStream(stream);
  const TBytes bytes = StreamBytes(stream);
  ASSERT_EQ(bytes.size(), 56u);
  // With nothing after the name, the length field is 56 - 8 = 48.
  EXPECT_EQ(TBytes(bytes.begin() + 4, bytes.begin() + 8), (TBytes{0, 0, 0, 48}));
}

TEST_F(PresetTest, ChunkVariantFields) {
  TFixtureRecord plug;
  // effFlagsProgramChunks is a bit number, not a mask, hence the shift.
  plug.Record()->flags |= 1 << effFlagsProgramChunks;
  plug.Chunk.resize(1000);
  // The values wrap at 256 (index 37 gives 259, stored as 3) and repeat only after 256 bytes, so a
  // shifted or reordered chunk would show up.
  for (std::size_t i = 0; i < plug.Chunk.size(); ++i) plug.Chunk[i] = static_cast<std::uint8_t>(i * 7);
  Attach(plug);
  plug.Requests.clear();
  TMemoryStream stream;
  Item->SavePresetToStream(stream);
  EXPECT_EQ(plug.Opcodes(), (std::vector<std::int32_t>{effGetProgramName, effGetChunk}));  // no program selected
  EXPECT_EQ(plug.Requests[1].index, 1);                                                  // a preset's chunk
  TBytes expected;
  PutText(expected, "CcnK");
  // 56 bytes up to the end of the name, 4 for the chunk size and 1000 of chunk make 1060; less the
  // first 8 that is 1052.
  Put32(expected, 1052);
  PutText(expected, "FPCh");
  Put32(expected, 1);
  PutText(expected, "Test");
  Put32(expected, 5);
  Put32(expected, 3);  // numParams at offset 24
  PutName(expected, "Init");
  Put32(expected, 1000);
  expected.insert(expected.end(), plug.Chunk.begin(), plug.Chunk.end());
  ASSERT_EQ(expected.size(), 1060u);
  EXPECT_EQ(StreamBytes(stream), expected);
}

TEST_F(PresetTest, ChunkWithoutAddressOrWithNegativeSizeWritesNoChunkBytes) {
  struct Case {
    const char* what;
    bool withoutAddress;
    TVstIntPtr size;
  };
  const Case cases[] = {
      {"size without an address", true, 500},
      {"negative size", false, -8},
      {"nothing given", false, 0},
  };
  for (const Case& c : cases) {
    TFixtureRecord plug;
    plug.Record()->flags |= 1 << effFlagsProgramChunks;
    plug.Chunk = {1, 2, 3};
    plug.ChunkWithoutAddress = c.withoutAddress;
    // The reported size is set independently of the three bytes in Chunk, so size and data can
    // contradict each other.
    plug.Answers[effGetChunk] = c.size;
    Item->Effect = plug.Record();
    Item->SetActive(true);
    TMemoryStream stream;
    Item->SavePresetToStream(stream);
    const TBytes bytes = StreamBytes(stream);
    // All three cases end in the same 60 bytes: the 56 fixed ones and a chunk size of 0, with a
    // length field of 60 - 8 = 52.
    ASSERT_EQ(bytes.size(), 60u) << c.what;
    EXPECT_EQ(TBytes(bytes.begin() + 4, bytes.begin() + 8), (TBytes{0, 0, 0, 52})) << c.what;
    EXPECT_EQ(TBytes(bytes.begin() + 56, bytes.end()), (TBytes{0, 0, 0, 0})) << c.what;
    // plug is destroyed at the end of each round, so the item has to let go of its record first.
    Item->SetActive(false);
  }
}

TEST_F(PresetTest, InactiveObjectWithAnEffectReadsValuesButNoProgram) {
  TFixtureRecord plug;
  Item->Effect = plug.Record();  // attached, never opened: numParams 0, identifier from the record
  TMemoryStream stream;
  Item->SavePresetToStream(stream);
  const TBytes bytes = StreamBytes(stream);
  ASSERT_EQ(bytes.size(), 56u);
  EXPECT_EQ(TBytes(bytes.begin() + 16, bytes.begin() + 20), (TBytes{'T', 'e', 's', 't'}));
  // The name stays all zeros because it would have to be requested from the plug-in, and the list
  // of requests must remain empty.
  EXPECT_EQ(TBytes(bytes.begin() + 28, bytes.end()), TBytes(28, 0));
  EXPECT_TRUE(plug.Requests.empty());
}

TEST_F(PresetTest, WithoutAnEffectTheFileIsEmptyAndAStreamUntouched) {
  Item->SavePreset(Path);
  EXPECT_TRUE(ReadFile(Path).empty());
  TMemoryStream stream;
  const TBytes old{9, 9, 9};
  // This leaves the position at 3. The check for 0 below therefore shows that saving rewinds the
  // stream even when it writes nothing.
  stream.WriteBuffer(old.data(), 3);
  Item->SavePresetToStream(stream);
  EXPECT_EQ(StreamBytes(stream), old);
  EXPECT_EQ(stream.Position(), 0);
}

TEST_F(PresetTest, SavingTwiceLeavesTheSecondFileOnly) {
  TFixtureRecord plug;
  plug.Record()->flags |= 1 << effFlagsProgramChunks;
  // The first chunk is the longer one (60 + 300 = 360 bytes, then 60 + 10 = 70), so any remainder
  // of the first file would show in the second.
  plug.Chunk.assign(300, 0xAB);
  Attach(plug);
  Item->SavePreset(Path);
  EXPECT_EQ(ReadFile(Path).size(), 360u);
  plug.Chunk.assign(10, 0xCD);
  Item->SavePreset(Path);
  const TBytes bytes = ReadFile(Path);
  ASSERT_EQ(bytes.size(), 70u);
  EXPECT_EQ(bytes.back(), 0xCD);
  if (FilesStartingWith(Prefix) >= 0) {
    EXPECT_EQ(FilesStartingWith(Prefix), 1);  // no temporary left
  }
}

TEST_F(PresetTest, AFileThatCannotBeCreatedRaisesNamingItAndLeavesNothing) {
  TFixtureRecord plug;
  Attach(plug);
  // The missing folder's name starts with Prefix too, so the count of 0 below also proves that the
  // folder was not created.
  const std::string missing = ::testing::TempDir() + Prefix + "no_such_folder/dsp_vst.fxp";
  try {
    Item->SavePreset(missing);
    FAIL() << "no exception";
  } catch (const EFCreateError& e) {
    EXPECT_EQ(e.Message(), "Cannot create file \"" + missing + "\". " + std::strerror(ENOENT));
  }
  if (FilesStartingWith(Prefix) >= 0) {
    EXPECT_EQ(FilesStartingWith(Prefix), 0);
  }
}

TEST_F(PresetTest, AFailureWhileWritingKeepsThePreviousFile) {
  TFixtureRecord plug;
  Attach(plug);
  const TBytes previous{1, 2, 3, 4, 5};
  WriteFile(Path, previous);
  plug.ThrowInGetParameter = true;  // the unguarded parameter read raises
  EXPECT_THROW(Item->SavePreset(Path), std::runtime_error);
  // The old bytes must survive intact, so new data may not reach Path before the whole preset has
  // been produced. The single file counted below is this old one.
  EXPECT_EQ(ReadFile(Path), previous);
  if (FilesStartingWith(Prefix) >= 0) {
    EXPECT_EQ(FilesStartingWith(Prefix), 1);
  }
}

// A stream whose writes fail after a given number of bytes.
class TFailingStream : public TMemoryStream {
 public:
  explicit TFailingStream(std::int64_t room) : FRoom(room) {}
  // Accepts what still fits and returns that shorter count instead of throwing. With room for 20,
  // writes of 16 and 12 bytes would return 16 and 4.
  std::int64_t Write(const void* buffer, std::int64_t count) override {
    const std::int64_t n = count < FRoom ? count : FRoom;
    FRoom -= n;
    return TMemoryStream::Write(buffer, n);
  }

 private:
  std::int64_t FRoom;
};

TEST_F(PresetTest, AWriteThatFailsRaisesTheStreamsError) {
  TFixtureRecord plug;
  Attach(plug);
  // 20 bytes is less than the 56 that come before any parameter, so the room runs out whatever the
  // plug-in holds.
  TFailingStream stream(20);
  EXPECT_THROW(Item->SavePresetToStream(stream), EWriteError);
}

TEST(SwapBytes32, ReversesTheFourBytes) {
  const std::uint32_t cases[][2] = {{0x11223344u, 0x44332211u}, {0x3F800000u, 0x0000803Fu}, {0, 0},
                                    {0xFF000000u, 0x000000FFu}};
  for (const auto& c : cases) {
    std::uint32_t v = c[0];
    // The swap works in place, so it is applied to a copy and the table stays constant.
    SwapBytes32(v);
    EXPECT_EQ(v, c[1]);
  }
}

}  // namespace
}  // namespace vornel::test
