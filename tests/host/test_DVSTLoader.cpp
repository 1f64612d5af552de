// Loading plug-in libraries through their export "main": the effect's own
// library, and libraries that are no good VST 2 plug-ins.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "host/DVSTHost.h"
#include "platform/Library.h"

namespace vornel::test {
namespace {

#if defined(_WIN32)
constexpr const char* kLibrarySuffix = ".dll";
#else
constexpr const char* kLibrarySuffix = ".so";
#endif

// Only joins the parts and does not look for the file, so a test can also name a library that does
// not exist.
std::string PlugInPath(const std::string& name) { return std::string(VORNEL_VST_DIR) + "/" + name + kLibrarySuffix; }

// The requests a fixture library's record received, read through the
// library's own export while the test holds the library.
std::vector<std::int32_t> FixtureOpcodes(TLibraryHandle library) {
  using TProc = int (*)(std::int32_t*, int);
  // The export fills the buffer with at most the given number of opcodes and returns how many it
  // wrote; the type here must match it.
  auto proc = reinterpret_cast<TProc>(LibraryExport(library, "FixtureOpcodes"));
  // A missing export gives one impossible opcode instead of an empty list, so a check that nothing
  // was sent cannot pass by mistake.
  if (!proc) return {-1};
  std::vector<std::int32_t> opcodes(64);
  opcodes.resize(static_cast<std::size_t>(proc(opcodes.data(), 64)));
  return opcodes;
}

class LoaderTest : public ::testing::Test {
 protected:
  LoaderTest() : Host(new TVstHost(nullptr)), Item(Host->VstPlugIns().Add()) {}
  ~LoaderTest() override { delete Host; }

  // Activates from the library; the message of the exception, "" when none.
  std::string Activate(const std::string& file) {
    Item->SetDLLFileName(file);
    try {
      Item->SetActive(true);
      return "";
    } catch (const Exception& e) {
      return e.Message();
    }
  }
  // Uses EXPECT throughout, so one run reports every part of the state that was left behind; what
  // names the case.
  void ExpectUnloaded(const std::string& what) {
    EXPECT_FALSE(Item->Active()) << what;
    EXPECT_EQ(Item->Effect, nullptr) << what;
    EXPECT_EQ(Item->LibraryHandle(), nullptr) << what;
    EXPECT_EQ(Item->MainFunction(), nullptr) << what;
  }

