/*
 * Checks the effect interface's data layer without a module: four-character codes, sets stored as
 * bit images, name tables for the enumerations, and the records exchanged with a host. Sets are
 * built from members and compared with fixed images, then read back from them. The name tables are
 * walked in both directions, so a name and its value must lead to each other, and the opcode
 * tables are also pinned to fixed numbers. The last tests check record sizes and send
 * pointer-sized values through a dispatcher function that echoes its arguments.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "framework/DVSTEffect.h"

using namespace vornel;

TEST(PackFourChars, FirstCharacterInMostSignificantByte) {
  struct Case {
    // Exactly four characters with no terminator, which is why the comparison below builds its
    // string with an explicit length.
    char c[4];
    std::uint32_t code;
  };
  const Case cases[] = {
      {{'V', 's', 't', 'P'}, 0x56737450u},  // effect record magic
      {{'N', 'v', 'E', 'f'}, 0x4E764566u},  // effIdentify answer
      {{'N', 'o', 'E', 'f'}, 0x4E6F4566u},  // default unique identifier
      {{'\xFF', '\x80', '\0', 'a'}, 0xFF800061u},  // high bytes are not sign-extended
  };
  for (const Case& c : cases) {
    const std::int32_t packed = PackFourChars(c.c[0], c.c[1], c.c[2], c.c[3]);
    // Compared as unsigned, because a code such as 0xFF800061 is negative as a 32-bit signed
    // integer.
    EXPECT_EQ(static_cast<std::uint32_t>(packed), c.code);
    // The length of 4 also carries the case with an embedded zero character, where a plain C
    // string would stop after two.
    EXPECT_EQ(UnpackFourChars(packed), std::string(c.c, 4));
  }
  EXPECT_EQ(kEffectMagic, 0x56737450);
  EXPECT_EQ(UnpackFourChars(0x56737450), "VstP");
}

TEST(EffFlags, ImageGivesMemberNBitN) {
  struct Case {
    TEffFlags flags;
    std::uint32_t image;
  };
  // A member's ordinal is its bit number: HasEditor is bit 0, CanReplacing bit 4 and
  // CanDoubleReplacing bit 10, so together they give 0x001 + 0x010 + 0x400 = 0x411.
  const Case cases[] = {
      {{}, 0x0000},
      {{effFlagsHasEditor, effFlagsCanReplacing, effFlagsCanDoubleReplacing}, 0x0411},
      {{effFlagsCanDoubleReplacing}, 0x0400},
      {{effFlagsIsSynth}, 0x0040},
      {{effFlagsProgramChunks}, 0x0020},
      {{effFlagsNoSoundInStop, effFlagsExtIsAsync, effFlagsExtHasBuffer}, 0x0380},
      {{effFlagsHasEditor, effFlagsHasClip, effFlagsHasVu, effFlagsCanMono, effFlagsCanReplacing,
        effFlagsProgramChunks, effFlagsIsSynth, effFlagsNoSoundInStop, effFlagsExtIsAsync,
        effFlagsExtHasBuffer, effFlagsCanDoubleReplacing},
       0x07FF},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.flags.Image(), c.image);
    EXPECT_EQ(TEffFlags::FromImage(c.image), c.flags);
    TVstEffect effect;
    // The image is widened into the record's flags field; a sign extension or a stray bit would
    // show in the mask test below.
    effect.flags = c.flags.Image();
    EXPECT_EQ(effect.flags & ~0x7FF, 0) << "no bit above bit 10";
  }
}

TEST(EffFlags, ReadingAFullFlagWordKeepsOnlyMembers) {
  // A host reads the low 16 bits back; bits 11..15 name nothing.
  const TEffFlags flags = TEffFlags::FromImage(0xFFFFFFFFu & 0xFFFF);
  // Bits 11 to 15 are dropped on reading: 0xFFFF comes back as 0x07FF, which is 11 members.
  // Without that, Size() and comparisons would count bits that have no name.
  EXPECT_EQ(flags.Image(), 0x07FF);
  EXPECT_EQ(flags.Size(), 11);
  const TEffFlags effect = TEffFlags::FromImage(0x0411);
  EXPECT_TRUE(effect.Contains(effFlagsHasEditor));
  EXPECT_TRUE(effect.Contains(effFlagsCanReplacing));
  EXPECT_TRUE(effect.Contains(effFlagsCanDoubleReplacing));
  EXPECT_FALSE(effect.Contains(effFlagsProgramChunks));
  EXPECT_EQ(effect.Size(), 3);
}

TEST(Sets, OperationsAndImages) {
  TVstCanDos canDos{TVstCanDo::plugAsChannelInsert, TVstCanDo::plugAsSend, TVstCanDo::_2in2out,
                    TVstCanDo::bypass};
  // The 27 members do not fit in 16 bits, so the set needs a four-byte image.
  static_assert(sizeof(TVstCanDos::TImage) == 4);
  // The members have ordinals 7, 8, 16 and 26, in the order they are listed above.
  EXPECT_EQ(canDos.Image(), (1u << 7) | (1u << 8) | (1u << 16) | (1u << 26));
  EXPECT_TRUE(canDos.Contains(TVstCanDo::bypass));
  EXPECT_FALSE(canDos.Contains(TVstCanDo::offline));

  canDos.Exclude(TVstCanDo::plugAsSend);
  canDos.Exclude(TVstCanDo::plugAsSend);  // excluding an absent member changes nothing
  canDos.Include(TVstCanDo::bypass);      // including a present one neither
  EXPECT_EQ(canDos.Image(), (1u << 7) | (1u << 16) | (1u << 26));

  // The two sets share only bypass, so union, intersection and difference each give a different
  // result.
  const TVstCanDos a{TVstCanDo::offline, TVstCanDo::bypass};
  const TVstCanDos b{TVstCanDo::bypass, TVstCanDo::metapass};
  EXPECT_EQ((a | b), (TVstCanDos{TVstCanDo::offline, TVstCanDo::bypass, TVstCanDo::metapass}));
  EXPECT_EQ((a & b), TVstCanDos{TVstCanDo::bypass});
  EXPECT_EQ((a - b), TVstCanDos{TVstCanDo::offline});
  // A single member works as the right operand too. offline is bit 6, bypass bit 26 and _8in8out
  // bit 22.
  EXPECT_EQ((a | TVstCanDo::_8in8out).Image(), (1u << 6) | (1u << 26) | (1u << 22));
  EXPECT_TRUE(TVstCanDos{}.Empty());

  // A value that is no member is neither stored nor found, and shifts nothing out of range.
  TEffFlags flags;
  flags.Include(static_cast<TEffFlag>(11));
  flags.Include(static_cast<TEffFlag>(200));
  EXPECT_TRUE(flags.Empty());
  EXPECT_FALSE(TEffFlags::FromImage(0xFFFF).Contains(static_cast<TEffFlag>(12)));

  TChannelPropertyFlags pin{cpfIsActive, cpfIsStereo};
  // The set's image has to equal the interface's own pin constants, since it goes into the record
  // as it is. The third flag then makes 1 + 2 + 4 = 7.
  EXPECT_EQ(pin.Image(), kVstPinIsActive | kVstPinIsStereo);
  pin.Include(cpfUseSpeaker);
  EXPECT_EQ(pin.Image(), 7);
  const TParameterPropertiesFlags pp{ppfUsesFloatStep, ppfCanRamp};
  // UsesFloatStep is bit 2 and CanRamp bit 6, hence 4 and 64.
  EXPECT_EQ(pp.Image(), 4 | 64);
}

// Every name table: names distinct, each name finds its member again, each
// member is found by its name.
template <class E>
void CheckNameTable() {
  std::set<std::string_view> names;
  for (const auto& entry : TEnumNames<E>::Entries) {
    EXPECT_FALSE(entry.Name.empty());
    // insert reports false in second when the name is already there, which catches a duplicate
    // that a lookup alone could hide.
    EXPECT_TRUE(names.insert(entry.Name).second) << entry.Name << " listed twice";
    E found{};
    // A failed ASSERT leaves just this helper, so the tables checked after it in the calling test
    // still run.
    ASSERT_TRUE(EnumFromName(entry.Name, found)) << entry.Name;
    EXPECT_EQ(found, entry.Value) << entry.Name;
    EXPECT_EQ(EnumName(entry.Value), entry.Name);
  }
}

TEST(EnumNames, EveryTableRoundTrips) {
  CheckNameTable<TEffFlag>();
  CheckNameTable<TVstHostLanguage>();
  CheckNameTable<TVstPluginCategory>();
  CheckNameTable<TVstCanDo>();
  CheckNameTable<TChannelPropertyFlag>();
  CheckNameTable<TParameterPropertiesFlag>();
  CheckNameTable<TVstSpeakerArrangementType>();
  CheckNameTable<TDispatcherOpcode>();
  CheckNameTable<TAudioMasterOpcode>();
  // The round trip would also pass for a table with a missing entry; the fixed counts catch that.
  EXPECT_EQ(EnumCount<TEffFlag>(), 11u);
  EXPECT_EQ(EnumCount<TVstCanDo>(), 27u);
  EXPECT_EQ(EnumCount<TVstPluginCategory>(), 12u);
  EXPECT_EQ(EnumCount<TVstHostLanguage>(), 7u);
}

// Sets use the ordinal as a bit number and dispatcher opcodes are sent as numbers, so an entry
// inserted or swapped in the middle would shift the meaning of those after it.
TEST(EnumNames, OrdinalsAreDeclarationPositions) {
  // Tables in declaration order: the n-th entry has ordinal n.
  auto inOrder = [](const auto& entries) {
    int n = 0;
    // The position counter goes up with each entry compared, so a gap, a swap or a repeat makes
    // the first wrong entry fail.
    for (const auto& e : entries)
      if (static_cast<int>(e.Value) != n++) return false;
    return true;
  };
  EXPECT_TRUE(inOrder(TEnumNames<TEffFlag>::Entries));
  EXPECT_TRUE(inOrder(TEnumNames<TVstHostLanguage>::Entries));
  EXPECT_TRUE(inOrder(TEnumNames<TVstPluginCategory>::Entries));
  EXPECT_TRUE(inOrder(TEnumNames<TVstCanDo>::Entries));
  EXPECT_TRUE(inOrder(TEnumNames<TDispatcherOpcode>::Entries));
  // Numbered from 0 without gaps, 77 entries end at 76, which is effBeginLoadProgram.
  EXPECT_EQ(EnumCount<TDispatcherOpcode>(), 77u);
}

TEST(EnumNames, LookupByText) {
  struct Case {
    std::string_view name;
    int ordinal;
  };
  const Case categories[] = {{"cgUnknown", 0}, {"cgEffect", 1}, {"cgShell", 10}, {"cgGenerator", 11}};
  for (const Case& c : categories) {
    // Starts at a value that none of the cases expects, so a lookup that returns true without
    // storing its result is noticed.
    TVstPluginCategory v = cgSynth;
    ASSERT_TRUE(EnumFromName(c.name, v)) << c.name;
    EXPECT_EQ(static_cast<int>(v), c.ordinal);
  }
  TEffFlag flag{};
  ASSERT_TRUE(EnumFromName("effFlagsCanReplacing", flag));
  EXPECT_EQ(flag, effFlagsCanReplacing);
  TVstCanDo canDo{};
  ASSERT_TRUE(EnumFromName("_2in2out", canDo));
  EXPECT_EQ(canDo, TVstCanDo::_2in2out);

  // Unknown or differently cased names fail and leave the value alone.
  TVstPluginCategory v = cgMastering;
  // Three near misses: wrong case, empty text and a trailing blank. The match is exact, with no
  // trimming.
  EXPECT_FALSE(EnumFromName("cgeffect", v));
  EXPECT_FALSE(EnumFromName("", v));
  EXPECT_FALSE(EnumFromName("cgEffect ", v));
  EXPECT_EQ(v, cgMastering);
  // The 12 categories have ordinals 0 to 11, so 12 is the first value without a name and gives an
  // empty text.
  EXPECT_EQ(EnumName(static_cast<TVstPluginCategory>(12)), "");
}

TEST(Opcodes, StandardNumbering) {
  struct Case {
    std::string_view name;
    int opcode;
  };
  const Case dispatcher[] = {
      {"effOpen", 0},          {"effClose", 1},
      {"effGetVu", 9},         {"effSetSampleRate", 10},
      {"effEditGetRect", 13},  {"effEditIdle", 19},
      {"effIdentify", 22},     {"effGetChunk", 23},
      {"effProcessEvents", 25}, {"effGetPlugCategory", 35},
      {"effSetBlockSizeAndSampleRate", 43}, {"effSetBypass", 44},
      {"effVendorSpecific", 50}, {"effCanDo", 51},
      {"effGetParameterProperties", 56}, {"effGetVstVersion", 58},
      {"effEditKeyDown", 59},  {"effShellGetNextPlugin", 70},
      {"effBeginLoadBank", 75}, {"effBeginLoadProgram", 76},
  };
  // Looks the opcode up by name and compares its number, so a renumbered table fails here even if
  // it still round-trips.
  for (const Case& c : dispatcher) {
    TDispatcherOpcode op{};
    ASSERT_TRUE(EnumFromName(c.name, op)) << c.name;
    EXPECT_EQ(static_cast<int>(op), c.opcode) << c.name;
  }
  const Case host[] = {
      {"audioMasterAutomate", 0},         {"audioMasterVersion", 1},
      {"audioMasterPinConnected", 4},     {"audioMasterWantMidi", 6},
      {"audioMasterGetTime", 7},          {"audioMasterProcessEvents", 8},
      {"audioMasterIOChanged", 13},       {"audioMasterGetSampleRate", 16},
      {"audioMasterWillReplaceOrAccumulate", 22}, {"audioMasterSetOutputSampleRate", 30},
      {"audioMasterGetProductString", 33}, {"audioMasterSetIcon", 36},
      {"audioMasterCanDo", 37},           {"audioMasterGetLanguage", 38},
      {"audioMasterOpenFileSelector", 45}, {"audioMasterGetChunkFile", 48},
      {"audioMasterGetInputSpeakerArrangement", 49},
  };
  for (const Case& c : host) {
    TAudioMasterOpcode op{};
    ASSERT_TRUE(EnumFromName(c.name, op)) << c.name;
    EXPECT_EQ(static_cast<int>(op), c.opcode) << c.name;
  }
  // 0..49 are named, except 5.
  std::set<int> named;
  for (const auto& e : TEnumNames<TAudioMasterOpcode>::Entries) named.insert(e.Value);
  // 49 distinct values with lowest 0, highest 49 and no 5 can only be the whole range 0 to 49
  // without 5.
  EXPECT_EQ(named.size(), 49u);
  EXPECT_EQ(named.count(5), 0u);
  EXPECT_EQ(*named.begin(), 0);
  EXPECT_EQ(*named.rbegin(), 49);
  EXPECT_EQ(EnumName(static_cast<TAudioMasterOpcode>(5)), "");
}

TEST(CanDo, TextsOfTheMembers) {
  struct Case {
    TVstCanDo member;
    std::string_view text;
  };
  // The text is the member's name, except that members starting with a digit need a leading
  // underscore in C++: _2in2out stands for "2in2out".
  const Case cases[] = {
      {TVstCanDo::sendVstEvents, "sendVstEvents"},
      {TVstCanDo::receiveVstTimeInfo, "receiveVstTimeInfo"},
      {TVstCanDo::offline, "offline"},
      {TVstCanDo::plugAsChannelInsert, "plugAsChannelInsert"},
      {TVstCanDo::metapass, "metapass"},
      {TVstCanDo::_1in1out, "1in1out"},
      {TVstCanDo::_2in2out, "2in2out"},
      {TVstCanDo::_8in8out, "8in8out"},
      {TVstCanDo::midiProgramNames, "midiProgramNames"},
      {TVstCanDo::LiveWithoutToolbar, "LiveWithoutToolbar"},
      {TVstCanDo::conformsToWindowRules, "conformsToWindowRules"},
      {TVstCanDo::bypass, "bypass"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CanDoText(c.member), c.text);
    TVstCanDo found{};
    ASSERT_TRUE(CanDoFromText(c.text, found)) << c.text;
    EXPECT_EQ(found, c.member);
  }
  // All 27 texts distinct and found again.
  std::set<std::string_view> texts;
  // Goes through the whole table, since the cases above cover just a part of it. Two members
  // sharing a text would make the reverse lookup ambiguous.
  for (const auto& e : TEnumNames<TVstCanDo>::Entries) {
    const std::string_view text = CanDoText(e.Value);
    EXPECT_TRUE(texts.insert(text).second) << text;
    TVstCanDo found{};
    EXPECT_TRUE(CanDoFromText(text, found));
    EXPECT_EQ(found, e.Value);
  }
  EXPECT_EQ(texts.size(), 27u);

  TVstCanDo untouched = TVstCanDo::offline;
  // Matching is exact here too, and the C++ name with its underscore is not accepted as a text. A
  // failed lookup must leave the caller's variable as it was.
  for (std::string_view bad : {"Bypass", "shellCategory", "_2in2out", "", "bypass "})
    EXPECT_FALSE(CanDoFromText(bad, untouched)) << bad;
  EXPECT_EQ(untouched, TVstCanDo::offline);
}

TEST(Records, EventsAndArrangements) {
  const TVstMidiEvent midi;
  // A default-constructed event already carries its type and size; the test sets neither.
  EXPECT_EQ(midi.type, kVstMidiType);
  // The size leaves out the first two fields, type and byteSize, of 4 bytes each: 32 - 8 = 24.
  EXPECT_EQ(midi.byteSize, static_cast<std::int32_t>(sizeof(TVstMidiEvent)) - 8);
  EXPECT_EQ(midi.byteSize, 24);

  // An 8-byte head plus 112 bytes per speaker: 8 + 2 * 112 = 232, and with no speakers just the
  // head.
  EXPECT_EQ(SpeakerArrangementSize(2), 232u);
  EXPECT_EQ(SpeakerArrangementSize(0), 8u);

  // A long list handed out as the interface's list reads the same slots.
  static TVstEventList<2048> list;
  TVstMidiEvent first, last;
  list.numEvents = 2048;
  list.events[0] = reinterpret_cast<PVstEvent>(&first);
  list.events[2047] = reinterpret_cast<PVstEvent>(&last);
  const PVstEvents events = list.AsEvents();
  EXPECT_EQ(events->numEvents, 2048);
  // Taken as a plain pointer, so slot 2047 can be read whatever array length the interface's
  // record declares.
  PVstEvent* slots = events->events;
  EXPECT_EQ(slots[0], reinterpret_cast<PVstEvent>(&first));
  EXPECT_EQ(slots[2047], reinterpret_cast<PVstEvent>(&last));
}

namespace {

// Called through the record the way a host calls it: a test double, on the
// test thread; it cannot raise.
TVstIntPtr VORNEL_CDECL EchoDispatcher(PVstEffect effect, std::int32_t opcode, std::int32_t index,
                                       TVstIntPtr value, void* ptr, float opt) noexcept {
  // Each opcode named here returns a different argument, and the others return value, so one
  // function can show that no argument is lost or swapped on the way.
  if (opcode == effGetVendorVersion) return index;
  if (opcode == effEditGetRect) return reinterpret_cast<TVstIntPtr>(ptr);
  if (opcode == effSetSampleRate) return static_cast<TVstIntPtr>(opt);
  if (opcode == effIdentify) return reinterpret_cast<TVstIntPtr>(effect->object);
  return value;
}

}  // namespace

TEST(Records, DispatcherCarriesPointerSizedValues) {
  static_assert(sizeof(TVstIntPtr) == sizeof(void*));
  int marker = 0;
  TVstEffect effect;
  effect.magic = kEffectMagic;
  effect.dispatcher = &EchoDispatcher;
  effect.object = &marker;
  // A real address needs the full pointer width. It is sent as value, as ptr and through the
  // record's object field, and must come back unchanged from all three.
  const TVstIntPtr address = reinterpret_cast<TVstIntPtr>(&marker);
  EXPECT_EQ(effect.dispatcher(&effect, effCanDo, 0, address, nullptr, 0.0f), address);
  EXPECT_EQ(effect.dispatcher(&effect, effEditGetRect, 0, 0, &marker, 0.0f), address);
  EXPECT_EQ(effect.dispatcher(&effect, effIdentify, 0, 0, nullptr, 0.0f), address);
  // A negative index keeps its sign when the 32-bit argument is widened to the pointer-sized
  // answer.
  EXPECT_EQ(effect.dispatcher(&effect, effGetVendorVersion, -7, 0, nullptr, 0.0f), -7);
  EXPECT_EQ(effect.dispatcher(&effect, effSetSampleRate, 0, 0, nullptr, 48000.0f), 48000);
}
