// Shell sub-plug-ins: the items, their identifier text, copying, and the
// answers to the host's next-plug-in requests.
#include "framework/DVSTShellPlugins.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/SysUtils.h"

namespace {

using namespace vornel;

// Checks the sub-plug-in items that a shell module offers its host: defaults, loading from
// settings text, name and identifier conversion, copying, and the listing requests.
// ShellGetNextPlugin walks the items by the module's ShellPluginIndex, writing one name and
// returning one UniqueID per request, then answers zero and starts over. Tests use either a bare
// module without items or TShellListModule, whose class info carries a text with three items. Both
// are held by a unique_ptr that releases them through Free.
struct FreeModule {
  void operator()(TObject* m) const { Free(m); }
};
template <class T>
using ModulePtr = std::unique_ptr<T, FreeModule>;

// The second name has 60 characters, to go past the limit of 50. The second and third items set no
// channel, parameter or program counts.
constexpr char kSettings[] = R"(
object ShellModule: TShellListModule
  PlugCategory = cgShell
  ShellPlugins = <
    item
      DisplayName = 'Alpha'
      numInputs = 1
      numOutputs = 2
      numParams = 0
      numPrograms = 1
      PlugCategory = cgEffect
      UniqueID = 'AbCd'
    end
    item
      DisplayName = '123456789012345678901234567890123456789012345678901234567890'
      UniqueID = 'Long'
    end
    item
      DisplayName = 'Gamma'
      UniqueID = 'Gam3'
    end>
end
)";

class TShellListModule : public TVSTModule {
 public:
  explicit TShellListModule(TComponent* owner) : TVSTModule(owner) {}
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
  // The settings are attached to the class, so creating a TShellListModule is enough to fill its
  // items. The static info is built once, on the first call.
  static const TClassInfo& StaticClassInfo() {
    static const TClassInfo info =
        TClassInfo("TShellListModule", &TVSTModule::StaticClassInfo()).SetResource(kSettings);
    return info;
  }
};

ModulePtr<TShellListModule> ListModule() {
  return ModulePtr<TShellListModule>(TVSTModule::Create<TShellListModule>(nullptr));
}
ModulePtr<TVSTModule> EmptyModule() { return ModulePtr<TVSTModule>(TVSTModule::Create<TVSTModule>(nullptr)); }

// The first 50 characters of the second item's name, which is what remains after the cut.
const std::string kFifty = "12345678901234567890123456789012345678901234567890";

// The host's name buffer (VST 2 size), filled with a mark.
struct NameBuffer {
  // Room for a name of 50 characters and its terminating zero.
  char text[64];
  NameBuffer() { std::memset(text, '#', sizeof text); }
  // Even a lone terminating zero counts as a write, so an empty name is told apart from no name at
  // all.
  bool Untouched() const {
    for (char c : text)
      if (c != '#') return false;
    return true;
  }
};

TEST(ShellPlugins, ANewItemHasItsDefaults) {
  auto m = EmptyModule();
  auto* item = static_cast<TCustomVstShellPlugin*>(m->ShellPlugins->Add());
  EXPECT_EQ(item->GetDisplayName(), "Init");
  EXPECT_EQ(item->numInputs, -1);
  EXPECT_EQ(item->numOutputs, -1);
  EXPECT_EQ(item->numParams, -1);
  EXPECT_EQ(item->numPrograms, -1);
  EXPECT_EQ(item->PlugCategory, cgUnknown);
  EXPECT_EQ(item->VSTModule, m.get());
  EXPECT_FALSE(item->OnInstanciate.Assigned());
  EXPECT_EQ(item->UniqueID, 0);
  // An identifier of 0 reads back as four zero characters, not as an empty string.
  EXPECT_EQ(item->GetUniqueID(), std::string(4, '\0'));

  NameBuffer name;
  // Zero is also the answer at the end of the list; here the name in the buffer shows that an item
  // was visited.
  EXPECT_EQ(m->ShellGetNextPlugin(name.text), 0);
  EXPECT_STREQ(name.text, "Init");
}

