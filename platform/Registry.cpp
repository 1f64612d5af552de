// The parts of TRegistry both faces share: key paths.
#include "platform/Registry.h"

#include <string_view>

namespace vornel {

// The names of the path joined by single '\', without leading, trailing or
// doubled separators.
std::string TRegistry::FullPath(const std::string& key) const {
  std::string joined = (!key.empty() && key.front() == '\\') || !FKeyOpen ? key : FCurrentPath + "\\" + key;
  std::string result;
  std::string_view rest(joined);
  while (!rest.empty()) {
    const std::size_t cut = rest.find('\\');
    const std::string_view name = rest.substr(0, cut);
    if (!name.empty()) {
      if (!result.empty()) result += '\\';
      result += name;
    }
    if (cut == std::string_view::npos) break;
    rest.remove_prefix(cut + 1);
  }
  return result;
}

void TRegistry::SetRootKey(TRootKey root) {
  CloseKey();
  FRootKey = root;
}

bool TRegistry::OpenKey(const std::string& key, bool canCreate) {
  const std::string path = FullPath(key);
  CloseKey();
  return DoOpen(path, canCreate, false);
}

bool TRegistry::OpenKeyReadOnly(const std::string& key) {
  const std::string path = FullPath(key);
  CloseKey();
  return DoOpen(path, false, true);
}

bool TRegistry::ReadBool(const std::string& name) { return ReadInteger(name) != 0; }
void TRegistry::WriteBool(const std::string& name, bool value) { WriteInteger(name, value ? 1 : 0); }

}  // namespace vornel
