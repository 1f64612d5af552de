// Files, the executable's path and the pseudo-random generator.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <string>

#include "platform/SysUtils.h"

namespace vornel {
namespace {

// The answer carries no trailing separator unless the folder is a root, where cutting it would
// change the meaning: "/x" gives "/", but "/usr/lib/vst/" gives "/usr/lib/vst". A bare name has no
// folder and gives an empty string.
TEST(ExtractFileDir, FolderWithoutTrailingSeparator) {
  struct Case {
    const char* path;
    const char* folder;
  };
  // Repeated separators directly before the last name go together, while those further left stay:
  // "/usr//lib//x" becomes "/usr//lib".
  const Case cases[] = {
      {"/usr/lib/vst/Plug.so", "/usr/lib/vst"},
      {"/usr/lib/vst/", "/usr/lib/vst"},
      {"/usr//lib//x", "/usr//lib"},
      {"/x", "/"},
      {"x", ""},
      {"", ""},
      {"a/b", "a"},
#if defined(_WIN32)
      {"C:\\Program Files\\Winamp\\winamp.exe", "C:\\Program Files\\Winamp"},
      {"C:\\winamp.exe", "C:\\"},
      {"C:/Winamp/winamp.exe", "C:/Winamp"},
#endif
  };
  for (const Case& c : cases) EXPECT_EQ(ExtractFileDir(c.path), c.folder) << c.path;
}

TEST(ExecutableFileName, NamesThisTestProgram) {
  const std::string exe = ExecutableFileName();
  ASSERT_FALSE(exe.empty());
  EXPECT_TRUE(FileExists(exe));
  EXPECT_NE(exe.find("test_platform"), std::string::npos) << exe;
  const std::string folder = ExtractFileDir(exe);
  EXPECT_FALSE(FileExists(folder));  // a folder is no file
}

TEST(Files, RenameReplacesAndRemoveRemoves) {
  const std::string a = ::testing::TempDir() + "vornel_files_a.bin";
  const std::string b = ::testing::TempDir() + "vornel_files_b.bin";
  // Both streams are temporaries, so they are flushed and closed at the end of their statement,
  // before the rename touches the files.
  std::ofstream(a) << "new";
  std::ofstream(b) << "old content";
  EXPECT_TRUE(RenameFileReplacing(a, b));
  EXPECT_FALSE(FileExists(a));
  std::ifstream in(b);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Windows does not delete a file that this stream still holds open, so it is closed before
  // RemoveFile.
  in.close();
  EXPECT_EQ(text, "new");
  EXPECT_FALSE(RenameFileReplacing(a, b));  // nothing to rename
  EXPECT_TRUE(RemoveFile(b));
  EXPECT_FALSE(RemoveFile(b));
  EXPECT_FALSE(FileExists(b));
}

TEST(Random, StaysInRangeAndFollowsItsSeed) {
  EXPECT_EQ(Random(0), 0);
  EXPECT_EQ(Random(-5), 0);
  SetRandSeed(42);
  std::set<std::int32_t> seen;
  for (int i = 0; i < 1000; ++i) {
    const std::int32_t r = Random(10);
    ASSERT_GE(r, 0);
    ASSERT_LT(r, 10);
    seen.insert(r);
  }
  // With 1000 draws from ten values, missing one by chance is practically impossible. The fixed
  // seed also makes the outcome the same on each run.
  EXPECT_EQ(seen.size(), 10u);
  SetRandSeed(7);
  const std::int32_t first = Random(1000000);
  SetRandSeed(7);
  EXPECT_EQ(Random(1000000), first);
  const std::uint64_t before = RandSeed();
  Randomize();
  EXPECT_NE(RandSeed(), before);
}

}  // namespace
}  // namespace vornel
