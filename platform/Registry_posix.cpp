// TRegistry on Linux: a store of text files, one per root key.
//
// File format (UTF-8 or any bytes; one record per line):
//   key "SOFTWARE\Vst"
//   string "VstPluginsPath" "/usr/lib/vst"
//   integer "Visible" 1
// A value line belongs to the key line above it. Inside quotes every byte
// below 0x20, 0x7F, '"' and '%' is written as %XX (two hex digits), so no
// name or text can break a line or a field. Lines that do not parse are
// ignored. Keys are stored with every key on their way: a key's parents
// exist as keys too.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/Registry.h"

namespace vornel {

namespace {

struct TStoreValue {
  std::string Name;
  bool IsString = false;
  std::int32_t Integer = 0;
  std::string Text;
};

struct TStoreKey {
  std::string Path;  // names joined by '\', as first written
  std::vector<TStoreValue> Values;
};

using TStore = std::vector<TStoreKey>;

// One lock for the whole process guards both the folder choice and the files. std::mutex is not
// recursive, so the functions whose names end in Locked expect the caller to hold it and must not
// call SetRegistryFolder or RegistryFolder.
std::mutex& StoreLock() {
  static std::mutex lock;
  return lock;
}

std::string& FolderOverride() {
  static std::string folder;
  return folder;
}

const char* RootFileName(TRootKey root) {
  switch (root) {
    case rkClassesRoot: return "HKEY_CLASSES_ROOT.txt";
    case rkCurrentUser: return "HKEY_CURRENT_USER.txt";
    case rkLocalMachine: return "HKEY_LOCAL_MACHINE.txt";
    case rkUsers: return "HKEY_USERS.txt";
  }
  return "HKEY_CURRENT_USER.txt";
}

// The first choice that is not empty wins; a variable that is set but empty counts as unset. The
// last resort is a folder relative to the working directory.
std::string FolderLocked() {
  if (!FolderOverride().empty()) return FolderOverride();
  if (const char* dir = std::getenv("VORNEL_REGISTRY_DIR"); dir && *dir) return dir;
  if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config)
    return std::string(config) + "/vornel/registry";
  if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.config/vornel/registry";
  return "vornel-registry";
}

// ---- quoting

std::string Quote(std::string_view text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out = "\"";
  for (const char ch : text) {
    // Plain char may be signed: without the cast a byte such as 0xC3 would be negative, pass the <
    // 0x20 test and be escaped with a negative table index. With it, bytes from 0x80 up are stored
    // as they are, while '%' (0x25) becomes %25.
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c == 0x7F || c == '"' || c == '%') {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += ch;
    }
  }
  return out + "\"";
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Reads a quoted field at the start of Line (after blanks) and moves past it.
std::optional<std::string> Unquote(std::string_view& line) {
  while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
  if (line.empty() || line.front() != '"') return std::nullopt;
  std::string out;
  std::size_t i = 1;
  for (; i < line.size() && line[i] != '"'; ++i) {
    if (line[i] != '%') {
      out += line[i];
      continue;
    }
    // Both hex digits must lie inside the line, so a line that ends right after "%2" is rejected
    // before line[i + 2] is read.
    if (i + 2 >= line.size()) return std::nullopt;
    const int hi = HexValue(line[i + 1]), lo = HexValue(line[i + 2]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out += static_cast<char>(hi * 16 + lo);
    i += 2;
  }
  if (i >= line.size()) return std::nullopt;
  line.remove_prefix(i + 1);
  return out;
}

std::string_view Word(std::string_view& line) {
  while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
  std::size_t n = 0;
  while (n < line.size() && line[n] != ' ') ++n;
  const std::string_view word = line.substr(0, n);
  line.remove_prefix(n);
  return word;
}

std::optional<std::int32_t> ParseInteger(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  if (text.empty()) return std::nullopt;
  bool negative = false;
  if (text.front() == '-') {
    negative = true;
    text.remove_prefix(1);
  }
  // Ten digits are enough for 2147483648, and the limit keeps v far from overflowing long long.
  if (text.empty() || text.size() > 10) return std::nullopt;
  long long v = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + (c - '0');
  }
  // The sign is applied before the range check, so -2147483648 passes while 2147483648 is refused.
  if (negative) v = -v;
  if (v < INT32_MIN || v > INT32_MAX) return std::nullopt;
  return static_cast<std::int32_t>(v);
}

// ---- the store

TStoreKey* FindKey(TStore& store, std::string_view path) {
  // The result points into the vector and holds only until the next key is added.
  for (TStoreKey& key : store)
    if (SameText(key.Path, path)) return &key;
  return nullptr;
}

TStoreValue* FindValue(TStoreKey& key, std::string_view name) {
  for (TStoreValue& value : key.Values)
    if (SameText(value.Name, name)) return &value;
  return nullptr;
}

// The key and every parent on its way; the root ("") always exists.
TStoreKey& AddKey(TStore& store, const std::string& path) {
  // For "SOFTWARE\Vst" the first round cuts at 8 and adds "SOFTWARE"; the second finds no further
  // '\' and adds the whole path. Keys that exist already keep their values.
  std::size_t from = 0;
  for (;;) {
    const std::size_t cut = path.find('\\', from);
    const std::string prefix = path.substr(0, cut);
    if (!FindKey(store, prefix)) store.push_back(TStoreKey{prefix, {}});
    if (cut == std::string::npos) break;
    from = cut + 1;
  }
  // Looked up afresh because push_back may have moved the keys.
  return *FindKey(store, path);
}

std::string FilePathLocked(TRootKey root) { return FolderLocked() + "/" + RootFileName(root); }

TStore LoadLocked(TRootKey root) {
  TStore store;
  // The root entry comes first so that current has a target before the first key line; value lines
  // at the top of the file belong to the root.
  store.push_back(TStoreKey{"", {}});
  std::FILE* f = std::fopen(FilePathLocked(root).c_str(), "rb");
  if (!f) return store;
  std::string content;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) content.append(buffer, n);
  std::fclose(f);

