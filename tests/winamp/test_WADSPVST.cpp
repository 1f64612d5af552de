// The bridge as the player drives it: the records, Init / Config /
// ModifySamples / Quit with the real effect behind them, the registry
// values, the preset file, the sample paths and their bad input.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "effect/VornelVST.h"
#include "platform/Controls.h"
#include "tests/support/RealTimeProbe.h"

#if defined(_WIN32)
#include <windows.h>
#endif
#include "platform/Registry.h"
#include "winamp/WADSPVST.h"

namespace {

using namespace vornel;
namespace fs = std::filesystem;

// n / 2^shift rounded to nearest, ties to even, in integers.
std::int64_t DivPow2TiesEven(std::int64_t n, int shift) {
  const std::int64_t d = std::int64_t{1} << shift;
  std::int64_t q = n >= 0 ? n / d : -((-n) / d);
  std::int64_t r = n - q * d;
  if (r < 0) {
    q -= 1;
    r += d;
  }
  if (2 * r > d || (2 * r == d && (q & 1))) q += 1;
  return q;
}

std::vector<std::uint8_t> ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// One player session: a registry and a preset folder of its own, the
// player's main window, and the module record as the player sees it.
class Bridge : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::path(::testing::TempDir()) /
          (std::string("vornel_bridge_") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir / "registry");
    fs::create_directories(dir / "player");
#if defined(_WIN32)
    // One registry for every test: each starts without the bridge's keys.
    RegDeleteTreeA(HKEY_LOCAL_MACHINE, "SOFTWARE\\driftworks\\Tonavex\\WinAmp");
    RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\WinAmp\\VST Host DSP Plugin");
#else
    SetRegistryFolder((dir / "registry").string());
#endif
    SetBridgePresetFolder((dir / "player").string());
    owner = CreatePlainWindow("Player", 275, 116);
    header = GetDSPHeader();
    module = header->getModule(0);
    module->hwndParent = owner;
  }
  void TearDown() override {
    module->Quit(module);
    module->hwndParent = nullptr;
    module->userData = nullptr;
    DestroyPlainWindow(owner);
    SetBridgePresetFolder("");
#if !defined(_WIN32)
    SetRegistryFolder("");
#endif
    fs::remove_all(dir);
  }

  TVstPlugIn* PlugIn() const { return BridgeForm ? BridgeForm->VstHost->GetPlugIn(0) : nullptr; }
  TVornelModule* Effect() const {
    TVstPlugIn* p = PlugIn();
    return p && p->Effect ? static_cast<TVornelModule*>(p->Effect->user) : nullptr;
  }

  void SeedReadKey(bool visible, std::int32_t left) {
    TRegistry registry;
    registry.SetRootKey(rkLocalMachine);
    ASSERT_TRUE(registry.OpenKey("SOFTWARE\\driftworks\\Tonavex\\WinAmp", true));
    registry.WriteBool("Visible", visible);
    registry.WriteInteger("Left", left);
  }

  // Interleaved 16-bit frames through ModifySamples in calls of Chunk frames.
  void Run16(std::vector<std::int16_t>& pcm, std::int32_t nch, std::int32_t chunk, std::int32_t srate = 44100) {
    const std::int32_t frames = static_cast<std::int32_t>(pcm.size()) / nch;
    for (std::int32_t at = 0; at < frames; at += chunk) {
      const std::int32_t n = std::min(chunk, frames - at);
      ASSERT_EQ(module->ModifySamples(module, pcm.data() + std::size_t(at) * nch, n, 16, nch, srate), n);
    }
  }

  fs::path dir;
  TWindowHandle owner = nullptr;
  TWinampDSPHeader* header = nullptr;
  PWinampDSPModule module = nullptr;
};

TEST_F(Bridge, HeaderAndModuleRecords) {
  EXPECT_EQ(header->version, 0x20);
  EXPECT_STREQ(header->description, "Vornel for WinAmp");
  EXPECT_EQ(header->getModule(0), module);
  EXPECT_EQ(header->getModule(1), nullptr);
  EXPECT_EQ(header->getModule(-1), nullptr);
  EXPECT_STREQ(module->description, "Vornel for WinAmp");
  EXPECT_NE(static_cast<const void*>(module->description), static_cast<const void*>(header->description));
  EXPECT_EQ(module->userData, nullptr);
}

