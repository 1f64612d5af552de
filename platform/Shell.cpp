/*
 * Sends each shell request down one of two paths: onto the recorder's list when one is set,
 * otherwise to the platform's own ShellExecuteRequest.
 */
#include "platform/Shell.h"

namespace vornel {

namespace native {
bool ShellExecuteRequest(const TShellRequest& request);  // Shell_win32.cpp / Shell_posix.cpp
}

namespace {
// Borrowed, not owned: the list must stay alive until another recorder, or nullptr, replaces it.
std::vector<TShellRequest>* gRecorder = nullptr;
}

std::vector<TShellRequest>* SetShellRecorder(std::vector<TShellRequest>* recorder) noexcept {
  std::vector<TShellRequest>* previous = gRecorder;
  gRecorder = recorder;
  return previous;
}

bool ShellExecuteCommand(TWindowHandle parent, const std::string& verb, const std::string& file,
                         const std::string& parameters, const std::string& directory, int showCommand) {
  const TShellRequest request{parent, verb, file, parameters, directory, showCommand};
  if (gRecorder) {
    gRecorder->push_back(request);
    // A recorded request counts as taken.
    return true;
  }
  return native::ShellExecuteRequest(request);
}

}  // namespace vornel
