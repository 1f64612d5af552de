// Files and the process on POSIX (Linux).
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

#include "platform/SysUtils.h"

namespace vornel {

std::string ExecutableFileName() {
  std::vector<char> buffer(256);
  for (;;) {
    const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (n < 0) return {};
    // readlink adds no terminator and reports at most the buffer's size, so only a count below
    // that size proves the path whole: 256 of 256 bytes leads to a retry with 512.
    if (static_cast<std::size_t>(n) < buffer.size()) return std::string(buffer.data(), static_cast<std::size_t>(n));
    buffer.resize(buffer.size() * 2);  // may have been cut: try again larger
  }
}

bool FileExists(const std::string& fileName) {
  struct stat info {};
  // stat follows symbolic links, so a link to a folder or to nothing answers false.
  return stat(fileName.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

bool RemoveFile(const std::string& fileName) noexcept { return unlink(fileName.c_str()) == 0; }

bool RenameFileReplacing(const std::string& from, const std::string& to) noexcept {
  return std::rename(from.c_str(), to.c_str()) == 0;
}

}  // namespace vornel