TEST_F(Bridge, InitBuildsTheHiddenOwnedToolWindowWithTheEffectOpen) {
  ASSERT_EQ(module->Init(module), 0);
  ASSERT_NE(BridgeForm, nullptr);
  EXPECT_EQ(module->userData, static_cast<void*>(&BridgeForm));
  EXPECT_FALSE(BridgeForm->Visible()) << "no registry key: hidden until Config";
  TVstPlugIn* plugIn = PlugIn();
  ASSERT_NE(plugIn, nullptr);
  EXPECT_TRUE(plugIn->Active());
  EXPECT_EQ(plugIn->uID(), "Vrnl");
  EXPECT_EQ(plugIn->numInputs(), 2);
  EXPECT_EQ(plugIn->numOutputs(), 2);
  ASSERT_NE(Effect(), nullptr);
  EXPECT_EQ(Effect()->GetEffect(), plugIn->Effect);
  EXPECT_EQ(Effect()->AudioMaster, HostCallback);
  EXPECT_EQ(Effect()->Owner(), &Application());
  EXPECT_EQ(BridgeForm->VstHost->VstVersion(), 2400);
  EXPECT_EQ(BridgeForm->VstHost->VendorString, "WinAmp DSP Bridge");
  EXPECT_FALSE(BridgeForm->Timer->Enabled());

  // The editor sits in the panel, and the window takes the editor's size,
  // not the resource's 426 x 208.
  EXPECT_EQ(BridgeForm->Caption(), "Kestrune - Vornel");
  EXPECT_EQ(BridgeForm->ClientWidth(), 300);
  EXPECT_EQ(BridgeForm->ClientHeight(), 167);
  EXPECT_TRUE(plugIn->EditVisible());
  ASSERT_NE(Effect()->EditorForm, nullptr);
  EXPECT_EQ(Effect()->EditorForm->ParentWindow(), BridgeForm->PnGUI->Handle());

  module->Config(module);
  EXPECT_TRUE(BridgeForm->Visible());
  EXPECT_EQ(GetWindowInfo(BridgeForm->Handle()).Owner, owner) << "owned by the player's main window";
}

TVSTModule* FailingEffect() { throw Exception("no effect today"); }

int WindowsOwnedBy(TWindowHandle owner) {
  int n = 0;
  for (TWindowHandle w : ChildWindows(nullptr)) n += GetWindowInfo(w).Owner == owner;
  return n;
}

// A window that cannot get its plug-in goes again whole: Init answers 1,
// the lock is free for the playback thread, samples pass through, and the
// next Init starts afresh.
TEST_F(Bridge, InitThatCannotBuildThePlugInLeavesNothingBehind) {
  SetBridgeEffectMaker(&FailingEffect);
  EXPECT_EQ(module->Init(module), 1);
  SetBridgeEffectMaker(nullptr);
  EXPECT_EQ(BridgeForm, nullptr);
  EXPECT_EQ(WindowsOwnedBy(owner), 0);
  bool free = false;
  std::thread([&] {
    free = BridgeLock().TryEnter();
    if (free) BridgeLock().Leave();
  }).join();
  EXPECT_TRUE(free) << "the lock was left";
  std::vector<std::int16_t> pcm = {1, 2, 3, 4};
  EXPECT_EQ(module->ModifySamples(module, pcm.data(), 2, 16, 2, 44100), 2);
  EXPECT_EQ(pcm, (std::vector<std::int16_t>{1, 2, 3, 4}));

  ASSERT_EQ(module->Init(module), 0);
  EXPECT_TRUE(PlugIn()->Active());
  EXPECT_EQ(WindowsOwnedBy(owner), 1);
}

TEST_F(Bridge, RegistryReadKeyShowsAndPlacesTheWindow) {
  SeedReadKey(true, 100);
  ASSERT_EQ(module->Init(module), 0);
  EXPECT_TRUE(BridgeForm->Visible());
  EXPECT_EQ(BridgeForm->Left(), 100);
}

