// Registry access: the system registry on Windows, the file store on Linux.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#if defined(_WIN32)
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include <dirent.h>
#include <unistd.h>
#endif

#include "platform/Registry.h"

namespace vornel {
namespace {

// Every test works below a key of its own, under the current user.
class RegistryTest : public ::testing::Test {
 protected:
  // Process id and test name make the folder unique, so test programs running at the same time
  // don't share a store on Linux. On Windows the tests share the real user registry and are kept
  // apart by Key alone.
  void SetUp() override {
#if !defined(_WIN32)
    Folder = ::testing::TempDir() + "vornel_registry_" + std::to_string(::getpid()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name();
    SetRegistryFolder(Folder);
#endif
    Key = std::string("Software\\VornelTest\\") + ::testing::UnitTest::GetInstance()->current_test_info()->name();
  }
  void TearDown() override {
#if defined(_WIN32)
    ::RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\VornelTest");
#else
    // rmdir removes only an empty folder, so the files go first. A test that wrote nothing may
    // have no folder; opendir then gives null and the loop is skipped.
    if (DIR* dir = opendir(Folder.c_str())) {
      while (dirent* e = readdir(dir))
        if (e->d_name[0] != '.') std::remove((Folder + "/" + e->d_name).c_str());
      closedir(dir);
    }
    ::rmdir(Folder.c_str());
    // An empty name drops the override, so the deleted folder does not stay selected after the
    // test.
    SetRegistryFolder("");
#endif
  }
  std::string Folder;
  std::string Key;
};

// Values are written through one object and read back through another, so they must have come from
// the store. The differing case in "visible" and "VISIBLE" shows that value names are matched
// without regard to case.
TEST_F(RegistryTest, ValuesRoundTripByTypeAndNameCase) {
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey(Key, true));
  EXPECT_EQ(reg.CurrentPath(), Key);
  reg.WriteBool("Visible", true);
  reg.WriteInteger("Left", -120);
  // The largest 32-bit signed value must survive unchanged, as must the negative one above.
  reg.WriteInteger("Top", 2147483647);
  reg.WriteString("Path", "C:\\Programme\\Audio\\Plugins\\VST");
  reg.CloseKey();

  TRegistry again;
  ASSERT_TRUE(again.OpenKeyReadOnly(Key));
  EXPECT_TRUE(again.ValueExists("visible"));
  EXPECT_TRUE(again.ReadBool("VISIBLE"));
  EXPECT_EQ(again.ReadInteger("Left"), -120);
  EXPECT_EQ(again.ReadInteger("Top"), 2147483647);
  EXPECT_EQ(again.ReadString("Path"), "C:\\Programme\\Audio\\Plugins\\VST");
  EXPECT_FALSE(again.ValueExists("Missing"));
  // A missing string reads as empty without an exception, unlike a missing integer or Boolean, so
  // callers need ValueExists to tell missing from empty.
  EXPECT_EQ(again.ReadString("Missing"), "");
}

TEST_F(RegistryTest, ReadErrorsNameTheValue) {
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey(Key, true));
  reg.WriteString("Text", "abc");
  reg.WriteInteger("Number", 5);
  struct Case {
    const char* what;
    std::function<void()> read;
    const char* message;
  };
  // Two kinds of failure have different messages: the value is absent, or it exists with another
  // type. No conversion is tried in either direction between text and integer.
  const Case cases[] = {
      {"missing integer", [&] { reg.ReadInteger("Missing"); }, "Failed to get data for 'Missing'"},
      {"missing Boolean", [&] { reg.ReadBool("Missing"); }, "Failed to get data for 'Missing'"},
      {"text as integer", [&] { reg.ReadInteger("Text"); }, "Invalid data type for 'Text'"},
      {"integer as text", [&] { reg.ReadString("Number"); }, "Invalid data type for 'Number'"},
  };
  for (const Case& c : cases) {
    try {
      c.read();
      // ADD_FAILURE records the miss and goes on, so the remaining cases still run; FAIL would
      // leave the test here.
      ADD_FAILURE() << c.what << ": no exception";
    } catch (const ERegistryException& e) {
      EXPECT_EQ(e.Message(), c.message) << c.what;
    }
  }
}

// Walks through path resolution: a path is taken from the open key if there is one, and from the
// root if there is none or if it starts with a backslash. The steps depend on which key is open at
// the time.
TEST_F(RegistryTest, KeysAreOpenedCreatedAndFoundWithTheirParents) {
  TRegistry reg;
  EXPECT_FALSE(reg.OpenKeyReadOnly(Key + "\\Sub"));
  EXPECT_FALSE(reg.OpenKey(Key + "\\Sub", false));  // not created without CanCreate
  // Confirms that the two failed opens left nothing behind, not even the parent key.
  EXPECT_FALSE(reg.KeyExists(Key));
  // One call creates the whole chain, Sub and the parents above it included.
  ASSERT_TRUE(reg.OpenKey(Key + "\\Sub\\Deeper", true));
  EXPECT_TRUE(reg.KeyExists("\\" + Key + "\\Sub"));  // from the root
  EXPECT_FALSE(reg.KeyExists(Key));                 // from the open key: Key\Sub\Deeper\Key
  reg.CloseKey();
  EXPECT_TRUE(reg.KeyExists(Key + "\\SUB\\deeper"));  // names ignore case
  // A relative path goes from the open key.
  ASSERT_TRUE(reg.OpenKey(Key, false));
  // Resolved against the key opened just before, and CurrentPath then reports the joined path from
  // the root, not just "Sub".
  ASSERT_TRUE(reg.OpenKey("Sub", false));
  EXPECT_EQ(reg.CurrentPath(), Key + "\\Sub");
  reg.SetRootKey(rkLocalMachine);  // closes the key
  EXPECT_EQ(reg.CurrentPath(), "");
  EXPECT_FALSE(reg.KeyExists(Key + "\\Sub"));  // another root
}

TEST_F(RegistryTest, AReadOnlyKeyRefusesWrites) {
  TRegistry reg;
  // The key has to exist first, because OpenKeyReadOnly does not create it. It is closed and
  // reopened so that the write meets a read-only key.
  ASSERT_TRUE(reg.OpenKey(Key, true));
  reg.CloseKey();
  ASSERT_TRUE(reg.OpenKeyReadOnly(Key));
  try {
    reg.WriteInteger("Left", 1);
    FAIL() << "no exception";
  } catch (const ERegistryException& e) {
    EXPECT_EQ(e.Message(), "Failed to set data for 'Left'");
  }
  // The refused write must not have reached the store either.
  EXPECT_FALSE(reg.ValueExists("Left"));
}

#if !defined(_WIN32)
// Binary mode keeps the bytes as stored. A file that can't be opened gives an empty string.
std::string FileText(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST_F(RegistryTest, StoreQuotesEveryByteThatCouldBreakItsFormat) {
  // Written raw, the line break would end the value's line and the text after it would read as a
  // key line of its own. The percent sign is included because it introduces the escapes
  // themselves.
  const std::string nasty = std::string("a \"quoted\" 100% line\nkey \"Injected\"\r\tend\x7F") + '\x01';
  const std::string name = "Name with \"quote\" and\nnewline";
  {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(Key + "\\With \"quote\"", true));
    reg.WriteString(name, nasty);
  }
  const std::string text = FileText(Folder + "/HKEY_CURRENT_USER.txt");
  // The quote after Injected must have become %22, so the raw pair can't occur in the file. Line
  // breaks appear as %0A and percent signs as %25, which keeps the escaping reversible.
  EXPECT_EQ(text.find("Injected\""), std::string::npos) << text;
  EXPECT_NE(text.find("%0A"), std::string::npos);
  EXPECT_NE(text.find("%22"), std::string::npos);
  EXPECT_NE(text.find("%25"), std::string::npos);
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKeyReadOnly(Key + "\\With \"quote\""));
  EXPECT_EQ(reg.ReadString(name), nasty);
  // Reading back must find the text inside the value and no additional key made from it.
  EXPECT_FALSE(reg.KeyExists("Injected"));
}

