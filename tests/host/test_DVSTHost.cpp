// The host component, its host-wide values and its time information.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "host/DVSTHost.h"
#include "platform/Registry.h"
#include "platform/SysUtils.h"
#include "tests/host/FixtureRecord.h"

namespace vornel::test {
namespace {

// The record's 88 bytes as a freshly made time information holds them,
// little-endian: sampleRate 44100.0 is 0x40E5888000000000, the signature
// 4/4, frame rate 1 and the flags 0xFF00.
TEST(TimeInformation, InitialRecordBytes) {
  TVstTimeInformation info;
  std::vector<std::uint8_t> expected(88, 0);
  const std::uint8_t sampleRate[8] = {0x00, 0x00, 0x00, 0x00, 0x80, 0x88, 0xE5, 0x40};
  std::memcpy(&expected[8], sampleRate, 8);
  expected[64] = 4;  // timeSigNumerator
  expected[68] = 4;  // timeSigDenominator
  expected[76] = 1;  // smpteFrameRate
  // The flags are a 32-bit field at offset 84 with the lowest byte first, so the 0xFF of
  // 0x0000FF00 falls on byte 85, while bytes 84, 86 and 87 stay zero.
  expected[85] = 0xFF;  // flags 0x0000FF00
  std::vector<std::uint8_t> actual(88);
  std::memcpy(actual.data(), info.Record(), 88);
  EXPECT_EQ(actual, expected);
  EXPECT_EQ(info.GetFlags(), (TVstTimeInfoFlags{vtiNanosValid, vtiPpqPosValid, vtiTempoValid, vtiBarsValid,
                                                vtiCyclePosValid, vtiTimeSigValid, vtiSmpteValid, vtiClockValid}));
}

TEST(TimeInformation, FlagsMapMemberByMemberWithTheGapOfTwoBits) {
  // Members 0 to 3 sit on bits 0 to 3, members 4 to 13 on bits 6 to 15. From member 4 on, the bit
  // is the member's number plus two: member 4 gives 1 << 6 = 0x40. Nothing maps to 0x10 or 0x20.
  const std::uint32_t bits[] = {0x1,   0x2,    0x4,    0x8,    0x40,   0x80,   0x100,
                                0x200, 0x400,  0x800,  0x1000, 0x2000, 0x4000, 0x8000};
  TVstTimeInformation info;
  for (int m = 0; m < 14; ++m) {
    const auto member = static_cast<TVstTimeInfoFlag>(m);
    info.SetFlags({member});
    EXPECT_EQ(static_cast<std::uint32_t>(info.Record()->flags), bits[m]) << EnumName(member);
    EXPECT_EQ(TimeInfoFlagsFromRecord(static_cast<std::int32_t>(bits[m])), TVstTimeInfoFlags{member});
  }
  struct Case {
    TVstTimeInfoFlags set;
    std::uint32_t record;
  };
  // With all 14 members set, the low four give 0xF and the upper ten 0x3FF << 6 = 0xFFC0, together
  // 0xFFCF. The first case takes both ends of the upper group, 0x40 + 0x8000.
  const Case cases[] = {
      {{vtiAutomationWriting, vtiClockValid}, 0x8040},
      {{}, 0},
      {TVstTimeInfoFlags::FromImage(0x3FFF), 0xFFCF},
  };
  for (const Case& c : cases) {
    info.SetFlags(c.set);
    EXPECT_EQ(static_cast<std::uint32_t>(info.Record()->flags), c.record);
    EXPECT_EQ(info.GetFlags(), c.set);
  }
  // Bits without a member read as nothing, and writing replaces all 32 bits.
  info.Record()->flags = 0x0030;
  EXPECT_TRUE(info.GetFlags().Empty());
  // Bits 16 to 31 have no member either. They are left set for the next write, whose result of
  // exactly 0x2 shows that old bits are not merged in.
  info.Record()->flags = static_cast<std::int32_t>(0xFFFF0000u);
  EXPECT_TRUE(info.GetFlags().Empty());
  info.SetFlags({vtiTransportPlaying});
  EXPECT_EQ(info.Record()->flags, 0x2);
}

struct TChangeCounter {
  int Count = 0;
  void Changed(TObject*) { ++Count; }
};

TEST(TimeInformation, SettersStoreAndNotifyOnlyOnChange) {
  TVstTimeInformation info;
  TChangeCounter counter;
  info.OnChanged = TNotifyEvent::Bind<&TChangeCounter::Changed>(&counter);
  // Seeded with another rate, so that 48000 below can only have come from the setter: double index
  // 1 writes the record and the host-wide rate.
  HostSampleRate.store(44100.0f);
  info.SetDouble(1, 48000.0);
  EXPECT_EQ(HostSampleRate.load(), 48000.0f);
  EXPECT_EQ(counter.Count, 1);
  info.SetDouble(1, 48000.0);
  EXPECT_EQ(counter.Count, 1);
  // The tempo is host-wide and may hold what an earlier test left, so it is compared with its own
  // former value, not with a constant.
  const float tempoBefore = HostTempo.load();
  info.SetDouble(4, 133.0);  // the record's tempo only
  EXPECT_EQ(info.Tempo(), 133.0);
  EXPECT_EQ(HostTempo.load(), tempoBefore);
  EXPECT_EQ(HostSampleRate.load(), 48000.0f);
  EXPECT_EQ(counter.Count, 2);
  // The numerator starts at 4, so the first call is a change and the second is not: the count goes
  // from 2 to 3 only.
  info.SetInteger(0, 3);
  info.SetInteger(0, 3);
  EXPECT_EQ(info.TimeSigNumerator(), 3);
  EXPECT_EQ(counter.Count, 3);
  // Indexes outside the properties do nothing and read 0.
  info.SetDouble(8, 1.0);
  info.SetInteger(5, 1);
  info.SetDouble(-1, 1.0);
  EXPECT_EQ(counter.Count, 3);
  EXPECT_EQ(info.GetDouble(8), 0.0);
  EXPECT_EQ(info.GetInteger(-1), 0);
  // The flags do change here, from the initial eight to a single one, so the steady count is not
  // due to an equal value.
  info.SetFlags({vtiTempoValid});
  EXPECT_EQ(counter.Count, 3);  // flags never notify
}

TEST(TimeInformation, AssignCopiesTheWholeRecordAndNotifiesTheCopy) {
  TVstTimeInformation source, copy;
  source.SetDouble(0, 1234.0);
  source.SetInteger(4, 99);
  // 0x31 is one member's bit, 0x1, plus 0x10 and 0x20. A copy made through GetFlags and SetFlags
  // would arrive as 0x1 and fail the comparison.
  source.Record()->flags = 0x0031;  // bits without members travel too
  TChangeCounter counter;
  copy.OnChanged = TNotifyEvent::Bind<&TChangeCounter::Changed>(&counter);
  // The host-wide rate differs from the source's, which is then written straight into the record
  // because SetDouble would change the host-wide one too. That it stays at 22050 shows that Assign
  // does not go through that setter.
  HostSampleRate.store(22050.0f);
  source.Record()->sampleRate = 96000.0;
  copy.Assign(source);
  EXPECT_EQ(std::memcmp(copy.Record(), source.Record(), sizeof(TVstTimeInfo)), 0);
  EXPECT_EQ(counter.Count, 1);
  EXPECT_EQ(HostSampleRate.load(), 22050.0f);
}

// Owns the hosts its tests make through NewHost and deletes them after the test body, in the order
// they were made. A test that deletes such a host itself must take it out of Hosts first, or it
// would be deleted twice.
class HostTest : public ::testing::Test {
 protected:
  void TearDown() override {
    for (TVstHost* h : Hosts) delete h;
  }
  TVstHost* NewHost() {
    Hosts.push_back(new TVstHost(nullptr));
    return Hosts.back();
  }
  std::vector<TVstHost*> Hosts;
};

TEST_F(HostTest, ConstructionSetsTheHostWideValues) {
  // Values the constructor does not use, so that the checks below see what it wrote and not what
  // an earlier test left.
  HostSampleRate.store(1.0f);
  HostBlockSize.store(1);
  HostCanDos.store({});
  TVstHost* host = NewHost();
  EXPECT_EQ(CurrentVstHost.load(), host);
  EXPECT_EQ(HostSampleRate.load(), 44100.0f);
  EXPECT_EQ(host->BlockSize(), 2048);
  // 0xFFF is members 0 to 11 and 0x20000 is member 17, hcdStartStopProcess; members 12 to 16, from
  // hcdSupportShell on, are off by default.
  EXPECT_EQ(host->CanDos().Image(), 0x20FFFu);
  EXPECT_FALSE(host->CanDos().Contains(hcdSupportShell));
  EXPECT_TRUE(host->CanDos().Contains(hcdStartStopProcess));
  EXPECT_EQ(host->Language, kVstLangEnglish);
  EXPECT_EQ(host->ParameterQuantization, 0);
  EXPECT_EQ(host->VstPlugIns().Count(), 0);
  EXPECT_EQ(host->VstTimeInfo().Tempo(), 0.0);  // the record's tempo waits for Tempo
  // The host's setter writes both the record and the host-wide tempo, unlike the record's own
  // setter. 121.5 is exact as a float, so both comparisons can be exact.
  host->SetTempo(121.5f);
  EXPECT_EQ(host->VstTimeInfo().Tempo(), 121.5);
  EXPECT_EQ(HostTempo.load(), 121.5f);
}

TEST_F(HostTest, ASecondHostBecomesCurrentAndSharesTheValues) {
  TVstHost* first = NewHost();
  first->SetVstVersion(2400);
  first->SetBlockSize(512);
  first->SetCanDos({hcdOffline});
  TVstHost* second = NewHost();
  EXPECT_EQ(CurrentVstHost.load(), second);
  // Read through the first host: constructing the second has put the shared block size back from
  // 512 to 2048, and the can-dos back to their defaults.
  EXPECT_EQ(first->BlockSize(), 2048);
  EXPECT_EQ(first->CanDos(), kDefaultHostCanDos);
  EXPECT_EQ(first->VstVersion(), 2400);  // untouched by construction, shared
  second->SetVstVersion(2300);
  EXPECT_EQ(first->VstVersion(), 2300);
}

TEST_F(HostTest, DestroyingTheCurrentHostClearsItAndNoOtherHost) {
  TVstHost* first = NewHost();
  TVstHost* second = NewHost();
  // Emptied before the deletes, so that TearDown does not free these hosts again.
  Hosts.clear();
  delete first;  // not current: the current host stays
  EXPECT_EQ(CurrentVstHost.load(), second);
  delete second;
  EXPECT_EQ(CurrentVstHost.load(), nullptr);
  // The callback then answers as with no host.
  EXPECT_EQ(AudioMasterCallback(nullptr, audioMasterVersion, 0, 0, nullptr, 0.0f), 0);
}

TEST_F(HostTest, BlockSizeReachesEveryItemWithAnEffectEveryTime) {
  TVstHost* host = NewHost();
  TFixtureRecord a, b;
  TVstPlugIn* withA = host->VstPlugIns().Add();
  // Placed between the two others, so that reaching the last item also shows that an item without
  // an effect is passed over and does not end the round.
  host->VstPlugIns().Add();  // no effect
  TVstPlugIn* withB = host->VstPlugIns().Add();
  withA->Effect = a.Record();
  withB->Effect = b.Record();  // attached, not active: still reached
  withA->SetActive(true);
  // Activating sends requests of its own; without this they would stand before the two block
  // sizes. The second record was never activated and needs no clearing.
  a.Requests.clear();
  for (int round = 0; round < 2; ++round) host->SetBlockSize(256);  // the same size is sent again
  for (TFixtureRecord* plug : {&a, &b}) {
    ASSERT_EQ(plug->Opcodes(), (std::vector<std::int32_t>{effSetBlockSize, effSetBlockSize}));
    EXPECT_EQ(plug->Requests[1].value, 256);
  }
  EXPECT_EQ(HostBlockSize.load(), 256);
}

TEST_F(HostTest, GetPlugInOutsideTheCollectionRaises) {
  TVstHost* host = NewHost();
  host->VstPlugIns().Add();
  EXPECT_NO_THROW(host->GetPlugIn(0));
  EXPECT_THROW(host->GetPlugIn(1), EListError);
  EXPECT_THROW(host->GetPlugIn(-1), EListError);
}

// Looks at the host from inside its OnDestroy event, while its component count can still be read.
// ComponentsLeft starts at -1, so a 0 can only come from the handler, and Fired is set only when
// the sender is the host itself.
struct TDestroyWatch {
  TVstHost* Host = nullptr;
  bool Fired = false;
  int ComponentsLeft = -1;
  void Destroyed(TObject* sender) {
    Fired = sender == Host;
    ComponentsLeft = Host->ComponentCount();
  }
};

TEST_F(HostTest, OnDestroyRunsLastAfterPlugInsAndOwnedComponents) {
  // Made without NewHost because the test deletes it. The record and the watch are locals that
  // outlive that delete, during which the handler writes to the watch.
  auto* host = new TVstHost(nullptr);
  new TComponent(host);  // something the host owns
  TFixtureRecord plug;
  host->VstPlugIns().Add()->Effect = plug.Record();
  TDestroyWatch watch{host};
  host->OnDestroy = TNotifyEvent::Bind<&TDestroyWatch::Destroyed>(&watch);
  delete host;
  EXPECT_TRUE(watch.Fired);
  EXPECT_EQ(watch.ComponentsLeft, 0);
  EXPECT_TRUE(plug.Requests.empty());  // an attached record is its owner's
}

#if !defined(_WIN32)
// The plug-in folder from a registry store of the test's own.
class PlugInDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes that run at the same time out of each other's store.
    Folder = ::testing::TempDir() + "vornel_host_registry_" + std::to_string(::getpid());
    SetRegistryFolder(Folder);
  }
  void TearDown() override {
    // The file goes first, since rmdir removes only an empty folder.
    std::remove((Folder + "/HKEY_LOCAL_MACHINE.txt").c_str());
    ::rmdir(Folder.c_str());
    SetRegistryFolder("");
  }
  std::string Folder;
};

