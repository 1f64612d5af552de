// Dynamic libraries on Linux.
#include <dlfcn.h>

#include "platform/Library.h"

namespace vornel {

// Every symbol bound now, so a library with a missing dependency fails here
// rather than inside a later call; its own symbols stay private to it.
TLibraryHandle OpenLibrary(const std::string& fileName, std::string* error) {
  dlerror();
  void* handle = dlopen(fileName.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle && error) {
    const char* reason = dlerror();
    *error = reason ? reason : "unknown error";
  }
  return handle;
}

void* LibraryExport(TLibraryHandle library, const char* name) noexcept {
  if (!library || !name) return nullptr;
  return dlsym(library, name);
}

bool CloseLibrary(TLibraryHandle library) noexcept { return library && dlclose(library) == 0; }

}  // namespace vornel
