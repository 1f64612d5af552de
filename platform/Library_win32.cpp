// Dynamic libraries on Windows.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include "platform/Library.h"
#include "platform/SysUtils.h"

namespace vornel {

namespace {
// Loads and frees libraries through the Win32 loader; on failure OpenLibrary passes on the
// system's message from LastErrorText, which must run before another call can replace the thread's
// last error.
std::string LastErrorText() {
  const DWORD code = GetLastError();
  char* text = nullptr;
  const DWORD n = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                     FORMAT_MESSAGE_IGNORE_INSERTS,
                                 nullptr, code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
  // Without a system message the code itself is given, as in "System error 126".
  std::string result = n && text ? std::string(text, n) : Format("System error %lu", static_cast<unsigned long>(code));
  if (text) LocalFree(text);
  // System messages end in a line break, trimmed so that the text fits inside a caller's sentence.
  while (!result.empty() && (result.back() == '\n' || result.back() == '\r' || result.back() == ' '))
    result.pop_back();
  return result;
}
}  // namespace

// No error box for a library that cannot be found or is damaged: the caller
// reports the failure.
TLibraryHandle OpenLibrary(const std::string& fileName, std::string* error) {
  const UINT previous = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  // SetErrorMode replaces the whole mode, so the first call fetches the old flags and the second
  // adds to them.
  SetErrorMode(previous | SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  HMODULE module = LoadLibraryA(fileName.c_str());
  if (!module && error) *error = LastErrorText();
  SetErrorMode(previous);
  return reinterpret_cast<TLibraryHandle>(module);
}

void* LibraryExport(TLibraryHandle library, const char* name) noexcept {
  if (!library || !name) return nullptr;
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}

bool CloseLibrary(TLibraryHandle library) noexcept {
  return library && FreeLibrary(static_cast<HMODULE>(library)) != FALSE;
}

}  // namespace vornel