TEST_F(Bridge, RegistryValueOfTheWrongTypeIsIgnored) {
  {
    TRegistry registry;
    registry.SetRootKey(rkLocalMachine);
    ASSERT_TRUE(registry.OpenKey("SOFTWARE\\driftworks\\Tonavex\\WinAmp", true));
    registry.WriteString("Visible", "yes");
    registry.WriteInteger("Left", 77);
  }
  ASSERT_EQ(module->Init(module), 0);
  EXPECT_FALSE(BridgeForm->Visible());
  EXPECT_EQ(BridgeForm->Left(), 77);
}

TEST_F(Bridge, SecondInitShowsTheSameWindowAndBindsTheIdleHandler) {
  ASSERT_EQ(module->Init(module), 0);
  TFmWinAmpVST* first = BridgeForm;
  PVstEffect effect = PlugIn()->Effect;
  ASSERT_EQ(module->Init(module), 0);
  EXPECT_EQ(BridgeForm, first);
  EXPECT_EQ(PlugIn()->Effect, effect);
  EXPECT_TRUE(BridgeForm->Visible());
  EXPECT_TRUE(BridgeForm->Timer->OnTimer() == TNotifyEvent::Bind<&TFmWinAmpVST::TimerIdle>(first));
}

TEST_F(Bridge, QuitThenInitStartsAfresh) {
  ASSERT_EQ(module->Init(module), 0);
  module->Quit(module);
  EXPECT_EQ(BridgeForm, nullptr);
  // ModifySamples after Quit passes the samples through.
  std::vector<std::int16_t> pcm = {1234, -1234, 32767, -32768};
  const auto before = pcm;
  EXPECT_EQ(module->ModifySamples(module, pcm.data(), 2, 16, 2, 44100), 2);
  EXPECT_EQ(pcm, before);
  ASSERT_EQ(module->Init(module), 0);
  ASSERT_NE(BridgeForm, nullptr);
  EXPECT_TRUE(PlugIn()->Active());
}

TEST_F(Bridge, QuitWritesTheWindowStateAndTheCurrentProgram) {
  ASSERT_EQ(module->Init(module), 0);
  module->Config(module);
  BridgeForm->SetBounds(123, 45, BridgeForm->Width(), BridgeForm->Height());
  module->Quit(module);

  TRegistry registry;
  registry.SetRootKey(rkCurrentUser);
  ASSERT_TRUE(registry.OpenKeyReadOnly("Software\\WinAmp\\VST Host DSP Plugin"));
  EXPECT_EQ(registry.ReadInteger("Visible"), 1);
  EXPECT_EQ(registry.ReadInteger("Left"), 123);
  EXPECT_EQ(registry.ReadInteger("Top"), 45);

  // "No Filter": Low 20 Hz and High 22050 Hz, normalised on the logarithmic
  // curve: 20 Hz gives 0, 22050 Hz (above the 20000 Hz maximum) is limited to 1.
  const std::vector<std::uint8_t> file = ReadFile(dir / "player" / "dsp_vst.fxp");
  ASSERT_EQ(file.size(), 64u);
  const std::uint8_t head[] = {'C', 'c', 'n', 'K', 0, 0, 0, 56, 'F', 'x', 'C', 'k', 0, 0, 0, 1,
                               'V', 'r', 'n', 'l', 0, 0, 0, 1,  0,   0,   0,   2,   'N', 'o', ' ', 'F',
                               'i', 'l', 't', 'e', 'r'};
  EXPECT_EQ(std::vector<std::uint8_t>(file.begin(), file.begin() + sizeof head),
            std::vector<std::uint8_t>(head, head + sizeof head));
  for (std::size_t i = sizeof head; i < 56; ++i) EXPECT_EQ(file[i], 0) << i;
  EXPECT_EQ(std::vector<std::uint8_t>(file.begin() + 56, file.end()),
            (std::vector<std::uint8_t>{0, 0, 0, 0, 0x3F, 0x80, 0, 0}));
}

TEST_F(Bridge, QuitCompletesWhenThePresetCannotBeWritten) {
  fs::create_directories(dir / "player" / "dsp_vst.fxp");  // a folder where the file would go
  ASSERT_EQ(module->Init(module), 0);
  module->Quit(module);
  EXPECT_EQ(BridgeForm, nullptr);
  EXPECT_TRUE(fs::is_directory(dir / "player" / "dsp_vst.fxp"));
  TRegistry registry;
  registry.SetRootKey(rkCurrentUser);
  ASSERT_TRUE(registry.OpenKeyReadOnly("Software\\WinAmp\\VST Host DSP Plugin"));
  EXPECT_TRUE(registry.ValueExists("Top"));
  // And the next session starts as usual.
  ASSERT_EQ(module->Init(module), 0);
  EXPECT_TRUE(PlugIn()->Active());
}

