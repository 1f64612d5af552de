// TRegistry on the Windows registry.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstring>
#include <vector>

#include "platform/Registry.h"

namespace vornel {

// Key holds only handles opened by DoOpen. The predefined root handles are fetched by Current when
// needed, so CloseKey does not close them.
struct TRegistry::TImpl {
  HKEY Key = nullptr;  // the open key; nullptr: none (values go to the root)
};

namespace {
HKEY RootHandle(TRootKey root) {
  switch (root) {
    case rkClassesRoot: return HKEY_CLASSES_ROOT;
    case rkCurrentUser: return HKEY_CURRENT_USER;
    case rkLocalMachine: return HKEY_LOCAL_MACHINE;
    case rkUsers: return HKEY_USERS;
  }
  return HKEY_CURRENT_USER;
}
}  // namespace

TRegistry::TRegistry() : FImpl(new TImpl) {}

TRegistry::~TRegistry() {
  // Uses FImpl, so it must come before the delete.
  CloseKey();
  delete FImpl;
}

void TRegistry::CloseKey() noexcept {
  if (FImpl->Key) RegCloseKey(FImpl->Key);
  FImpl->Key = nullptr;
  FKeyOpen = false;
  FReadOnly = false;
  FCurrentPath.clear();
}

bool TRegistry::DoOpen(const std::string& path, bool canCreate, bool readOnly) {
  HKEY key = nullptr;
  // Asking for full access makes the open itself fail when the user may only read the key, rather
  // than a later write.
  const REGSAM access = readOnly ? KEY_READ : KEY_ALL_ACCESS;
  LONG status;
  if (canCreate)
    status = RegCreateKeyExA(RootHandle(FRootKey), path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, access, nullptr,
                             &key, nullptr);
  else
    status = RegOpenKeyExA(RootHandle(FRootKey), path.c_str(), 0, access, &key);
  if (status != ERROR_SUCCESS) return false;
  // The previous handle must be closed by now, as OpenKey and OpenKeyReadOnly do, or it would leak
  // here. A failed open has returned earlier and leaves the closed state.
  FImpl->Key = key;
  FKeyOpen = true;
  FReadOnly = readOnly;
  FCurrentPath = path;
  return true;
}

bool TRegistry::KeyExists(const std::string& key) {
  HKEY handle = nullptr;
  if (RegOpenKeyExA(RootHandle(FRootKey), FullPath(key).c_str(), 0, KEY_QUERY_VALUE, &handle) != ERROR_SUCCESS)
    return false;
  RegCloseKey(handle);
  return true;
}

namespace {
HKEY Current(HKEY open, TRootKey root) { return open ? open : RootHandle(root); }
}  // namespace

bool TRegistry::ValueExists(const std::string& name) {
  // With no buffer and no size the call just tells whether the value is there.
  return RegQueryValueExA(Current(FImpl->Key, FRootKey), name.c_str(), nullptr, nullptr, nullptr, nullptr) ==
         ERROR_SUCCESS;
}

std::int32_t TRegistry::ReadInteger(const std::string& name) {
  DWORD type = 0;
  DWORD value = 0;
  DWORD size = sizeof value;
  const LONG status = RegQueryValueExA(Current(FImpl->Key, FRootKey), name.c_str(), nullptr, &type,
                                       reinterpret_cast<BYTE*>(&value), &size);
  if (status == ERROR_FILE_NOT_FOUND) throw ERegistryException("Failed to get data for '" + name + "'");
  // A value longer than four bytes fails with ERROR_MORE_DATA and so is also reported as a wrong
  // type.
  if (status != ERROR_SUCCESS || type != REG_DWORD || size != sizeof value)
    throw ERegistryException("Invalid data type for '" + name + "'");
  // Undoes the cast in WriteInteger: -1 is stored as 0xFFFFFFFF and read back as -1.
  return static_cast<std::int32_t>(value);
}

std::string TRegistry::ReadString(const std::string& name) {
  const HKEY key = Current(FImpl->Key, FRootKey);
  DWORD type = 0;
  DWORD size = 0;
  // Asks for type and size first; the text itself is fetched in the loop below. REG_EXPAND_SZ text
  // comes back with its %NAME% parts not expanded.
  LONG status = RegQueryValueExA(key, name.c_str(), nullptr, &type, nullptr, &size);
  if (status == ERROR_FILE_NOT_FOUND) return {};
  if (status != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ))
    throw ERegistryException("Invalid data type for '" + name + "'");
  for (;;) {
    // The extra byte keeps the buffer non-empty for a value of size 0.
    std::vector<char> data(size + 1, '\0');
    DWORD got = size;
    status = RegQueryValueExA(key, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &got);
    // got now holds the size needed, so the next round uses a larger buffer.
    if (status == ERROR_MORE_DATA) {  // grew meanwhile
      size = got;
      continue;
    }
    if (status != ERROR_SUCCESS) throw ERegistryException("Failed to get data for '" + name + "'");
    // The stored text may or may not hold its terminator.
    std::size_t n = got;
    while (n > 0 && data[n - 1] == '\0') --n;
    // Trailing zeros are already left out of n; strnlen then cuts at the first zero inside the
    // text, so "ab\0cd" reads as "ab".
    return std::string(data.data(), strnlen(data.data(), n));
  }
}

void TRegistry::WriteInteger(const std::string& name, std::int32_t value) {
  const DWORD data = static_cast<DWORD>(value);
  if (FReadOnly || RegSetValueExA(Current(FImpl->Key, FRootKey), name.c_str(), 0, REG_DWORD,
                                  reinterpret_cast<const BYTE*>(&data), sizeof data) != ERROR_SUCCESS)
    throw ERegistryException("Failed to set data for '" + name + "'");
}

void TRegistry::WriteString(const std::string& name, const std::string& value) {
  // The size counts the terminating zero, as REG_SZ data should: "abc" is written as four bytes.
  if (FReadOnly || RegSetValueExA(Current(FImpl->Key, FRootKey), name.c_str(), 0, REG_SZ,
                                  reinterpret_cast<const BYTE*>(value.c_str()),
                                  static_cast<DWORD>(value.size() + 1)) != ERROR_SUCCESS)
    throw ERegistryException("Failed to set data for '" + name + "'");
}

}  // namespace vornel