  // Must stay declared before Item: members are initialised in this order, and Item is made from
  // Host.
  TVstHost* Host;
  TVstPlugIn* Item;
};

TEST_F(LoaderTest, LibrariesThatAreNoVstPlugInsLeaveTheItemInactiveAndUnloaded) {
  const std::string notALibrary = ::testing::TempDir() + "vornel_not_a_library" + kLibrarySuffix;
  {
    // The inner block closes the stream, so the text is on disk before the host tries to load the
    // file.
    std::ofstream out(notALibrary);
    out << "plain text, no code";
  }
  struct Case {
    const char* what;
    std::string file;
    const char* message;
    bool fixture;  // a fixture library whose record must have received nothing
  };
  // The first five fail before a record is obtained and share one message. The last gets a record
  // from its main and fails on the magic number, hence the other text.
  const Case cases[] = {
      {"missing file", PlugInPath("no_such_plugin"), "This is not a valid Vst Plugin!", false},
      {"not a library", notALibrary, "This is not a valid Vst Plugin!", false},
      {"no export main", PlugInPath("fixture_nomain"), "This is not a valid Vst Plugin!", true},
      {"main answers nil", PlugInPath("fixture_nilmain"), "This is not a valid Vst Plugin!", true},
      {"main raises", PlugInPath("fixture_mainthrows"), "This is not a valid Vst Plugin!", true},
      {"wrong magic", PlugInPath("fixture_badmagic"), "There is no magic in it... failed!", true},
  };
  for (const Case& c : cases) {
    // The test holds the fixture itself, so its counts survive the host's release.
    TLibraryHandle held = c.fixture ? OpenLibrary(c.file) : nullptr;
    if (c.fixture) {
      ASSERT_NE(held, nullptr) << c.what;
    }
    // The same Item goes through all the cases, so each failure must also leave it fit for the
    // next load.
    EXPECT_EQ(Activate(c.file), c.message) << c.what;
    ExpectUnloaded(c.what);
    if (held) {
      EXPECT_TRUE(FixtureOpcodes(held).empty()) << c.what << ": nothing may be sent through the record";
      CloseLibrary(held);
    }
  }
  std::remove(notALibrary.c_str());
}

TEST_F(LoaderTest, LoadFromFileReportsFailureAsFalse) {
  EXPECT_FALSE(Item->LoadFromFile(PlugInPath("no_such_plugin")));
  EXPECT_EQ(Item->LibraryHandle(), nullptr);
  EXPECT_EQ(Item->Effect, nullptr);
  // LoadLibraryEntry reports by number, and a library without main gives 1. Unload then has to
  // leave no handle, whatever the failed call kept.
  EXPECT_EQ(Item->LoadLibraryEntry(PlugInPath("fixture_nomain")), 1);
  Item->Unload();
  EXPECT_EQ(Item->LibraryHandle(), nullptr);
}

struct TRaiser {
  int Calls = 0;
  void AfterLoad(TObject*) {
    // Counted before the throw, so the test can tell a handler that raised from one that was not
    // called.
    ++Calls;
    throw Exception("refused");
  }
};

TEST_F(LoaderTest, AnAfterLoadHandlerThatRaisesFailsTheLoad) {
  TRaiser raiser;
  Item->OnAfterLoad = TNotifyEvent::Bind<&TRaiser::AfterLoad>(&raiser);
  // This library loads well in the tests below, so the false comes from the handler: its exception
  // does not leave LoadFromFile but undoes the load.
  EXPECT_FALSE(Item->LoadFromFile(PlugInPath("fixture_niltexts")));
  EXPECT_EQ(raiser.Calls, 1);
  ExpectUnloaded("after-load raised");
}

TEST_F(LoaderTest, APlugInWhoseRequestsAllRaiseOpensWithZeroAnswers) {
  // A second hold on the library keeps it in memory after the host lets go, so its list of
  // requests can still be read after Unload.
  TLibraryHandle held = OpenLibrary(PlugInPath("fixture_throws"));
  ASSERT_NE(held, nullptr);
  EXPECT_EQ(Activate(PlugInPath("fixture_throws")), "");
  EXPECT_TRUE(Item->Active());
  EXPECT_EQ(Item->PluginVstVersion(), 0);
  EXPECT_EQ(Item->PlugCategory(), kpcUnknown);
  // An active plug-in whose request raised gives 0; a closed object would give -1 without sending
  // anything.
  EXPECT_EQ(Item->GetVendorVersion(), 0);
  EXPECT_EQ(Item->GetVendorString(), "");
  EXPECT_EQ(Item->GetProgramNr(), 0);
  // Every request reached the plug-in and raised there.
  const std::vector<std::int32_t> open{effOpen,  effCanDo,         effSetSampleRate,   effSetBlockSize,
                                       effSetBypass, effGetVstVersion, effGetPlugCategory, effMainsChanged};
  std::vector<std::int32_t> seen = FixtureOpcodes(held);
  // The getters above have added requests of their own, so only the first eight, the open
  // sequence, are compared.
  seen.resize(open.size());
  EXPECT_EQ(seen, open);
  Item->Unload();
  ExpectUnloaded("unloaded");
  EXPECT_EQ(FixtureOpcodes(held).back(), effClose);
  CloseLibrary(held);
}

TEST_F(LoaderTest, NilTextsGiveEmptyTextsAndAChunkWithoutAddressNoChunkBytes) {
  EXPECT_EQ(Activate(PlugInPath("fixture_niltexts")), "");
  EXPECT_EQ(Item->GetVendorString(), "");
  EXPECT_EQ(Item->GetProductString(), "");
  EXPECT_EQ(Item->GetProgramName(), "");
  EXPECT_EQ(Item->GetParamName(0), "");
  EXPECT_EQ(Item->uID(), "Fixt");
  TMemoryStream stream;
  Item->SavePresetToStream(stream);
  // 8 bytes for the leading code and the length, then the 52-byte chunk header with a size of 0
  // and no data after it.
  EXPECT_EQ(stream.Size(), 60);
  Item->Unload();
}

// The effect's own library, as any host would load it.
TEST_F(LoaderTest, TheEffectLibraryLoadsOpensProcessesSavesAndUnloads) {
  struct TAfterLoad {
    int Calls = 0;
    void Loaded(TObject*) { ++Calls; }
  } afterLoad;
  // The handler's object is local to the test; both activations, the first and the one at the end,
  // happen while it is alive.
  Item->OnAfterLoad = TNotifyEvent::Bind<&TAfterLoad::Loaded>(&afterLoad);
  const std::string file = PlugInPath("Vornel");
  ASSERT_EQ(Activate(file), "");
  EXPECT_EQ(afterLoad.Calls, 1);
  EXPECT_TRUE(Item->Active());
  EXPECT_NE(Item->LibraryHandle(), nullptr);
  EXPECT_EQ(Item->DLLFileName(), file);
  EXPECT_EQ(Item->uID(), "Vrnl");
  EXPECT_EQ(Item->numInputs(), 2);
  EXPECT_EQ(Item->numOutputs(), 2);
  EXPECT_EQ(Item->numParams(), 2);
  EXPECT_EQ(Item->numPrograms(), 3);
  EXPECT_EQ(Item->PlugCategory(), kpcEffect);
  EXPECT_EQ(Item->PluginVstVersion(), 2400);
  EXPECT_EQ(Item->InitialDelay(), 3072);
  EXPECT_EQ(Item->GetVendorString(), "KestruneAudio");
  EXPECT_EQ(Item->GetProductString(), "Vornel");
  EXPECT_EQ(Item->GetProgramName(), "No Filter");
  EXPECT_EQ(Item->GetParamName(0), "Low");
  EXPECT_EQ(Item->GetParamLabel(1), "Hz");

  Item->SetProgramNr(1);
  EXPECT_EQ(Item->GetProgramName(), "Telephone");
  const int blocks = 4;
  const int frames = 2048;
  std::vector<float> left(frames), right(frames);
  // The same buffers serve as input and output, so the effect has to work in place.
  float* channels[] = {left.data(), right.data()};
  unsigned seed = 12345;
  bool finite = true;
  double energy = 0;
  for (int b = 0; b < blocks; ++b) {
    for (int i = 0; i < frames; ++i) {
      seed = seed * 1664525u + 1013904223u;
      left[static_cast<std::size_t>(i)] = static_cast<float>(seed >> 8) / 8388608.0f - 1.0f;
      right[static_cast<std::size_t>(i)] = -left[static_cast<std::size_t>(i)];
    }
    // Sent again before every block with unchanged values. This must not restart the stream, since
    // a single block of 2048 frames is shorter than the delay of 3072.
    Item->SetBlockSizeAndSampleRate(frames, 44100.0f);
    Item->ProcessReplacing(channels, channels, frames);
    for (int i = 0; i < frames; ++i) {
      finite = finite && std::isfinite(left[static_cast<std::size_t>(i)]) && std::isfinite(right[static_cast<std::size_t>(i)]);
      // Only the last block counts. It starts at frame 6144, well past the delay of 3072, so
      // silence there would mean that the band does not come through.
      if (b == blocks - 1) energy += double(left[static_cast<std::size_t>(i)]) * left[static_cast<std::size_t>(i)];
    }
  }
  EXPECT_TRUE(finite);
  EXPECT_GT(energy, 0.0);  // past the latency the band comes through

  Item->SetParameter(0, 0.25f);
  EXPECT_NEAR(Item->GetParameter(0), 0.25f, 1e-6f);
  TMemoryStream stream;
  Item->SavePresetToStream(stream);
  // 8 bytes for code and length, 48 of header and 4 for each of the two parameters: the preset is
  // saved as a list of values, not as a chunk.
  EXPECT_EQ(stream.Size(), 64);

  Item->Unload();
  EXPECT_EQ(Item->DLLFileName(), file);  // kept for the next activation
  // Unloading resets more than closing does: a closed object reports 0 here and keeps its uID, an
  // unloaded one gives -1 and an empty uID. The VST version stays in both texts and numbers as
  // last read.
  EXPECT_EQ(Item->numInputs(), -1);
  EXPECT_EQ(Item->Version(), -1);
  EXPECT_EQ(Item->uID(), "");
  EXPECT_EQ(Item->PluginVstVersion(), 2400);
  ExpectUnloaded("unloaded");

  // Activating again loads the library again.
  EXPECT_EQ(Activate(file), "");
  EXPECT_TRUE(Item->Active());
  // Destroying a loaded plug-in closes and unloads it.
}

// What a scanner does with the library: "main", a few questions, mains off
// without ever having switched them on, close. The module must take it.
TEST(EffectLibrary, TakesAScannersMainsOffWithoutAPriorOn) {
  TVstHost host(nullptr);
  TLibraryHandle library = OpenLibrary(PlugInPath("Vornel"));
  ASSERT_NE(library, nullptr);
  auto main = reinterpret_cast<TMainProc>(LibraryExport(library, "main"));
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(main(nullptr), nullptr);  // no host callback, no plug-in
  // effClose ends the life of each record, so the second round shows that main hands out a new
  // working one while the library stays loaded.
  for (int round = 0; round < 2; ++round) {
    PVstEffect effect = main(HostCallback);
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->magic, kEffectMagic);
    EXPECT_EQ(effect->dispatcher(effect, effOpen, 0, 0, nullptr, 0.0f), 0);
    char name[64] = {};
    EXPECT_EQ(effect->dispatcher(effect, effGetEffectName, 0, 0, name, 0.0f), 1);
    EXPECT_STREQ(name, "Vornel");
    EXPECT_EQ(effect->dispatcher(effect, effMainsChanged, 0, 0, nullptr, 0.0f), 0);
    EXPECT_EQ(effect->dispatcher(effect, effMainsChanged, 0, 0, nullptr, 0.0f), 0);
    if (round == 1) {  // and it still processes after switching on
      EXPECT_EQ(effect->dispatcher(effect, effMainsChanged, 0, 1, nullptr, 0.0f), 0);
      std::vector<float> a(256, 0.5f), b(256, 0.5f);
      float* channels[] = {a.data(), b.data()};
      effect->processReplacing(effect, channels, channels, 256);
      EXPECT_TRUE(std::isfinite(a[255]));
    }
    EXPECT_EQ(effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f), 1);  // frees the module
  }
  EXPECT_TRUE(CloseLibrary(library));
}

TEST_F(LoaderTest, ASecondLoadReleasesTheFirstPlugInAndLibrary) {
  TLibraryHandle held = OpenLibrary(PlugInPath("fixture_niltexts"));
  ASSERT_NE(held, nullptr);
  ASSERT_TRUE(Item->LoadFromFile(PlugInPath("fixture_niltexts")));
  // LoadFromFile only obtains the record; effOpen and the rest of the sequence wait for
  // SetActive(true).
  EXPECT_TRUE(FixtureOpcodes(held).empty());  // loaded, not opened yet
  // The same file again, while the test's hold keeps the library and its list of requests in
  // memory across the change.
  ASSERT_TRUE(Item->LoadFromFile(PlugInPath("fixture_niltexts")));
  // The first record was closed before its library was let go.
  EXPECT_EQ(FixtureOpcodes(held), std::vector<std::int32_t>{effClose});
  EXPECT_NE(Item->LibraryHandle(), nullptr);
  Item->Unload();
  ExpectUnloaded("unloaded");
  CloseLibrary(held);
}

}  // namespace
}  // namespace vornel::test
