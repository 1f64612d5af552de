// The fxp program file: the current program of a plug-in, every number
// big-endian, as its parameters ("FxCk") or as the plug-in's opaque chunk
// ("FPCh").
#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <memory>

#include "host/DVSTHost.h"
#include "platform/SysUtils.h"

namespace vornel {

// Both targets are little-endian: a swapped value is stored in file order.
static_assert(std::endian::native == std::endian::little);

namespace {

constexpr int kMaxProgramNameChars = 26;  // of the 28-byte field

std::uint32_t Swapped(std::uint32_t value) noexcept {
  SwapBytes32(value);
  return value;
}
std::uint32_t Swapped(std::int32_t value) noexcept { return Swapped(static_cast<std::uint32_t>(value)); }

}  // namespace

void SwapBytes32(std::uint32_t& value) noexcept {
  value = (value >> 24) | ((value >> 8) & 0x0000FF00u) | ((value << 8) & 0x00FF0000u) | (value << 24);
}

namespace {

// The fields both variants share, swapped; byteSize is left to the caller.
void FillHead(TFxProgramHead& head, std::int32_t fxMagic, std::int32_t fxID, std::int32_t fxVersion,
              std::int32_t numParams, const std::string& name) {
  head = TFxProgramHead{};
  head.chunkMagic = Swapped(PackFourChars('C', 'c', 'n', 'K'));
  head.fxMagic = Swapped(fxMagic);
  head.version = Swapped(std::int32_t{1});
  head.fxID = Swapped(fxID);
  head.fxVersion = Swapped(fxVersion);
  head.numParams = Swapped(numParams);
  std::memcpy(head.prgName, name.data(), std::min<std::size_t>(name.size(), kMaxProgramNameChars));
}

// The identifier Open took from the record; the record's own while the
// object has not been opened.
std::int32_t PresetID(const std::string& uID, PVstEffect effect) {
  if (uID.size() == 4) return PackFourChars(uID[0], uID[1], uID[2], uID[3]);
  return effect ? effect->uniqueID : 0;
}

}  // namespace

void TVstPlugIn::FillProgramRecord(std::int32_t programNr, TFxProgram& rec) {
  SetProgramNr(programNr);
  const PVstEffect effect = Effect;
  FillHead(rec.Head, PackFourChars('F', 'x', 'C', 'k'), PresetID(FuID, effect), effect ? effect->version : 0,
           FNumParams, GetProgramName());
  rec.Params.assign(static_cast<std::size_t>(FNumParams > 0 ? FNumParams : 0), 0u);
  for (std::int32_t i = 0; i < FNumParams; ++i) rec.Params[static_cast<std::size_t>(i)] =
      Swapped(std::bit_cast<std::uint32_t>(GetParameter(i)));
  rec.Head.byteSize = Swapped(static_cast<std::int32_t>(4 * rec.Params.size() + 48));
}

void TVstPlugIn::SavePresetToStream(TStream& stream) {
  stream.SetPosition(0);
  const PVstEffect effect = Effect;
  if (!effect) return;
  if (EffectOptions().Contains(effFlagsProgramChunks)) {
    TFxProgramHead head;
    FillHead(head, PackFourChars('F', 'P', 'C', 'h'), PresetID(FuID, effect), effect->version, FNumParams,
             GetProgramName());
    void* data = nullptr;
    std::int32_t size = GetChunk(data, true);
    // Only a chunk with an address and a size of 0 or more has bytes to write.
    if (!data || size < 0) size = 0;
    const std::uint32_t sizeField = Swapped(size);
    head.byteSize = Swapped(size + 52);
    stream.WriteBuffer(&head, sizeof head);
    stream.WriteBuffer(&sizeField, sizeof sizeField);
    if (size > 0) stream.WriteBuffer(data, size);
    return;
  }
  TFxProgram rec;
  FillProgramRecord(GetProgramNr(), rec);
  stream.WriteBuffer(&rec.Head, sizeof rec.Head);
  if (!rec.Params.empty())
    stream.WriteBuffer(rec.Params.data(), static_cast<std::int64_t>(rec.Params.size() * sizeof(std::uint32_t)));
}

void TVstPlugIn::SavePreset(const std::string& fileName) {
  // Beside the target, so the rename stays on one file system.
  const std::string temporary =
      Format("%s.%08X.tmp", fileName.c_str(), static_cast<unsigned>(Random(0x7FFFFFFF)));
  std::unique_ptr<TFileStream> stream;
  try {
    stream = std::make_unique<TFileStream>(temporary, TFileMode::fmCreate);
  } catch (const EFCreateError& e) {
    // The message names the file the caller asked for, with the system's reason.
    const std::string prefix = "Cannot create file \"" + temporary + "\". ";
    const std::string& message = e.Message();
    const std::string reason = message.compare(0, prefix.size(), prefix) == 0 ? message.substr(prefix.size()) : message;
    throw EFCreateError("Cannot create file \"" + fileName + "\". " + reason);
  }
  try {
    SavePresetToStream(*stream);
    stream.reset();
  } catch (...) {
    stream.reset();
    RemoveFile(temporary);
    throw;
  }
  if (!RenameFileReplacing(temporary, fileName)) {
    const int error = errno;
    RemoveFile(temporary);
    throw EFCreateError("Cannot create file \"" + fileName + "\". " + SystemErrorText(error));
  }
}

}  // namespace vornel