  TStoreKey* current = &store.front();
  std::string_view rest(content);
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const std::string_view kind = Word(line);
    if (kind == "key") {
      // AddKey may move the keys, so current is taken again from its result and the old pointer is
      // not used after it.
      if (auto path = Unquote(line)) current = &AddKey(store, *path);
    } else if (kind == "string" || kind == "integer") {
      auto name = Unquote(line);
      if (!name) continue;
      TStoreValue value;
      value.Name = *name;
      if (kind == "string") {
        auto text = Unquote(line);
        if (!text) continue;
        value.IsString = true;
        value.Text = *text;
      } else {
        auto number = ParseInteger(line);
        if (!number) continue;
        value.Integer = *number;
      }
      // A name that occurs twice in a key keeps its first position and takes the last value.
      if (TStoreValue* existing = FindValue(*current, value.Name))
        *existing = value;
      else
        current->Values.push_back(value);
    }
  }
  return store;
}

bool MakeFolders(const std::string& folder) {
  // Starting at 1 skips the empty part before a leading '/': "/a/b" makes "/a" and then "/a/b". A
  // folder that exists already is no failure.
  for (std::size_t i = 1; i <= folder.size(); ++i) {
    if (i < folder.size() && folder[i] != '/') continue;
    const std::string part = folder.substr(0, i);
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  return true;
}

// Written beside the file and renamed over it once every byte is on disk.
bool SaveLocked(TRootKey root, const TStore& store) {
  std::string text = "# Vornel registry store; see platform/Registry_posix.cpp for the format.\n";
  for (const TStoreKey& key : store) {
    if (key.Path.empty() && key.Values.empty()) continue;
    text += "key " + Quote(key.Path) + "\n";
    for (const TStoreValue& value : key.Values) {
      if (value.IsString)
        text += "string " + Quote(value.Name) + " " + Quote(value.Text) + "\n";
      else
        text += "integer " + Quote(value.Name) + " " + std::to_string(value.Integer) + "\n";
    }
  }
  const std::string folder = FolderLocked();
  if (!MakeFolders(folder)) return false;
  const std::string target = FilePathLocked(root);
  // The process id keeps two processes from writing the same temporary file. It lies in the
  // target's folder because rename cannot cross file systems.
  const std::string temporary = target + "." + std::to_string(getpid()) + ".tmp";
  const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (fd < 0) return false;
  bool ok = true;
  // write may take just part of the text, so done counts what is stored and the next round
  // continues there; a call interrupted by a signal is repeated.
  for (std::size_t done = 0; ok && done < text.size();) {
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) done += static_cast<std::size_t>(n);
  }
  // The data must reach the disk before the rename, or a crash could leave the final name on an
  // incomplete file.
  ok = ok && fsync(fd) == 0;
  // close stands on the left of && so that the descriptor is released even when an earlier step
  // failed.
  ok = close(fd) == 0 && ok;
  ok = ok && std::rename(temporary.c_str(), target.c_str()) == 0;
  if (!ok) unlink(temporary.c_str());
  return ok;
}

}  // namespace

