// Dynamic libraries: load one by name, look up an export, free it.
// LoadLibraryA / GetProcAddress / FreeLibrary on Windows, dlopen / dlsym /
// dlclose on Linux. Loading and freeing run the library's own start-up and
// shut-down code on the calling thread.
#pragma once

#include <string>

namespace vornel {

using TLibraryHandle = void*;  // HMODULE on Windows, the dlopen handle on Linux

// The name as given: the system's search rules apply to a bare name. Answers
// nullptr on failure and, when Error is given, the system's reason there.
TLibraryHandle OpenLibrary(const std::string& fileName, std::string* error = nullptr);
// The address of the export Name; nullptr when there is none.
void* LibraryExport(TLibraryHandle library, const char* name) noexcept;
// Frees a library OpenLibrary answered; false when the system refused.
bool CloseLibrary(TLibraryHandle library) noexcept;

}  // namespace vornel