TEST_F(RegistryTest, StoreIgnoresDamagedLinesAndKeepsTheRest) {
  ::mkdir(Folder.c_str(), 0700);
  {
    std::ofstream out(Folder + "/HKEY_LOCAL_MACHINE.txt");
    out << "key \"SOFTWARE\\Vst\"\n"
           "string \"VstPluginsPath\" \"/usr/lib/vst\"\n"
           "integer \"Broken\" 12x\n"
           "string \"Unterminated\" \"abc\n"
           "garbage line\n"
           "integer \"Big\" 99999999999\n"
           "integer \"Negative\" -7\n"
           "string \"BadEscape\" \"%ZZ\"\n";
  }
  TRegistry reg;
  reg.SetRootKey(rkLocalMachine);
  ASSERT_TRUE(reg.OpenKeyReadOnly("SOFTWARE\\Vst"));
  EXPECT_EQ(reg.ReadString("VstPluginsPath"), "/usr/lib/vst");
  EXPECT_EQ(reg.ReadInteger("Negative"), -7);
  // A damaged line costs only its own value: 12x has a trailing letter, 99999999999 exceeds 32
  // bits, one string has no closing quote, and %ZZ is no hexadecimal escape. The good line after
  // them is still read.
  for (const char* lost : {"Broken", "Unterminated", "Big", "BadEscape"}) EXPECT_FALSE(reg.ValueExists(lost)) << lost;
}

TEST_F(RegistryTest, StoreFolderComesFromTheEnvironmentUnlessSet) {
  // The fixture has set a folder, and that setting wins over the environment, so it is cleared
  // first.
  SetRegistryFolder("");
  ::setenv("VORNEL_REGISTRY_DIR", "/tmp/vornel-chosen", 1);
  EXPECT_EQ(RegistryFolder(), "/tmp/vornel-chosen");
  ::unsetenv("VORNEL_REGISTRY_DIR");
  // Puts the fixture's folder back, now without the variable, and shows that the explicit setting
  // is returned unchanged.
  SetRegistryFolder(Folder);
  EXPECT_EQ(RegistryFolder(), Folder);
}

TEST_F(RegistryTest, StoreWritesLeaveNoTemporaryFilesAndSurviveThreads) {
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([this, t] {
      // Each thread opens a key through an object of its own, because the open key is state of the
      // object. They all write to the same store file.
      TRegistry reg;
      ASSERT_TRUE(reg.OpenKey(Key, true));
      for (int i = 0; i < 20; ++i) reg.WriteInteger("T" + std::to_string(t), i);
    });
  for (auto& th : threads) th.join();
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKeyReadOnly(Key));
  // The last value each thread writes is 19. A write that saved an outdated copy of the file would
  // lose or set back another thread's value.
  for (int t = 0; t < 4; ++t) EXPECT_EQ(reg.ReadInteger("T" + std::to_string(t)), 19);
  // All keys are under one root, so exactly one file may remain. Names starting with a dot are not
  // counted, which leaves out the folder's own entries.
  int files = 0;
  if (DIR* dir = opendir(Folder.c_str())) {
    while (dirent* e = readdir(dir)) files += e->d_name[0] != '.';
    closedir(dir);
  }
  EXPECT_EQ(files, 1);
}
#endif

}  // namespace
}  // namespace vornel
