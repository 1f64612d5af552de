// Host-wide values, the time information, the plug-in collection and the host
// component.
#include "host/DVSTHost.h"

#include <exception>

#include "host/DVSTHost_Dialogs.h"

#include "platform/Registry.h"
#include "platform/SysUtils.h"

namespace vornel {

// ---------------------------------------------------------------- host-wide values

std::atomic<TVstHost*> CurrentVstHost{nullptr};
const THostCallback HostCallback = &AudioMasterCallback;
// Shared by the whole process rather than held per host: constructing a TVstHost puts it back to
// 44100, and SetDouble on field 1 of any TVstTimeInformation overwrites it.
std::atomic<float> HostSampleRate{44100.0f};
std::atomic<std::int32_t> HostBlockSize{2048};
std::atomic<float> HostTempo{120.0f};
std::atomic<std::int32_t> HostVstVersion{2300};
// Empty until a TVstHost constructor stores kDefaultHostCanDos as its last step.
std::atomic<THostCanDos> HostCanDos{THostCanDos{}};

std::string_view HostCanDoText(THostCanDo canDo) noexcept {
  // The texts must stand in the order of THostCanDo, since the enum value is the index. The
  // assertion below catches a missing or extra text, but not two that are swapped.
  static constexpr std::string_view kTexts[] = {
      "sendVstEvents",      "sendVstMidiEvent",    "sendVstTimeInfo",  "receiveVstEvents",
      "receiveVstMidiEvent", "receiveVstTimeInfo", "reportConnectionChanges", "acceptIOChanges",
      "sizeWindow",         "asyncProcessing",     "offline",          "supplyIdle",
      "supportShell",       "openFileSelector",    "closeFileSelector", "editFile",
      "shellCategory",      "startStopProcess",
  };
  static_assert(std::size(kTexts) == THostCanDos::Count);
  const auto n = static_cast<std::size_t>(canDo);
  // A value outside the enum gives an empty view instead of reading past the table.
  return n < std::size(kTexts) ? kTexts[n] : std::string_view{};
}

// ---------------------------------------------------------------- time information flags

namespace {
// The four transport flags keep their bit; the rest sit two bits higher.
constexpr int RecordBit(int member) noexcept { return member < 4 ? member : member + 2; }
}  // namespace

// Builds the record's flag word from the set, one bit per member through RecordBit. Member 3 stays
// at bit 3 (value 8), while member 4 moves to bit 6 (value 64), so bits 4 and 5 are left at zero.
std::int32_t TimeInfoFlagsToRecord(TVstTimeInfoFlags flags) noexcept {
  std::uint32_t word = 0;
  for (int m = 0; m < TVstTimeInfoFlags::Count; ++m)
    if (flags.Contains(static_cast<TVstTimeInfoFlag>(m))) word |= 1u << RecordBit(m);
  return static_cast<std::int32_t>(word);
}

// The inverse mapping, sharing RecordBit so that a set survives the round trip. Bits that belong
// to no member, such as 4 and 5, are dropped.
TVstTimeInfoFlags TimeInfoFlagsFromRecord(std::int32_t flags) noexcept {
  TVstTimeInfoFlags set;
  for (int m = 0; m < TVstTimeInfoFlags::Count; ++m)
    if (static_cast<std::uint32_t>(flags) & (1u << RecordBit(m))) set.Include(static_cast<TVstTimeInfoFlag>(m));
  return set;
}

// ---------------------------------------------------------------- TVstTimeInformation

namespace {
// The position in this table is the index taken by GetDouble and SetDouble. SetDouble singles out
// 1 as the sample rate, SetTempo passes 4, and the TimeDouble entries of the class info use 0 to
// 7, so reordering the table means changing all of them.
double TVstTimeInfo::*const kDoubleFields[] = {
    &TVstTimeInfo::samplePos, &TVstTimeInfo::sampleRate,    &TVstTimeInfo::nanoSeconds,
    &TVstTimeInfo::ppqPos,    &TVstTimeInfo::tempo,         &TVstTimeInfo::barStartPos,
    &TVstTimeInfo::cycleStartPos, &TVstTimeInfo::cycleEndPos,
};
// The same contract for GetInteger, SetInteger and the TimeInteger entries, with indices 0 to 4.
std::int32_t TVstTimeInfo::*const kIntegerFields[] = {
    &TVstTimeInfo::timeSigNumerator, &TVstTimeInfo::timeSigDenominator, &TVstTimeInfo::smpteOffset,
    &TVstTimeInfo::smpteFrameRate,   &TVstTimeInfo::samplesToNextClock,
};
constexpr int kDoubleCount = static_cast<int>(std::size(kDoubleFields));
constexpr int kIntegerCount = static_cast<int>(std::size(kIntegerFields));
}  // namespace

// Writes the record directly instead of through the setters, so creating an object neither raises
// OnChanged nor touches HostSampleRate.
TVstTimeInformation::TVstTimeInformation() {
  FRecord = TVstTimeInfo{};
  FRecord.sampleRate = 44100.0;
  FRecord.timeSigNumerator = 4;
  FRecord.timeSigDenominator = 4;
  FRecord.smpteFrameRate = 1;
  SetFlags({vtiNanosValid, vtiPpqPosValid, vtiTempoValid, vtiBarsValid, vtiCyclePosValid, vtiTimeSigValid,
            vtiSmpteValid, vtiClockValid});
}

double TVstTimeInformation::GetDouble(int index) const noexcept {
  return index >= 0 && index < kDoubleCount ? FRecord.*kDoubleFields[index] : 0.0;
}

void TVstTimeInformation::SetDouble(int index, double value) {
  if (index < 0 || index >= kDoubleCount) return;
  double& field = FRecord.*kDoubleFields[index];
  // Storing an equal value ends here without an event, so a handler that writes the same value
  // back does not set off another round.
  if (field == value) return;
  field = value;
  // The host-wide rate is updated before Changed, so a handler already sees the new one. The
  // record keeps the double; the shared copy is narrowed to float.
  if (index == 1) HostSampleRate.store(static_cast<float>(value));
  Changed();
}

std::int32_t TVstTimeInformation::GetInteger(int index) const noexcept {
  return index >= 0 && index < kIntegerCount ? FRecord.*kIntegerFields[index] : 0;
}

void TVstTimeInformation::SetInteger(int index, std::int32_t value) {
  if (index < 0 || index >= kIntegerCount) return;
  std::int32_t& field = FRecord.*kIntegerFields[index];
  if (field == value) return;
  // Stored before the event, so the handler reads the new value from the record.
  field = value;
  Changed();
}

TVstTimeInfoFlags TVstTimeInformation::GetFlags() const noexcept { return TimeInfoFlagsFromRecord(FRecord.flags); }
// Flags are kept in record form and converted on each access. Unlike the numeric setters, this one
// raises no event.
void TVstTimeInformation::SetFlags(TVstTimeInfoFlags flags) noexcept { FRecord.flags = TimeInfoFlagsToRecord(flags); }

void TVstTimeInformation::Changed() {
  if (OnChanged.Assigned()) OnChanged(this);
}

void TVstTimeInformation::AssignTo(TPersistent& dest) const {
  auto* target = dynamic_cast<TVstTimeInformation*>(&dest);
  if (!target) {
    TPersistent::AssignTo(dest);
    return;
  }
  // The whole record goes over in one step, so the target's handler runs once, after every field
  // is in place. The handler itself is not copied.
  target->FRecord = FRecord;
  target->Changed();
}

const TClassInfo& TVstTimeInformation::StaticClassInfo() {
  static const TClassInfo info("TVstTimeInformation", &TPersistent::StaticClassInfo());
  return info;
}
const TClassInfo& TVstTimeInformation::ClassInfo() const { return StaticClassInfo(); }

// ---------------------------------------------------------------- TVstPlugIns

TVstPlugIns::TVstPlugIns(TVstHost* host) : TOwnedCollection(host, TVstPlugIn::StaticClassInfo()), FHost(host) {}

// Frees the items while this object is still a TVstPlugIns and FHost can still be read.
TVstPlugIns::~TVstPlugIns() { Clear(); }

TVstPlugIn* TVstPlugIns::GetItem(int index) const { return static_cast<TVstPlugIn*>(TCollection::GetItem(index)); }

// The cast holds because the constructor names TVstPlugIn as the item class, which the base uses
// to create items.
TVstPlugIn* TVstPlugIns::Add() { return static_cast<TVstPlugIn*>(TCollection::Add()); }

const TClassInfo& TVstPlugIns::StaticClassInfo() {
  static const TClassInfo info("TVstPlugIns", &TOwnedCollection::StaticClassInfo());
  return info;
}
const TClassInfo& TVstPlugIns::ClassInfo() const { return StaticClassInfo(); }

// ---------------------------------------------------------------- TVstHost

namespace {

// The registry value, else the executable's folder. Never fails.
std::string ReadPlugInDir() {
  // A missing key or value raises nothing and simply leaves this block, so it ends at the same
  // fallback as an exception. A value that exists is returned as it stands, even when empty.
  try {
    TRegistry registry;
    registry.SetRootKey(rkLocalMachine);
    if (registry.OpenKeyReadOnly("SOFTWARE\\Vst") && registry.ValueExists("VstPluginsPath"))
      return registry.ReadString("VstPluginsPath");
  } catch (...) {
    // Any registry problem: the executable's folder, unreported.
  }
  try {
    return ExtractFileDir(ExecutableFileName());
  } catch (...) {
    // An empty folder is the last resort, so that the host's constructor does not fail over a
    // default path.
    return {};
  }
}

}  // namespace

TVstHost::TVstHost(TComponent* owner) : TComponent(owner) {
  // The newest host takes over as the current one, before any of its members are set up.
  CurrentVstHost.store(this);
  try {
    // The shared rate and block size start afresh with each host, while HostTempo and
    // HostVstVersion keep what they held.
    HostSampleRate.store(44100.0f);
    HostBlockSize.store(2048);
    Language = kVstLangEnglish;
    PlugInDir = ReadPlugInDir();
    FVstPlugIns = std::make_unique<TVstPlugIns>(this);
    FVstTimeInfo = std::make_unique<TVstTimeInformation>();
    // Bound to this object's address, which stays valid because the destructor frees the time
    // information before the host is gone.
    FVstTimeInfo->OnChanged = TNotifyEvent::Bind<&TVstHost::VstTimeInfoChanged>(this);
    // Settings are applied after construction: a handler they bind is not
    // assigned yet here.
    if (OnCreate.Assigned()) OnCreate(this);
    HostCanDos.store(kDefaultHostCanDos);
  } catch (...) {
    TVstHost* self = this;
    // The destructor does not run for an object whose constructor throws, so the pointer has to be
    // withdrawn here. The exchange clears it only if it still names this host: if host B was
    // created after A, a failing or dying A leaves B in place.
    CurrentVstHost.compare_exchange_strong(self, nullptr);
    throw;
  }
}

TVstHost::~TVstHost() {
  // Each item leaves the collection as it is freed.
  while (FVstPlugIns && FVstPlugIns->Count() > 0) delete FVstPlugIns->GetItem(0);
  // No plug-in of this host can call any more: the callback must not find a
  // host that is going away.
  TVstHost* self = this;
  CurrentVstHost.compare_exchange_strong(self, nullptr);
  // Both members are released before the owned components and OnDestroy, so the handler must not
  // use the plug-in collection or the time information.
  FVstPlugIns.reset();
  FVstTimeInfo.reset();
  // The owned components go before OnDestroy, as the component base would
  // free them, so the handler runs last. The callback's dialog and forms
  // among them are forgotten first.
  ForgetHostWindows(*this);
  while (ComponentCount() > 0) Free(Components(ComponentCount() - 1));
  if (OnDestroy.Assigned()) {
    try {
      OnDestroy(this);
    } catch (...) {
      // A destructor passes nothing on.
    }
  }
}

TVstPlugIn* TVstHost::GetPlugIn(int index) const { return FVstPlugIns->GetItem(index); }

void TVstHost::VstTimeInfoChanged(TObject*) {}

// Copies into the existing collection instead of replacing it, so FVstPlugIns keeps its address
// and its host.
void TVstHost::SetVstPlugIns(const TVstPlugIns& value) { FVstPlugIns->Assign(value); }

void TVstHost::SetBlockSize(std::int32_t value) {
  // The shared value is stored first, then passed to the items that have an Effect; the others are
  // skipped. It is loaded again for each item, so a change made during the loop reaches the items
  // that follow.
  HostBlockSize.store(value);
  for (int i = 0; i < FVstPlugIns->Count(); ++i) {
    TVstPlugIn* item = FVstPlugIns->GetItem(i);
    if (item->Effect) item->SetBlockSize(HostBlockSize.load());
  }
}

void TVstHost::SetTempo(float value) {
  HostTempo.store(value);
  // Index 4 is the tempo in kDoubleFields. OnChanged follows only if the record held another
  // value. Widening keeps the float's rounding: 120.1f arrives as about 120.0999985.
  FVstTimeInfo->SetDouble(4, static_cast<double>(value));
}

namespace {

// "VstTimeInfo.<name>": written in place into the host's time information.
template <int Index>
TPropertyWriter TimeDouble() {
  return [](TPersistent& object, const TSettingsValue& value, TSettingsReader& reader) {
    // Going through SetDouble gives settings the same effects as code: the event is raised and
    // index 1 also updates HostSampleRate. The reference cast throws std::bad_cast if the object
    // is not a TVstHost.
    dynamic_cast<TVstHost&>(object).VstTimeInfo().SetDouble(Index, TSettingsTraits<double>::Read(value, reader));
  };
}
template <int Index>
TPropertyWriter TimeInteger() {
  return [](TPersistent& object, const TSettingsValue& value, TSettingsReader& reader) {
    dynamic_cast<TVstHost&>(object).VstTimeInfo().SetInteger(Index,
                                                              TSettingsTraits<std::int32_t>::Read(value, reader));
  };
}

}  // namespace

// In publication order.
const TClassInfo& TVstHost::StaticClassInfo() {
  using H = TVstHost;
  // Built once, on the first call. Entries made with Field write the member directly; BlockSize
  // and Tempo use Property so that their setters also update the shared values, the loaded
  // plug-ins or the time information. The number in each TimeDouble or TimeInteger must match the
  // field's place in its pointer table.
  static const TClassInfo info =
      TClassInfo("TVstHost", &TComponent::StaticClassInfo())
          .Field("LatencyInput", &H::LatencyInput)
          .Field("LatencyOutput", &H::LatencyOutput)
          .Collection("VstPlugIns", &H::VstPlugIns)
          .Field("Language", &H::Language)
          .Field("NumAutomatableParameters", &H::NumAutomatableParameters)
          .Field("ParameterQuantization", &H::ParameterQuantization)
          .Property("BlockSize", &H::SetBlockSize)
          .Property("CanDos", &H::SetCanDos)
          .Field("ManageIdleAutomaticly", &H::ManageIdleAutomaticly)
          .Property("Tempo", &H::SetTempo)
          .Property("VstVersion", &H::SetVstVersion)
          .Field("VendorString", &H::VendorString)
          .Field("VendorVersion", &H::VendorVersion)
          .Field("ProductString", &H::ProductString)
          .Field("PlugInDir", &H::PlugInDir)
          .AddProperty("VstTimeInfo.SamplePos", TimeDouble<0>())
          .AddProperty("VstTimeInfo.SampleRate", TimeDouble<1>())
          .AddProperty("VstTimeInfo.NanoSeconds", TimeDouble<2>())
          .AddProperty("VstTimeInfo.PpqPos", TimeDouble<3>())
          .AddProperty("VstTimeInfo.Tempo", TimeDouble<4>())
          .AddProperty("VstTimeInfo.BarStartPos", TimeDouble<5>())
          .AddProperty("VstTimeInfo.CycleStartPos", TimeDouble<6>())
          .AddProperty("VstTimeInfo.CycleEndPos", TimeDouble<7>())
          .AddProperty("VstTimeInfo.TimeSigNumerator", TimeInteger<0>())
          .AddProperty("VstTimeInfo.TimeSigDenominator", TimeInteger<1>())
          .AddProperty("VstTimeInfo.SmpteOffset", TimeInteger<2>())
          .AddProperty("VstTimeInfo.SmpteFrameRate", TimeInteger<3>())
          .AddProperty("VstTimeInfo.SamplesToNextClock", TimeInteger<4>())
          .AddProperty("VstTimeInfo.Flags",
                       [](TPersistent& object, const TSettingsValue& value, TSettingsReader& reader) {
                         // Read as a set of named flags, then turned into record bits by SetFlags,
                         // so no change event follows.
                         dynamic_cast<TVstHost&>(object).VstTimeInfo().SetFlags(
                             TSettingsTraits<TVstTimeInfoFlags>::Read(value, reader));
                       })
          .Field("OnCreate", &H::OnCreate)
          .Field("OnDestroy", &H::OnDestroy)
          .SetComponentFactory([](TComponent* owner) -> TComponent* { return new TVstHost(owner); });
  return info;
}
const TClassInfo& TVstHost::ClassInfo() const { return StaticClassInfo(); }

VORNEL_REGISTER_CLASS(TVstHost)

}  // namespace vornel
