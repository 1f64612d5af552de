/*
 * Carries out a shell request through the system's ShellExecuteA and turns its result into a yes
 * or no.
 */
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <shellapi.h>

#include "platform/Shell.h"

namespace vornel::native {

bool ShellExecuteRequest(const TShellRequest& r) {
  // An empty verb, parameters or directory goes as null, which selects the default verb or means
  // none given.
  const HINSTANCE result =
      ShellExecuteA(static_cast<HWND>(r.Parent), r.Verb.empty() ? nullptr : r.Verb.c_str(), r.File.c_str(),
                    r.Parameters.empty() ? nullptr : r.Parameters.c_str(),
                    r.Directory.empty() ? nullptr : r.Directory.c_str(), r.ShowCommand);
  return reinterpret_cast<INT_PTR>(result) > 32;  // above 32: the shell took it
}

}  // namespace vornel::native
