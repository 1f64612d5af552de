// Programs and chunks, and the closing steps of reading the module's settings.
#include "framework/DVSTPrograms.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <vector>

#include "framework/DVSTParameters.h"
#include "platform/SysUtils.h"

namespace vornel {

namespace {
TCustomVSTModule* ModuleOf(TCollection* collection) noexcept {
  auto* programs = dynamic_cast<TCustomVstPrograms*>(collection);
  return programs ? programs->VSTModule : nullptr;
}
}  // namespace

// ---------------------------------------------------------------- program item

TCustomVstProgram::TCustomVstProgram(TCollection* collection) : TCollectionItem(collection) {
  FDisplayName = "Init";
  VSTModule = ModuleOf(collection);
  if (VSTModule) {
    VSTModule->GetEffect()->numPrograms = collection->Count();
    ParameterValues.SetLength(VSTModule->numParams());
  }
  ChunkData = new TMemoryStream();
}

TCustomVstProgram::~TCustomVstProgram() {
  ParameterValues.SetLength(0);
  delete ChunkData;
  ChunkData = nullptr;
  // Still in the collection here; the count follows the items.
  if (VSTModule && Collection()) VSTModule->GetEffect()->numPrograms = Collection()->Count() - 1;
}

void TCustomVstProgram::SetDisplayName(const std::string& name) { FDisplayName = name.substr(0, 50); }

void TCustomVstProgram::SetParameter(std::int32_t Index, float Value) {
  const int count = VSTModule ? VSTModule->numParams() : 0;
  if (Index < 0 || Index >= count || Index >= ParameterValues.Length()) throw Exception("Index out of bounds");
  ParameterValues[Index] = Value;
}

float TCustomVstProgram::GetParameter(std::int32_t Index) {
  const int count = VSTModule ? VSTModule->numParams() : 0;
  if (Index < 0 || Index >= count || Index >= ParameterValues.Length()) throw Exception("Index out of bounds");
  return ParameterValues[Index];
}

void TCustomVstProgram::AssignTo(TPersistent& dest) const {
  auto* other = dynamic_cast<TCustomVstProgram*>(&dest);
  if (!other) {
    TCollectionItem::AssignTo(dest);  // cannot assign
    return;
  }
  // Values through the checked accessors on both sides; chunk and events stay.
  auto& self = const_cast<TCustomVstProgram&>(*this);
  if (ParameterValues.Length() > 0) {
    other->ParameterValues.SetLength(ParameterValues.Length());
    for (int i = 0; i < ParameterValues.Length(); ++i) other->SetParameter(i, self.GetParameter(i));
  }
  other->SetDisplayName(FDisplayName);
}

const TClassInfo& TCustomVstProgram::StaticClassInfo() {
  using P = TCustomVstProgram;
  static const TClassInfo info =
      TClassInfo("TCustomVstProgram", &TCollectionItem::StaticClassInfo())
          .SetItemFactory([](TCollection* c) -> TCollectionItem* { return new TCustomVstProgram(c); })
          .Property("DisplayName", &P::SetDisplayName)
          .Field("OnInitialize", &P::OnInitialize)
          .Field("OnStoreChunk", &P::OnStoreChunk)
          .Field("OnLoadChunk", &P::OnLoadChunk);
  return info;
}
const TClassInfo& TCustomVstProgram::ClassInfo() const { return StaticClassInfo(); }

// ---------------------------------------------------------------- program collection

TCustomVstPrograms::TCustomVstPrograms(TCustomVSTModule* module)
    : TOwnedCollection(module, TCustomVstProgram::StaticClassInfo()), VSTModule(module) {}

TCustomVstPrograms::~TCustomVstPrograms() {
  // The items reach the module through this collection while they go.
  Clear();
}

TCustomVstProgram* TCustomVstPrograms::GetItem(int Index) const {
  return static_cast<TCustomVstProgram*>(TCollection::GetItem(Index));
}

const TClassInfo& TCustomVstPrograms::StaticClassInfo() {
  static const TClassInfo info("TCustomVstPrograms", &TOwnedCollection::StaticClassInfo());
  return info;
}
const TClassInfo& TCustomVstPrograms::ClassInfo() const { return StaticClassInfo(); }

// ---------------------------------------------------------------- module operations

void TCustomVSTModule::SetCurrentProgram(std::int32_t Value) {
  if (Value >= 0 && Value < numPrograms()) {
    if (OnBeforeProgramChange.Assigned()) OnBeforeProgramChange(this);
    CurrentProgram = Value;
    if (OnAfterProgramChange.Assigned()) OnAfterProgramChange(this);
    // Re-send the program's values; each is read afresh, since a change
    // handler may alter the program. The first failure ends the loop quietly.
    try {
      for (int i = 0; i < Programs->GetItem(CurrentProgram)->ParameterValues.Length(); ++i)
        SetParameter(i, Programs->GetItem(CurrentProgram)->ParameterValues[i]);
    } catch (...) {
    }
    EditorNeedsUpdate = true;
  }
  AudioMasterUpdateDisplay();
}

void TCustomVSTModule::SetCurrentProgramName(const std::string& Value) {
  if (CurrentProgram >= 0 && CurrentProgram < numPrograms()) {
    Programs->GetItem(CurrentProgram)->SetDisplayName(Value);
    EditorNeedsUpdate = true;
  }
  AudioMasterUpdateDisplay();
}

std::string TCustomVSTModule::GetCurrentProgramName() {
  if (CurrentProgram >= 0 && CurrentProgram < numPrograms()) return Programs->GetItem(CurrentProgram)->GetDisplayName();
  return {};
}

// ---------------------------------------------------------------- chunks
//
// A program chunk is the current program's ChunkData as it stands. A bank
// chunk is, for every program in index order, a 32-bit little-endian length
// and that many bytes; no header, no count, no padding. The memory GetChunk
// lends stays valid until the next chunk request or effClose (see the
// declaration).

namespace {

bool HasCurrentProgram(const TCustomVSTModule& module) {
  return module.CurrentProgram >= 0 && module.CurrentProgram < module.numPrograms() &&
         module.CurrentProgram < module.Programs->Count();
}

// The host takes the answer as a 32-bit byte count.
std::int32_t ChunkSize(TMemoryStream& stream) {
  const std::int64_t size = stream.Size();
  if (size > INT32_MAX) throw EWriteError("Chunk too large for the host");
  return static_cast<std::int32_t>(size);
}

void AppendLength(TMemoryStream& stream, std::int32_t length) {
  const auto u = static_cast<std::uint32_t>(length);
  const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(u), static_cast<std::uint8_t>(u >> 8),
                                 static_cast<std::uint8_t>(u >> 16), static_cast<std::uint8_t>(u >> 24)};
  stream.WriteBuffer(bytes, 4);
}

std::int32_t ReadLength(const std::uint8_t* at) {
  const std::uint32_t u = std::uint32_t(at[0]) | std::uint32_t(at[1]) << 8 | std::uint32_t(at[2]) << 16 |
                          std::uint32_t(at[3]) << 24;
  return static_cast<std::int32_t>(u);
}

struct TRecord {
  std::size_t Offset;
  std::size_t Length;
};

// Checks a whole bank before anything is loaded: exactly `count` records,
// each length field and each body inside the bytes the host handed over, no
// negative lengths. Bytes after the last record are not read: hosts store
// banks padded, and such a bank still loads. Refused banks raise EReadError.
std::vector<TRecord> SplitBank(const std::vector<std::uint8_t>& bank, int count) {
  std::vector<TRecord> records;
  records.reserve(static_cast<std::size_t>(count));
  std::size_t at = 0;
  for (int i = 0; i < count; ++i) {
    if (bank.size() - at < 4)
      throw EReadError(Format("Bank chunk truncated: no length for program %d of %d", i, count));
    const std::int32_t length = ReadLength(bank.data() + at);
    at += 4;
    if (length < 0) throw EReadError(Format("Bank chunk invalid: negative length for program %d", i));
    if (static_cast<std::size_t>(length) > bank.size() - at)
      throw EReadError(Format("Bank chunk truncated: program %d needs %d bytes, %d left", i, length,
                              static_cast<int>(bank.size() - at)));
    records.push_back({at, static_cast<std::size_t>(length)});
    at += static_cast<std::size_t>(length);
  }
  return records;
}

void LoadInto(TMemoryStream& stream, const std::uint8_t* bytes, std::size_t count) {
  stream.Clear();
  if (count) stream.WriteBuffer(bytes, static_cast<std::int64_t>(count));
  stream.SetPosition(0);
}

}  // namespace

