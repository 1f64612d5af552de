// Real third-party Linux VST 2 plug-ins from Debian driven by the host:
// 3BandEQ from dpf-plugins-vst (parameters) and Dragonfly Room Reverb from
// dragonfly-reverb-vst (program chunks), and MaFreeverb from dpf-plugins-vst,
// which has no editor of its own, in the host-made editor. Loaded without a
// display.
#include <gtest/gtest.h>

#if !defined(_WIN32)

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "host/DVSTHost.h"
#include "platform/ComCtrls.h"
#include "platform/StdCtrls.h"
#include "platform/SysUtils.h"
#include "tests/host/HostTestSupport.h"
#include "tests/platform/ControlsTestSupport.h"

namespace vornel::test {
namespace {

using TBytes = std::vector<std::uint8_t>;

// Appends v with its highest byte first, the byte order of every number in the expected preset; 52
// becomes 00 00 00 34.
void Put32(TBytes& b, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) b.push_back(static_cast<std::uint8_t>(v >> shift));
}
// Appends the characters alone, without a length or a closing zero, so a four-letter code takes
// exactly 4 bytes.
void PutCode(TBytes& b, const std::string& four) {
  for (char c : four) b.push_back(static_cast<std::uint8_t>(c));
}

// One plug-in and the answers expected from it. The uID also ends the test's name and goes into
// the preset's file name, so it must be unique among the rows and use only letters, digits or
// underscores.
struct TPeer {
  const char* package;
  const char* file;
  const char* uID;
  const char* vendor;
  const char* product;
  std::int32_t numParams;
  bool chunks;  // keeps its programs as chunks
};

const TPeer kPeers[] = {
    {"dpf-plugins-vst", "/usr/lib/vst/3BandEQ-vst.so", "D3EQ", "DISTRHO", "3BandEQ", 6, false},
    {"dragonfly-reverb-vst", "/usr/lib/lxvst/DragonflyRoomReverb-vst.so", "dfr2", "Michael Willis",
     "Dragonfly Room Reverb", 17, true},
};

class PeerTest : public ::testing::TestWithParam<TPeer> {
 protected:
  void SetUp() override {
    ::unsetenv("DISPLAY");  // the plug-ins must load with no display at all
    // Item comes from the host's own collection, so TearDown deletes Host alone and Item must not
    // be used after that.
    Host = new TVstHost(nullptr);
    Item = Host->VstPlugIns().Add();
  }
  void TearDown() override { delete Host; }