TEST_F(PlugInDirTest, RegistryValueElseTheExecutablesFolder) {
  const std::string exeDir = ExtractFileDir(ExecutableFileName());
  ASSERT_FALSE(exeDir.empty());
  ASSERT_NE(exeDir.back(), '/');
  {
    // The folder is looked up during construction, so each state of the registry gets a new host
    // in a scope of its own.
    TVstHost host(nullptr);  // no key at all
    EXPECT_EQ(host.PlugInDir, exeDir);
  }
  TRegistry reg;
  reg.SetRootKey(rkLocalMachine);
  ASSERT_TRUE(reg.OpenKey("SOFTWARE\\Vst", true));
  reg.WriteInteger("Other", 1);
  {
    TVstHost host(nullptr);  // a key without the value
    EXPECT_EQ(host.PlugInDir, exeDir);
  }
  // The value now exists but holds an integer; the constructor must fall back to the folder and
  // not let a failed read escape.
  reg.WriteInteger("VstPluginsPath", 3);
  {
    TVstHost host(nullptr);  // a value of the wrong type
    EXPECT_EQ(host.PlugInDir, exeDir);
  }
  // Replaces the integer under the same name. The trailing slash, which the fallback folder lacks,
  // shows that the stored text is not normalised.
  reg.WriteString("VstPluginsPath", "/opt/vst plugins/");
  {
    TVstHost host(nullptr);
    EXPECT_EQ(host.PlugInDir, "/opt/vst plugins/");  // as stored
  }
}
#endif