// Channels beyond the plug-in's two come back re-quantised only.
TEST_F(Bridge, UntouchedChannelsComeBackRequantised) {
  ASSERT_EQ(module->Init(module), 0);
  const std::int16_t values[] = {32767, -32768, 16385, 16384, -16416, 0, 1, -1};
  const std::int16_t expected[] = {32766, -32767, 16384, 16384, -16415, 0, 1, -1};
  const int nch = 6, frames = 1000;
  std::vector<std::int16_t> pcm(std::size_t(nch) * frames);
  for (int i = 0; i < frames; ++i)
    for (int c = 0; c < nch; ++c) pcm[std::size_t(i) * nch + c] = values[(i + c) % 8];
  Run16(pcm, nch, 576);
  for (int i = 0; i < frames; ++i)
    for (int c = 2; c < nch; ++c) ASSERT_EQ(pcm[std::size_t(i) * nch + c], expected[(i + c) % 8]) << i << "," << c;
}

TEST_F(Bridge, TwentyFourBitExtremesAndUntouchedChannel) {
  ASSERT_EQ(module->Init(module), 0);
  // Three channels, one frame: channel 2 holds -8388608 (00 00 80).
  std::vector<std::uint8_t> pcm = {0, 0, 0, 0, 0, 0, 0x00, 0x00, 0x80};
  EXPECT_EQ(module->ModifySamples(module, pcm.data(), 1, 24, 3, 44100), 1);
  EXPECT_EQ(std::vector<std::uint8_t>(pcm.begin() + 6, pcm.end()), (std::vector<std::uint8_t>{0x01, 0x00, 0x80}));
}

// "No Filter" is a pure delay of 3072 frames: compared with the input
// delayed and re-quantised in integers (Round(v * 32767 / 32768)). The
// first 4096 frames are silence while the first block fills (the input's
// first 1024 frames are never handed out).
TEST_F(Bridge, LatencyIsThreeThousandSeventyTwoFrames) {
  ASSERT_EQ(module->Init(module), 0);
  const int frames = 3072 + 8192;
  std::vector<std::int16_t> pcm(2 * frames), input;
  std::mt19937 rng(5);
  std::uniform_int_distribution<int> dist(-20000, 20000);
  for (auto& v : pcm) v = static_cast<std::int16_t>(dist(rng));
  input = pcm;
  Run16(pcm, 2, 576);
  int worst = 0;
  for (int i = 0; i < frames; ++i)
    for (int c = 0; c < 2; ++c) {
      const std::int64_t want = i < 4096 ? 0 : DivPow2TiesEven(std::int64_t{input[std::size_t(i - 3072) * 2 + c]} * 32767, 15);
      worst = std::max(worst, static_cast<int>(std::llabs(pcm[std::size_t(i) * 2 + c] - want)));
    }
  EXPECT_LE(worst, 1) << "the filter's rounding may move a value by one step";
}

// A mono stream is channel 0 of a stereo pair whose channel 1 is silent.
TEST_F(Bridge, MonoIsFilteredAsTheFirstChannel) {
  ASSERT_EQ(module->Init(module), 0);
  std::vector<std::int16_t> pcm(4096 + 4096);
  for (std::size_t i = 0; i < pcm.size(); ++i) pcm[i] = static_cast<std::int16_t>((i * 37) % 2000 - 1000);
  const auto input = pcm;
  Run16(pcm, 1, 441);
  for (std::size_t i = 0; i < 4096; ++i) ASSERT_EQ(pcm[i], 0) << i;
  for (std::size_t i = 4096; i < pcm.size(); ++i)
    ASSERT_NEAR(pcm[i], DivPow2TiesEven(std::int64_t{input[i - 3072]} * 32767, 15), 1) << i;
}

