// The shell: asking the system to open a document or a web address.
#pragma once

#include <string>
#include <vector>

#include "platform/Controls.h"

namespace vornel {

constexpr int swShowNormal = 1;

struct TShellRequest {
  TWindowHandle Parent = nullptr;
  std::string Verb, File, Parameters, Directory;
  int ShowCommand = swShowNormal;
};

// [main-thread] Asks the shell to carry out Verb ("open") on File (a
// document, a program, a web address), as ShellExecuteA does on Windows;
// answers whether the shell took the request. While a recorder is set the
// request is appended to it instead and nothing is launched (tests); on
// Linux nothing is ever launched and, without a recorder, the answer is false.
bool ShellExecuteCommand(TWindowHandle parent, const std::string& verb, const std::string& file,
                         const std::string& parameters = {}, const std::string& directory = {},
                         int showCommand = swShowNormal);
// Sets (nullptr: removes) the recorder; answers the previous one.
std::vector<TShellRequest>* SetShellRecorder(std::vector<TShellRequest>* recorder) noexcept;

}  // namespace vornel