TEST_F(HostTest, SettingsApplyTheStoredPropertiesInOrder) {
  TVstHost* host = NewHost();
  ReadComponentText(*host, R"(
object VstHost: TVstHost
  VstPlugIns = <
    item
      DisplayName = 'TVstPlugIn'
    end>
  ParameterQuantization = 0
  CanDos = [hcdSendVstEvents, hcdSizeWindow, hcdEditFile, hcdStartStopProcess]
  ManageIdleAutomaticly = False
  Tempo = 120.0
  VstVersion = 2400
  VendorString = 'WinAmp DSP Bridge'
  ProductString = 'WinAmp DSP Bridge'
  PlugInDir = 'C:\Programme\Audio\Plugins\VST'
  VstTimeInfo.SampleRate = 48000.0
  VstTimeInfo.Tempo = 120.0
  VstTimeInfo.Flags = [vtiNanosValid, vtiTempoValid]
end
)");
  ASSERT_EQ(host->VstPlugIns().Count(), 1);
  EXPECT_EQ(host->GetPlugIn(0)->GetDisplayName(), "TVstPlugIn");
  // The stored set replaces the constructor's defaults and is not added to them: hcdOffline, for
  // one, is gone.
  EXPECT_EQ(host->CanDos(), (THostCanDos{hcdSendVstEvents, hcdSizeWindow, hcdEditFile, hcdStartStopProcess}));
  EXPECT_EQ(host->VstVersion(), 2400);
  EXPECT_EQ(host->Tempo(), 120.0f);
  EXPECT_EQ(host->VendorString, "WinAmp DSP Bridge");
  EXPECT_EQ(host->PlugInDir, "C:\\Programme\\Audio\\Plugins\\VST");
  EXPECT_EQ(HostSampleRate.load(), 48000.0f);
  EXPECT_EQ(host->VstTimeInfo().Tempo(), 120.0);
  // vtiNanosValid is 0x100 and vtiTempoValid 0x400, together 0x500; the other six initial flags
  // are cleared.
  EXPECT_EQ(host->VstTimeInfo().Record()->flags, 0x500);
}

TEST(HostCanDoText, EveryMemberHasItsWord) {
  const char* words[] = {"sendVstEvents",     "sendVstMidiEvent",   "sendVstTimeInfo",  "receiveVstEvents",
                         "receiveVstMidiEvent", "receiveVstTimeInfo", "reportConnectionChanges",
                         "acceptIOChanges",   "sizeWindow",         "asyncProcessing",  "offline",
                         "supplyIdle",        "supportShell",       "openFileSelector", "closeFileSelector",
                         "editFile",          "shellCategory",      "startStopProcess"};
  // The table is in member order, so inserting or moving a member shifts every word after it.
  for (int m = 0; m < 18; ++m) EXPECT_EQ(HostCanDoText(static_cast<THostCanDo>(m)), words[m]);
  EXPECT_EQ(HostCanDoText(static_cast<THostCanDo>(18)), "");
}

}  // namespace
}  // namespace vornel::test