TEST_F(Bridge, EightBitSamplesAreUnsignedAroundOneHundredTwentyEight) {
  ASSERT_EQ(module->Init(module), 0);
  std::vector<std::uint8_t> pcm(2 * (4096 + 2048), 128);
  for (std::size_t i = 0; i < pcm.size(); i += 2) pcm[i] = static_cast<std::uint8_t>(128 + (i / 2) % 64 - 32);
  const auto input = pcm;
  for (std::size_t at = 0; at < pcm.size() / 2; at += 576) {
    const int n = static_cast<int>(std::min<std::size_t>(576, pcm.size() / 2 - at));
    module->ModifySamples(module, pcm.data() + 2 * at, n, 8, 2, 44100);
  }
  for (std::size_t i = 0; i < 4096; ++i) ASSERT_EQ(pcm[2 * i], 128) << "silence while the first block fills";
  for (std::size_t i = 4096; i < pcm.size() / 2; ++i) {
    const int v = input[2 * (i - 3072)] - 128;
    ASSERT_NEAR(pcm[2 * i], 128 + DivPow2TiesEven(std::int64_t{v} * 127, 7), 1) << i;
    ASSERT_EQ(pcm[2 * i + 1], 128) << i;
  }
}

TEST_F(Bridge, BadInputComesBackUntouched) {
  ASSERT_EQ(module->Init(module), 0);
  std::vector<std::int16_t> pcm(64, 1000);
  const auto before = pcm;
  struct Case {
    const char* name;
    void* samples;
    std::int32_t numsamples, bps, nch;
  };
  const Case cases[] = {
      {"32 bits", pcm.data(), 8, 32, 2}, {"12 bits", pcm.data(), 8, 12, 2}, {"no channels", pcm.data(), 8, 16, 0},
      {"negative channels", pcm.data(), 8, 16, -2}, {"no frames", pcm.data(), 0, 16, 2},
      {"negative frames", pcm.data(), -5, 16, 2}, {"nil samples", nullptr, 8, 16, 2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(module->ModifySamples(module, c.samples, c.numsamples, c.bps, c.nch, 44100), c.numsamples) << c.name;
    EXPECT_EQ(pcm, before) << c.name;
  }
}

TEST_F(Bridge, WithoutAWindowSamplesPassThrough) {
  std::vector<std::int16_t> pcm = {100, 200, 300, 400};
  const auto before = pcm;
  EXPECT_EQ(module->ModifySamples(module, pcm.data(), 2, 16, 2, 44100), 2);
  EXPECT_EQ(pcm, before);
  module->Config(module);  // nothing to show
  EXPECT_EQ(BridgeForm, nullptr);
}

// Results beyond full scale are clamped to +-32767, never -32768: the band
// filter rings past full scale on a full-scale square wave.
TEST_F(Bridge, OvershootIsClampedToThePositiveAndNegativeLimit) {
  ASSERT_EQ(module->Init(module), 0);
  Effect()->SetCurrentProgram(1);  // Telephone
  std::vector<std::int16_t> pcm(2 * 16384);
  for (std::size_t i = 0; i < pcm.size() / 2; ++i) pcm[2 * i] = pcm[2 * i + 1] = ((i / 50) & 1) ? 32767 : -32768;
  Run16(pcm, 2, 576);
  int atTop = 0, atBottom = 0;
  for (std::int16_t v : pcm) {
    ASSERT_NE(v, -32768);
    atTop += v == 32767;
    atBottom += v == -32767;
  }
  EXPECT_GT(atTop, 0);
  EXPECT_GT(atBottom, 0);
}

TEST_F(Bridge, ChangingSampleRateBetweenCallsRedesignsAndKeepsGoing) {
  ASSERT_EQ(module->Init(module), 0);
  std::vector<std::int16_t> pcm(2 * 8192, 500);
  Run16(pcm, 2, 576, 44100);
  std::vector<std::int16_t> more(2 * 8192, 500);
  Run16(more, 2, 576, 48000);
  EXPECT_EQ(Effect()->SampleRate, 48000.0f);
  EXPECT_NEAR(Effect()->BinsPerHz.load(), 2048.0 / 48000.0, 1e-12);
  // A DC input passes a band that starts at DC: the output settles at the input.
  EXPECT_NEAR(more.back(), DivPow2TiesEven(500 * 32767, 15), 2);
}

// Once a call of a shape has run, no further call allocates: the channel
// set is kept and only grows. (The bridge's lock is the one lock this
// thread takes, by design, so only allocations are counted.)
TEST_F(Bridge, NoAllocationOnceACallOfTheSameShapeHasRun) {
  ASSERT_EQ(module->Init(module), 0);
  std::vector<std::uint8_t> pcm(6 * 3 * 576, 0);
  struct Shape {
    std::int32_t frames, bps, nch;
  };
  const Shape shapes[] = {{576, 16, 2}, {576, 24, 2}, {576, 8, 1}, {300, 16, 6}, {1, 16, 2}, {576, 24, 6}};
  for (const Shape& s : shapes) module->ModifySamples(module, pcm.data(), s.frames, s.bps, s.nch, 44100);
  vornel::test::TRealTimeProbe probe;
  for (int round = 0; round < 40; ++round) {
    for (const Shape& s : shapes) module->ModifySamples(module, pcm.data(), s.frames, s.bps, s.nch, 44100);
    if (round == 20) {
      probe.Pause();  // the editor's thread changes the band; the next block redesigns
      Effect()->SetParameterAutomated(0, 300.0f);
      probe.Resume();
    }
  }
  EXPECT_EQ(probe.Allocations(), 0);
}

// The playback thread keeps calling while the window thread changes the
// band: no lock is shared with the editor, and nothing is lost or torn.
TEST_F(Bridge, PlaybackThreadAgainstParameterChangesOnTheWindowThread) {
  ASSERT_EQ(module->Init(module), 0);
  TVornelModule* effect = Effect();
  std::atomic<bool> stop{false};
  std::atomic<int> calls{0};
  std::thread playback([&] {
    std::vector<std::int16_t> pcm(2 * 576);
    std::uint32_t seed = 1;
    while (!stop.load()) {
      for (auto& v : pcm) v = static_cast<std::int16_t>((seed = seed * 1664525u + 1013904223u) >> 20);
      module->ModifySamples(module, pcm.data(), 576, 16, 2, 44100);
      calls.fetch_add(1);
    }
  });
  // The user drags the Low slider along the editor's range bar (the bar's
  // row in the editor's window), with the editor's timer ticking.
  module->Config(module);
  TWinControl* editor = dynamic_cast<TWinControl*>(effect->EditorForm);
  ASSERT_NE(editor, nullptr);
  const std::vector<TWindowHandle> inside = ChildWindows(editor->Handle());
  ASSERT_FALSE(inside.empty());
  const TWindowHandle skin = inside.back();  // the image container, which takes the mouse
  const int row = 126 + 13;
  for (int sweep = 0; sweep < 4; ++sweep) {
    SendMouseMessage(skin, maDown, mbLeft, {}, 20 + 12, row);
    for (int x = 12; x <= 150; x += 3) {
      SendMouseMessage(skin, maMove, mbLeft, {ssLeft}, 20 + x, row);
      AdvanceClock(50);
      Application().ProcessMessages();
    }
    SendMouseMessage(skin, maUp, mbLeft, {ssLeft}, 20 + 150, row);
    SendMouseMessage(skin, maDown, mbLeft, {}, 20 + 150, row);  // and back to the left end
    SendMouseMessage(skin, maMove, mbLeft, {ssLeft}, 20 + 12, row);
    SendMouseMessage(skin, maUp, mbLeft, {ssLeft}, 20 + 12, row);
  }
  SendMouseMessage(skin, maDown, mbLeft, {}, 20 + 12, row);
  SendMouseMessage(skin, maMove, mbLeft, {ssLeft}, 20 + 100, row);
  SendMouseMessage(skin, maUp, mbLeft, {ssLeft}, 20 + 100, row);
  while (calls.load() < 50) std::this_thread::yield();
  stop.store(true);
  playback.join();
  // Bar place 100 of 259: 20 * 2^(10.10656299 * 100 / 259) Hz.
  EXPECT_NEAR(effect->GetParameter(0), 20.0 * std::exp2(10.10656299 * 100 / 259), 0.05);
  EXPECT_NEAR(effect->LowBin.load(), effect->GetParameter(0) * 2048.0 / 44100.0, 1e-3);
}

}  // namespace