TEST(ShellPlugins, SettingsFillTheItems) {
  auto m = ListModule();
  ASSERT_EQ(m->ShellPlugins->Count(), 3);
  const TCustomVstShellPlugin* a = m->ShellPlugins->GetItem(0);
  EXPECT_EQ(a->GetDisplayName(), "Alpha");
  EXPECT_EQ(a->numInputs, 1);
  EXPECT_EQ(a->numOutputs, 2);
  EXPECT_EQ(a->numParams, 0);
  EXPECT_EQ(a->numPrograms, 1);
  EXPECT_EQ(a->PlugCategory, cgEffect);
  // The characters A, b, C, d are 0x41, 0x62, 0x43, 0x64, with the first in the highest byte.
  EXPECT_EQ(a->UniqueID, 0x41624364);
  EXPECT_EQ(a->VSTModule, m.get());
  // A name of 60 characters keeps its first 50.
  EXPECT_EQ(m->ShellPlugins->GetItem(1)->GetDisplayName(), kFifty);
  EXPECT_THROW(m->ShellPlugins->GetItem(3), EListError);
  EXPECT_THROW(m->ShellPlugins->GetItem(-1), EListError);
}

TEST(ShellPlugins, UniqueIDTextPacksMostSignificantByteFirst) {
  // Missing characters count as zero, so Ab gives 0x41620000. The bytes 0xFF and 0x80 must be
  // taken as unsigned, or sign extension would spill into the bytes above them. Strings with
  // embedded zeros are built with an explicit length, since a plain literal would end at the first
  // zero.
  const struct {
    std::string text;
    std::uint32_t code;
    std::string readBack;
  } cases[] = {
      {"AbCd", 0x41624364u, "AbCd"},
      {"AbCdEf", 0x41624364u, "AbCd"},  // further characters ignored
      {"Ab", 0x41620000u, std::string("Ab\0\0", 4)},
      {"", 0u, std::string(4, '\0')},
      {"\xFF\x80zz", 0xFF807A7Au, "\xFF\x80zz"},
      {std::string("A\0Cd", 4), 0x41004364u, std::string("A\0Cd", 4)},
  };
  auto m = EmptyModule();
  auto* item = static_cast<TCustomVstShellPlugin*>(m->ShellPlugins->Add());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    item->SetUniqueID(c.text);
    // UniqueID is compared as unsigned because codes such as 0xFF807A7A have the top bit set.
    EXPECT_EQ(static_cast<std::uint32_t>(item->UniqueID), c.code);
    EXPECT_EQ(item->GetUniqueID(), c.readBack);
  }
}

TEST(ShellPlugins, NameWriterKeepsFiftyCharacters) {
  // Lengths of 50, 51 and 60 lie on, just over and well over the limit.
  const struct {
    std::string name, kept;
  } cases[] = {
      {"", ""},
      {"Short", "Short"},
      {kFifty, kFifty},
      {kFifty + "X", kFifty},
      {kFifty + "0123456789", kFifty},
  };
  auto m = EmptyModule();
  auto* item = static_cast<TCustomVstShellPlugin*>(m->ShellPlugins->Add());
  for (const auto& c : cases) {
    item->SetDisplayName(c.name);
    EXPECT_EQ(item->GetDisplayName(), c.kept) << c.name;
  }
}

TEST(ShellPlugins, RequestsListEveryItemOnceThenZeroThenStartOver) {
  auto m = ListModule();
  // Three items take three requests, the fourth answers 0 without a name, and the fifth is back at
  // the first item.
  const struct {
    std::int32_t id;
    const char* name;  // nil: the buffer stays untouched
  } expected[] = {
      {0x41624364, "Alpha"},
      {PackFourChars('L', 'o', 'n', 'g'), kFifty.c_str()},
      {PackFourChars('G', 'a', 'm', '3'), "Gamma"},
      {0, nullptr},
      {0x41624364, "Alpha"},
      {PackFourChars('L', 'o', 'n', 'g'), kFifty.c_str()},
  };
  int request = 0;
  for (const auto& e : expected) {
    SCOPED_TRACE("request " + std::to_string(++request));
    // A fresh buffer for each request, so a name left from an earlier one cannot hide a missing
    // write or look like a new one.
    NameBuffer name;
    EXPECT_EQ(m->ShellGetNextPlugin(name.text), e.id);
    if (e.name) {
      EXPECT_STREQ(name.text, e.name);
    } else {
      EXPECT_TRUE(name.Untouched());
    }
  }
}