std::int32_t TCustomVSTModule::GetChunk(void*& Data, bool isPreset) {
  Data = nullptr;
  if (numPrograms() <= 0) return 0;  // no program, no chunk
  if (isPreset) {
    if (!HasCurrentProgram(*this)) return 0;
    TCustomVstProgram* program = Programs->GetItem(CurrentProgram);
    program->ChunkData->SetPosition(0);
    if (program->OnStoreChunk.Assigned()) program->OnStoreChunk(program, CurrentProgram, true);
    const std::int32_t size = ChunkSize(*program->ChunkData);
    Data = size ? program->ChunkData->Memory() : nullptr;
    return size;
  }
  BankChunkData->Clear();
  for (int i = 0; i < numPrograms(); ++i) {
    TCustomVstProgram* program = Programs->GetItem(i);
    program->ChunkData->SetPosition(0);
    if (program->OnStoreChunk.Assigned()) program->OnStoreChunk(program, i, false);
    const std::int32_t size = ChunkSize(*program->ChunkData);
    AppendLength(*BankChunkData, size);
    if (size) BankChunkData->WriteBuffer(program->ChunkData->Memory(), size);
  }
  const std::int32_t size = ChunkSize(*BankChunkData);
  Data = size ? BankChunkData->Memory() : nullptr;
  return size;
}