  TVstHost* Host = nullptr;
  TVstPlugIn* Item = nullptr;
};

TEST_P(PeerTest, LoadOpenProcessParametersPresetCloseUnload) {
  const TPeer& peer = GetParam();
  // Checked before loading, so a machine without the package fails with the package's name instead
  // of a load error.
  ASSERT_TRUE(FileExists(peer.file)) << peer.file << " is missing: install " << peer.package;
  Item->SetDLLFileName(peer.file);
  ASSERT_NO_THROW(Item->SetActive(true));
  ASSERT_TRUE(Item->Active());
  // The raw record lets the test ask the plug-in directly and compare the host's answers with it.
  // It is valid only until SetActive(false) below.
  const PVstEffect effect = Item->Effect;
  ASSERT_NE(effect, nullptr);
  EXPECT_EQ(Item->uID(), peer.uID);
  EXPECT_EQ(Item->GetVendorString(), peer.vendor);
  EXPECT_EQ(Item->GetProductString(), peer.product);
  EXPECT_EQ(Item->numInputs(), 2);
  EXPECT_EQ(Item->numOutputs(), 2);
  EXPECT_EQ(Item->numParams(), peer.numParams);
  EXPECT_EQ(Item->PluginVstVersion(), 2400);
  EXPECT_EQ(Item->PlugCategory(), kpcEffect);
  EXPECT_EQ(Item->EffectOptions().Contains(effFlagsProgramChunks), peer.chunks);
  EXPECT_TRUE(Item->EffectOptions().Contains(effFlagsCanReplacing));

  // Noise in, finite samples out, block after block.
  const int frames = 512;
  std::vector<float> inL(frames), inR(frames), outL(frames), outR(frames);
  float* ins[] = {inL.data(), inR.data()};
  float* outs[] = {outL.data(), outR.data()};
  unsigned seed = 777;
  double energy = 0;
  bool finite = true;
  // 40 blocks of 512 make 20480 frames. The energy is summed over all of them, so an output that
  // starts late still counts.
  for (int block = 0; block < 40; ++block) {
    for (int i = 0; i < frames; ++i) {
      seed = seed * 1664525u + 1013904223u;
      // The shift leaves 24 bits, which a float holds exactly: 0 gives -0.5, 8388608 gives 0, and
      // the largest value stays just under 0.5.
      inL[static_cast<std::size_t>(i)] = 0.5f * (static_cast<float>(seed >> 8) / 8388608.0f - 1.0f);
      inR[static_cast<std::size_t>(i)] = -inL[static_cast<std::size_t>(i)];
    }
    Item->ProcessReplacing(ins, outs, frames);
    for (int i = 0; i < frames; ++i) {
      const float l = outL[static_cast<std::size_t>(i)], r = outR[static_cast<std::size_t>(i)];
      // Once false it stays false, so a single NaN or infinity in any block fails the check after
      // the loop.
      finite = finite && std::isfinite(l) && std::isfinite(r);
      // Squares keep opposite channels from cancelling: 0.5 and -0.5 add 0.5 to the energy, not 0.
      energy += double(l) * l + double(r) * r;
    }
  }
  EXPECT_TRUE(finite);
  EXPECT_GT(energy, 0.0);

  // Parameters read and set through the host, compared with the record itself.
  for (std::int32_t i = 0; i < Item->numParams(); ++i) {
    const float value = Item->GetParameter(i);
    // Compared exactly, because both sides are the same plug-in's answer and the host must hand it
    // on unchanged.
    EXPECT_EQ(value, effect->getParameter(effect, i)) << i;
    EXPECT_GE(value, 0.0f);
    EXPECT_LE(value, 1.0f);
  }
  Item->SetParameter(0, 0.25f);
  EXPECT_NEAR(Item->GetParameter(0), 0.25f, 1e-3f);
  EXPECT_NEAR(effect->getParameter(effect, 0), 0.25f, 1e-3f);

  // The preset, against bytes built from the plug-in's own answers.
  const std::string path = ::testing::TempDir() + "vornel_peer_" + peer.uID + ".fxp";
  // The expected bytes are built after this save from the same effect, so nothing between the two
  // may change a parameter or the program.
  Item->SavePreset(path);
  TBytes expected;
  PutCode(expected, "CcnK");
  TBytes body;
  if (peer.chunks) {
    void* data = nullptr;
    // Index 1 asks for the current program's chunk, not the bank's. The plug-in returns the size
    // and puts the address of its own buffer in data; the test copies the bytes and frees nothing.
    const auto size = static_cast<std::int32_t>(effect->dispatcher(effect, effGetChunk, 1, 0, &data, 0.0f));
    ASSERT_GT(size, 0);
    ASSERT_NE(data, nullptr);
    // The length leaves out the leading code and itself. Six fields of 4 bytes and the 28-byte
    // name make 52, so a chunk of 100 bytes gives 152 in a file of 160.
    Put32(expected, static_cast<std::uint32_t>(52 + size));
    PutCode(body, "FPCh");
    Put32(body, 1);
    PutCode(body, peer.uID);
    Put32(body, static_cast<std::uint32_t>(effect->version));
    Put32(body, static_cast<std::uint32_t>(effect->numParams));
    body.insert(body.end(), 28, 0);  // the program name: these plug-ins answer the request with 1
    Put32(body, static_cast<std::uint32_t>(size));
    body.insert(body.end(), static_cast<std::uint8_t*>(data), static_cast<std::uint8_t*>(data) + size);
  } else {
    // Without a chunk there is no size field: five fields of 4 bytes and the name make 48, then 4
    // bytes for each parameter. Six parameters give 72 in a file of 80.
    Put32(expected, static_cast<std::uint32_t>(48 + 4 * effect->numParams));
    PutCode(body, "FxCk");
    Put32(body, 1);
    PutCode(body, peer.uID);
    Put32(body, static_cast<std::uint32_t>(effect->version));
    Put32(body, static_cast<std::uint32_t>(effect->numParams));
    body.insert(body.end(), 28, 0);
    for (std::int32_t i = 0; i < effect->numParams; ++i) {
      const float v = effect->getParameter(effect, i);
      std::uint32_t bits;
      // Takes the float's bit pattern instead of converting its value, so 0.25 is written as 3E 80
      // 00 00.
      std::memcpy(&bits, &v, 4);
      Put32(body, bits);
    }
  }
  expected.insert(expected.end(), body.begin(), body.end());
  std::FILE* f = std::fopen(path.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  TBytes actual;
  // c is an int so that a byte FF stays distinct from EOF; a char could end the reading early.
  for (int c; (c = std::fgetc(f)) != EOF;) actual.push_back(static_cast<std::uint8_t>(c));
  std::fclose(f);
  // Removed before the comparison, so a mismatch leaves no file behind.
  std::remove(path.c_str());
  EXPECT_EQ(actual, expected);

  Item->SetActive(false);
  EXPECT_EQ(Item->Effect, nullptr);
  EXPECT_NE(Item->LibraryHandle(), nullptr);  // closed, still loaded
  Item->Unload();
  EXPECT_EQ(Item->LibraryHandle(), nullptr);
}

// The uID replaces the running number in the test's name, so a failure shows which plug-in it
// belongs to.
INSTANTIATE_TEST_SUITE_P(Debian, PeerTest, ::testing::ValuesIn(kPeers),
                         [](const ::testing::TestParamInfo<TPeer>& info) { return std::string(info.param.uID); });

// A plug-in without an editor of its own gets the host-made one. DPF
// plug-ins answer 1 to the parameter-name request, which is no name under
// the text rule, so the names read empty.
TEST(PeerEditor, HostMadeEditorDrivesADebianPlugInWithoutItsOwn) {
  const char* file = "/usr/lib/vst/MaFreeverb-vst.so";
  ASSERT_TRUE(FileExists(file)) << file << " is missing: install dpf-plugins-vst";
  ::unsetenv("DISPLAY");
  // Declared before host and so destroyed after it: the panel outlives the plug-in's editor even
  // when an ASSERT leaves the test early.
  THostWindow window;
  auto host = std::make_unique<TVstHost>(nullptr);
  TVstPlugIn* item = host->VstPlugIns().Add();
  item->SetDLLFileName(file);
  item->SetGUIStyle(gsList);
  ASSERT_NO_THROW(item->SetActive(true));
  const PVstEffect effect = item->Effect;
  ASSERT_FALSE(item->EffectOptions().Contains(effFlagsHasEditor));
  // The arrays and loops below rely on exactly four parameters.
  ASSERT_EQ(item->numParams(), 4);
  EXPECT_EQ(item->GetParamName(0), "");

  float before[4];
  // Read before the editor exists, so a control that writes its rounded position back while being
  // built shows up as a changed parameter.
  for (int i = 0; i < 4; ++i) before[i] = effect->getParameter(effect, i);
  item->ShowEdit(window.Panel);
  EXPECT_TRUE(item->EditVisible());
  for (int i = 0; i < 4; ++i) {
    auto* bar = dynamic_cast<TScrollBar*>(window.Panel->FindComponent("ParamBar" + std::to_string(i)));
    auto* label = dynamic_cast<TLabel*>(window.Panel->FindComponent("LbL" + std::to_string(i)));
    ASSERT_TRUE(bar && label) << i;
    EXPECT_EQ(label->Caption(), ":");
    // The list style's bars count in thousandths: a parameter of 0.25 stands at 250.
    EXPECT_EQ(bar->Position(), static_cast<int>(std::lround(double(before[i]) * 1000))) << i;
    EXPECT_EQ(effect->getParameter(effect, i), before[i]) << "building changed parameter " << i;
  }
  UserScroll(*dynamic_cast<TScrollBar*>(window.Panel->FindComponent("ParamBar1")), scTrack, 250);
  EXPECT_NEAR(effect->getParameter(effect, 1), 0.25f, 1e-6f);
  EXPECT_EQ(effect->getParameter(effect, 0), before[0]);
  window.Form->Show();
  SaveWindowPicture(window.Form->Handle(), KeptPicturePath("host-generic-list-MaFreeverb"));
  item->CloseEdit();
  // Closing must empty the panel, because the other style builds its controls in the same one.
  EXPECT_EQ(window.Panel->ComponentCount(), 0);

  // The style can change only while no editor is open, hence after CloseEdit.
  item->SetGUIStyle(gsOld);
  item->ShowEdit(window.Panel);
  auto* bar = dynamic_cast<TTrackBar*>(window.Panel->FindComponent("ParamBar"));
  auto* box = dynamic_cast<TComboBox*>(window.Panel->FindComponent("ParamBox"));
  auto* label = dynamic_cast<TLabel*>(window.Panel->FindComponent("LbL"));
  ASSERT_TRUE(bar && box && label);
  EXPECT_EQ(box->Items().Count(), 4);
  EXPECT_EQ(box->ItemIndex(), 0);
  // This style has one bar for the parameter chosen in the box, and it counts in hundredths: 37
  // sets 0.37.
  UserMoveTrackBar(*bar, 37);
  EXPECT_NEAR(effect->getParameter(effect, 0), 0.37f, 1e-6f);
  EXPECT_EQ(label->Caption(), "Value: ");  // display and unit: answered with 1 as well
  UserSelectItem(*box, 1);
  // Choosing parameter 1 loads its present value into the bar: the 0.25 set through the list
  // editor above, now 25 of 100.
  EXPECT_EQ(bar->Position(), 25);
  SaveWindowPicture(window.Form->Handle(), KeptPicturePath("host-generic-one-parameter-MaFreeverb"));
  const testing::TPictureFile picture = testing::ReadPictureFile(KeptPicturePath("host-generic-one-parameter-MaFreeverb"));
  EXPECT_EQ(picture.Width, window.Form->Width());
  host.reset();  // closes the editor, unloads the library
  EXPECT_EQ(window.Panel->ComponentCount(), 0);
}

}  // namespace
}  // namespace vornel::test

#endif