// Takes effect for existing TRegistry objects too: they hold a root and a path and load the file
// again whenever they read or write.
void SetRegistryFolder(const std::string& folder) {
  std::lock_guard<std::mutex> hold(StoreLock());
  FolderOverride() = folder;
}

std::string RegistryFolder() {
  std::lock_guard<std::mutex> hold(StoreLock());
  return FolderLocked();
}

struct TRegistry::TImpl {};

TRegistry::TRegistry() : FImpl(nullptr) {}
TRegistry::~TRegistry() { CloseKey(); }

void TRegistry::CloseKey() noexcept {
  FKeyOpen = false;
  FReadOnly = false;
  FCurrentPath.clear();
}

// The caller has closed the previous key, so returning false leaves no key open. A key to be
// created is saved before the fields change. The empty path finds the root entry, so opening the
// root succeeds even without a file.
bool TRegistry::DoOpen(const std::string& path, bool canCreate, bool readOnly) {
  std::lock_guard<std::mutex> hold(StoreLock());
  TStore store = LoadLocked(FRootKey);
  if (!FindKey(store, path)) {
    if (!canCreate) return false;
    AddKey(store, path);
    if (!SaveLocked(FRootKey, store)) return false;
  }
  FKeyOpen = true;
  FReadOnly = readOnly;
  FCurrentPath = path;
  return true;
}

bool TRegistry::KeyExists(const std::string& key) {
  const std::string path = FullPath(key);
  std::lock_guard<std::mutex> hold(StoreLock());
  TStore store = LoadLocked(FRootKey);
  return FindKey(store, path) != nullptr;
}

// With no key open FCurrentPath is empty and finds the root entry; key is null when the open key
// is no longer in the file.
bool TRegistry::ValueExists(const std::string& name) {
  std::lock_guard<std::mutex> hold(StoreLock());
  TStore store = LoadLocked(FRootKey);
  TStoreKey* key = FindKey(store, FCurrentPath);
  return key && FindValue(*key, name);
}

std::int32_t TRegistry::ReadInteger(const std::string& name) {
  std::lock_guard<std::mutex> hold(StoreLock());
  TStore store = LoadLocked(FRootKey);
  TStoreKey* key = FindKey(store, FCurrentPath);
  TStoreValue* value = key ? FindValue(*key, name) : nullptr;
  if (!value) throw ERegistryException("Failed to get data for '" + name + "'");
  if (value->IsString) throw ERegistryException("Invalid data type for '" + name + "'");
  return value->Integer;
}

std::string TRegistry::ReadString(const std::string& name) {
  std::lock_guard<std::mutex> hold(StoreLock());
  TStore store = LoadLocked(FRootKey);
  TStoreKey* key = FindKey(store, FCurrentPath);
  TStoreValue* value = key ? FindValue(*key, name) : nullptr;
  if (!value) return {};
  if (!value->IsString) throw ERegistryException("Invalid data type for '" + name + "'");
  return value->Text;
}

namespace {
// Load, change and save run under one hold of the lock, so two threads cannot lose each other's
// writes. fill must set every field but the name, because an existing value may have held the
// other type.
template <class Fill>
bool WriteValue(TRootKey root, const std::string& path, const std::string& name, Fill fill) {
  std::lock_guard<std::mutex> hold(StoreLock());
  TStore store = LoadLocked(root);
  TStoreKey* key = FindKey(store, path);
  if (!key) return false;  // removed by someone else since it was opened
  TStoreValue* value = FindValue(*key, name);
  if (!value) {
    key->Values.push_back(TStoreValue{name, false, 0, {}});
    value = &key->Values.back();
  }
  fill(*value);
  return SaveLocked(root, store);
}
}  // namespace

void TRegistry::WriteInteger(const std::string& name, std::int32_t value) {
  // FReadOnly is tested first, so a read-only key is refused without touching the file. With no
  // key open it is false and the value goes to the root.
  if (FReadOnly || !WriteValue(FRootKey, FCurrentPath, name, [&](TStoreValue& v) {
        v.IsString = false;
        v.Integer = value;
        v.Text.clear();
      }))
    throw ERegistryException("Failed to set data for '" + name + "'");
}

void TRegistry::WriteString(const std::string& name, const std::string& value) {
  if (FReadOnly || !WriteValue(FRootKey, FCurrentPath, name, [&](TStoreValue& v) {
        v.IsString = true;
        v.Integer = 0;
        v.Text = value;
      }))
    throw ERegistryException("Failed to set data for '" + name + "'");
}

}  // namespace vornel