std::int32_t TCustomVSTModule::SetChunk(void* Data, std::int32_t ByteSize, bool isPreset) {
  if (numPrograms() <= 0) return 0;  // nowhere to load a chunk
  if (ByteSize < 0) throw EReadError(Format("Chunk refused: negative size %d", ByteSize));
  if (!Data && ByteSize > 0) throw EReadError("Chunk refused: no data");
  // A copy first: the host may hand back the very memory GetChunk lent it,
  // which loading (or a chunk handler) frees or rewrites.
  const auto* first = static_cast<const std::uint8_t*>(Data);
  const std::vector<std::uint8_t> bytes(first, first + ByteSize);

  if (isPreset) {
    if (!HasCurrentProgram(*this)) throw EReadError("Chunk refused: no current program");
    TCustomVstProgram* program = Programs->GetItem(CurrentProgram);
    LoadInto(*program->ChunkData, bytes.data(), bytes.size());
    if (program->OnLoadChunk.Assigned()) program->OnLoadChunk(program, CurrentProgram, true);
  } else {
    const int count = std::min(numPrograms(), Programs->Count());
    const std::vector<TRecord> records = SplitBank(bytes, count);
    for (int i = 0; i < count; ++i) {
      TCustomVstProgram* program = Programs->GetItem(i);
      LoadInto(*program->ChunkData, bytes.data() + records[i].Offset, records[i].Length);
      if (program->OnLoadChunk.Assigned()) program->OnLoadChunk(program, i, false);
    }
    if (HasCurrentProgram(*this)) {
      TCustomVstProgram* program = Programs->GetItem(CurrentProgram);
      if (program->OnLoadChunk.Assigned()) program->OnLoadChunk(program, CurrentProgram, false);
    }
  }
  EditorNeedsUpdate = true;
  return ByteSize;
}

void TCustomVSTModule::ReadState(TSettingsReader& reader, const TSettingsObject& object) {
  TDataModule::ReadState(reader, object);  // the properties, in the resource's order
  for (int i = 0; i < Programs->Count(); ++i) {
    TCustomVstProgram* program = Programs->GetItem(i);
    if (program->OnInitialize.Assigned()) program->OnInitialize(program);
  }
  SetCurrentProgram(0);
  if (OnInitialize.Assigned()) OnInitialize(this);
}

}  // namespace vornel
