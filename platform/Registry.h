// Registry access in the form library's shape: a root key, one open key at a
// time, typed values read and written by name.
//
// Windows: the system registry (RegOpenKeyExA and friends). Linux: a store of
// text files, one per root key, in a folder chosen by SetRegistryFolder, else
// by the environment variable VORNEL_REGISTRY_DIR, else
// $XDG_CONFIG_HOME/vornel/registry (or ~/.config/vornel/registry). Key and
// value names compare without regard to ASCII case, as on Windows; every
// write replaces its file in one step (a temporary file renamed over it), so
// a reader never sees half a file.
//
//   TRegistry reg;
//   reg.SetRootKey(rkLocalMachine);
//   if (reg.OpenKeyReadOnly("SOFTWARE\\Vst") && reg.ValueExists("VstPluginsPath"))
//     dir = reg.ReadString("VstPluginsPath");
//
// Not shared between threads: each thread uses its own TRegistry (the store
// behind them is safe to use from several at once).
#pragma once

#include <cstdint>
#include <string>

#include "platform/Classes.h"
#include "platform/SysUtils.h"

namespace vornel {

VORNEL_EXCEPTION(ERegistryException, Exception)  // a value that cannot be read or written

enum TRootKey : std::uint8_t { rkClassesRoot, rkCurrentUser, rkLocalMachine, rkUsers };

class TRegistry : public TObject {
 public:
  TRegistry();  // root rkCurrentUser, no key open
  ~TRegistry() override;
  TRegistry(const TRegistry&) = delete;
  TRegistry& operator=(const TRegistry&) = delete;

  TRootKey RootKey() const noexcept { return FRootKey; }
  void SetRootKey(TRootKey root);  // closes an open key
  // The open key's path below the root; empty when none is open.
  const std::string& CurrentPath() const noexcept { return FCurrentPath; }

  // Key paths use '\' between names. A path that starts with '\' is taken
  // from the root, any other from the open key (from the root when none is
  // open). Opening closes the key that was open before, also when it fails.
  // CanCreate creates the key and its parents when missing.
  bool OpenKey(const std::string& key, bool canCreate);
  bool OpenKeyReadOnly(const std::string& key);
  void CloseKey() noexcept;
  bool KeyExists(const std::string& key);

  // Values of the open key (of the root when none is open).
  bool ValueExists(const std::string& name);
  // ERegistryException "Failed to get data for '<name>'" when the value is
  // missing, "Invalid data type for '<name>'" when it holds another type.
  // A Boolean is an integer value, true when not 0.
  bool ReadBool(const std::string& name);
  std::int32_t ReadInteger(const std::string& name);
  // A missing value reads as the empty text.
  std::string ReadString(const std::string& name);
  // ERegistryException "Failed to set data for '<name>'" when the value
  // cannot be written (no key open for writing, a store that cannot be saved).
  void WriteBool(const std::string& name, bool value);
  void WriteInteger(const std::string& name, std::int32_t value);
  void WriteString(const std::string& name, const std::string& value);

 private:
  std::string FullPath(const std::string& key) const;
  bool DoOpen(const std::string& path, bool canCreate, bool readOnly);

  struct TImpl;
  TImpl* FImpl;
  TRootKey FRootKey = rkCurrentUser;
  std::string FCurrentPath;
  bool FKeyOpen = false;
  bool FReadOnly = false;
};

#if !defined(_WIN32)
// The folder of the Linux store; an empty text goes back to the environment's
// choice. Tests point it at a folder of their own.
void SetRegistryFolder(const std::string& folder);
std::string RegistryFolder();
#endif

}  // namespace vornel