TEST(ShellPlugins, NoItemsAnswerZeroAndLeaveTheBufferAlone) {
  auto m = EmptyModule();
  // Repeated to show that the index stays at 0 and does not creep up with each request.
  for (int i = 0; i < 3; ++i) {
    NameBuffer name;
    EXPECT_EQ(m->ShellGetNextPlugin(name.text), 0);
    EXPECT_TRUE(name.Untouched());
    EXPECT_EQ(m->ShellPluginIndex, 0);
  }
}

TEST(ShellPlugins, AnIndexOutsideTheItemsStartsOver) {
  // Items may go away between requests, and the index is a public field.
  auto m = ListModule();
  NameBuffer name;
  m->ShellGetNextPlugin(name.text);
  m->ShellGetNextPlugin(name.text);
  // Two requests have moved the index to 2. Deleting from the back keeps index 1 valid for the
  // second call and leaves one item, so the index now points past the end.
  m->ShellPlugins->Delete(2);
  m->ShellPlugins->Delete(1);
  // The stale index gets the answer for the end of the list and is reset, so the next request
  // finds Alpha again.
  EXPECT_EQ(m->ShellGetNextPlugin(name.text), 0);
  EXPECT_EQ(m->ShellPluginIndex, 0);
  EXPECT_EQ(m->ShellGetNextPlugin(name.text), 0x41624364);

  // A negative index is handled like one past the end.
  m->ShellPluginIndex = -3;
  NameBuffer untouched;
  EXPECT_EQ(m->ShellGetNextPlugin(untouched.text), 0);
  EXPECT_TRUE(untouched.Untouched());
  EXPECT_EQ(m->ShellPluginIndex, 0);
}

TEST(ShellPlugins, ANilNameBufferIsNotWritten) {
  auto m = ListModule();
  // The identifier is still returned and the index still advances; only the name is left out.
  EXPECT_EQ(m->ShellGetNextPlugin(nullptr), 0x41624364);
  EXPECT_EQ(m->ShellPluginIndex, 1);
}

TEST(ShellPlugins, CopiesCarryTheNameAlone) {
  auto source = ListModule();
  auto dest = EmptyModule();
  static_cast<TVSTModule&>(*dest).SetShellPlugins(*source->ShellPlugins);
  ASSERT_EQ(dest->ShellPlugins->Count(), 3);
  // The nullptr stands for the long name, which is compared with kFifty below.
  const char* names[] = {"Alpha", nullptr, "Gamma"};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const TCustomVstShellPlugin* copy = dest->ShellPlugins->GetItem(i);
    EXPECT_EQ(copy->GetDisplayName(), names[i] ? std::string(names[i]) : kFifty);
    // Apart from the name, a copy has the same values as a newly added item, although Alpha in the
    // source sets all of them.
    EXPECT_EQ(copy->UniqueID, 0);
    EXPECT_EQ(copy->numInputs, -1);
    EXPECT_EQ(copy->numOutputs, -1);
    EXPECT_EQ(copy->numParams, -1);
    EXPECT_EQ(copy->numPrograms, -1);
    EXPECT_EQ(copy->PlugCategory, cgUnknown);
    // The copies belong to the module that received them, not to the source.
    EXPECT_EQ(copy->VSTModule, dest.get());
  }
  // The source is left as it was.
  EXPECT_EQ(source->ShellPlugins->GetItem(0)->UniqueID, 0x41624364);
}

// A persistent class with no assignment code of its own, so it cannot take over a shell item. Its
// class info supplies the name that appears in the error text.
class TSomethingElse : public TPersistent {
 public:
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
  static const TClassInfo& StaticClassInfo() {
    static const TClassInfo info("TSomethingElse", &TPersistent::StaticClassInfo());
    return info;
  }
};

TEST(ShellPlugins, AssigningIntoAnotherClassIsRefused) {
  auto m = ListModule();
  TSomethingElse other;
  try {
    other.Assign(*m->ShellPlugins->GetItem(0));
    // Reached only if Assign returns normally, so a missing exception fails the test instead of
    // passing unnoticed.
    ADD_FAILURE() << "no exception";
  } catch (const EConvertError& e) {
    // The message names the source class first and then the destination.
    EXPECT_EQ(e.Message(), "Cannot assign a TCustomVstShellPlugin to a TSomethingElse");
  }
}

}  // namespace
