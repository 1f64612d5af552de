/*
 * Turns WAVE files into interleaved PCM and back, and synthesizes a sweep in the same form.
 * Reading loads the whole file into memory and walks its chunks, where fmt must come before data
 * because the frame size depends on it. Writing builds the complete image first and only then
 * opens the output. TWavAudio is what passes between these steps, with samples kept as raw
 * little-endian bytes. Format and stream errors leave as EWavError, and the functions that take a
 * path put it in the message.
 */
#include "tools/dspfilter/WavFile.h"

#include <cerrno>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

namespace vornel {

namespace {

constexpr std::uint16_t kFormatPcm = 1;
constexpr std::uint16_t kFormatExtensible = 0xFFFE;

// Bytes promote to signed int, so the top one is made unsigned before its shift by 24; a value of
// 0x80 or more would not fit otherwise. Assembling byte by byte also works at unaligned offsets
// and on any host byte order.
std::uint32_t Get32(const std::uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | std::uint32_t(p[3]) << 24; }
std::uint16_t Get16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void Put16(std::vector<std::uint8_t>& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void PutTag(std::vector<std::uint8_t>& out, const char* tag) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(tag[i]));
}

std::string SystemReason() { return std::strerror(errno); }

}  // namespace

TWavAudio ParseWav(const std::vector<std::uint8_t>& bytes) {
  if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
    throw EWavError("not a RIFF WAVE file");
  TWavAudio audio;
  bool haveFormat = false, haveData = false;
  std::size_t pos = 12;
  // The loop condition guarantees a full 8-byte chunk header, so the subtraction of body below
  // cannot wrap. Fewer than 8 trailing bytes end the walk quietly, and chunks after the first data
  // chunk are not read.
  while (pos + 8 <= bytes.size() && !haveData) {
    const std::uint8_t* chunk = bytes.data() + pos;
    const std::uint32_t size = Get32(chunk + 4);
    const std::size_t body = pos + 8;
    if (size > bytes.size() - body) {
      // A data chunk cut short by an interrupted writer: take the whole frames there are.
      if (std::memcmp(chunk, "data", 4) != 0) throw EWavError("truncated chunk");
    }
    const std::size_t available = std::min<std::size_t>(size, bytes.size() - body);
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      if (available < 16) throw EWavError("fmt chunk too short");
      std::uint16_t format = Get16(chunk + 8);
      audio.Channels = Get16(chunk + 10);
      audio.SampleRate = static_cast<std::int32_t>(Get32(chunk + 12));
      audio.BitsPerSample = Get16(chunk + 22);
      if (format == kFormatExtensible) {
        if (available < 40) throw EWavError("extensible fmt chunk too short");
        // The extracted tag replaces the extensible marker, so both header forms go through the
        // same PCM check below.
        format = Get16(chunk + 8 + 24);  // the sub-format GUID starts with the format tag
      }
      if (format != kFormatPcm) throw EWavError("only integer PCM is supported (format " + std::to_string(format) + ")");
      // Together with the channel check, this makes the frame size at least one byte, which the
      // division in the data branch relies on.
      if (audio.BitsPerSample != 8 && audio.BitsPerSample != 16 && audio.BitsPerSample != 24)
        throw EWavError("only 8, 16 and 24 bits per sample are supported, not " + std::to_string(audio.BitsPerSample));
      if (audio.Channels < 1) throw EWavError("no channels");
      if (audio.SampleRate < 1) throw EWavError("bad sample rate");
      haveFormat = true;
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      if (!haveFormat) throw EWavError("data chunk before the fmt chunk");
      const std::size_t frameBytes = static_cast<std::size_t>(audio.BytesPerFrame());
      // With 10 bytes available and 4-byte frames, 8 are kept and the partial frame is dropped.
      const std::size_t whole = available / frameBytes * frameBytes;
      audio.Data.assign(chunk + 8, chunk + 8 + whole);
      haveData = true;
    }
    // Unknown chunks are skipped here too. A body of 5 bytes advances by 6.
    pos = body + size + (size & 1);  // chunks are padded to even sizes
  }
  if (!haveFormat) throw EWavError("no fmt chunk");
  if (!haveData) throw EWavError("no data chunk");
  return audio;
}

std::vector<std::uint8_t> FormatWav(const TWavAudio& audio) {
  const auto dataBytes = static_cast<std::uint32_t>(audio.Data.size());
  std::vector<std::uint8_t> out;
  out.reserve(44 + audio.Data.size() + 1);
  PutTag(out, "RIFF");
  // The RIFF size counts everything after its own field, including the pad byte, while the data
  // size leaves the pad out. For 3 data bytes these are 40 and 3, in a file of 48 bytes.
  Put32(out, 36 + dataBytes + (dataBytes & 1));
  PutTag(out, "WAVE");
  PutTag(out, "fmt ");
  Put32(out, 16);
  Put16(out, kFormatPcm);
  Put16(out, static_cast<std::uint16_t>(audio.Channels));
  Put32(out, static_cast<std::uint32_t>(audio.SampleRate));
  Put32(out, static_cast<std::uint32_t>(audio.SampleRate * audio.BytesPerFrame()));
  Put16(out, static_cast<std::uint16_t>(audio.BytesPerFrame()));
  Put16(out, static_cast<std::uint16_t>(audio.BitsPerSample));
  PutTag(out, "data");
  Put32(out, dataBytes);
  out.insert(out.end(), audio.Data.begin(), audio.Data.end());
  if (dataBytes & 1) out.push_back(0);
  return out;
}

TWavAudio ReadWavFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw EWavError("cannot open " + path + ": " + SystemReason());
  // The extra parentheses keep this from being parsed as a function declaration. Stream buffer
  // iterators deliver raw bytes without skipping whitespace.
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) throw EWavError("cannot read " + path + ": " + SystemReason());
  try {
    return ParseWav(bytes);
  } catch (const EWavError& e) {
    throw EWavError(path + ": " + e.what());
  }
}

void WriteWavFile(const std::string& path, const TWavAudio& audio) {
  // Formatting comes before the open, which truncates, so an exception while building the image
  // leaves an existing file untouched.
  const std::vector<std::uint8_t> bytes = FormatWav(audio);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) throw EWavError("cannot create " + path + ": " + SystemReason());
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // Closing flushes the buffered bytes, so a late write error is still seen by the check below;
  // the destructor would not report it.
  out.close();
  if (!out) throw EWavError("cannot write " + path + ": " + SystemReason());
}

TWavAudio MakeSweep(std::int32_t sampleRate, std::int32_t channels, std::int32_t bitsPerSample, double seconds,
                    double f0, double f1) {
  TWavAudio audio;
  audio.SampleRate = sampleRate;
  audio.Channels = channels;
  audio.BitsPerSample = bitsPerSample;
  const auto frames = static_cast<std::int64_t>(seconds * sampleRate);
  const int bytes = bitsPerSample / 8;
  audio.Data.resize(static_cast<std::size_t>(frames * channels * bytes));
  const double k = std::log(f1 / f0);
  const double pi = 3.14159265358979323846;
  // For 16 bits this is 32767, so half scale is 16383.5.
  const double full = std::ldexp(1.0, bitsPerSample - 1) - 1.0;
  std::uint8_t* p = audio.Data.data();
  for (std::int64_t i = 0; i < frames; ++i) {
    const double t = double(i) / sampleRate;
    // Phase of an exponential sweep: 2 pi f0 T / k (e^(k t / T) - 1).
    const double phase = 2.0 * pi * f0 * seconds / k * (std::exp(k * t / seconds) - 1.0);
    const auto v = static_cast<std::int32_t>(std::nearbyint(0.5 * full * std::sin(phase)));
    for (std::int32_t c = 0; c < channels; ++c) {
      const std::int32_t stored = bytes == 1 ? v + 128 : v;
      // The shift works on the unsigned pattern and emits the low byte first: -2 in 16 bits
      // becomes FE FF.
      for (int b = 0; b < bytes; ++b) *p++ = static_cast<std::uint8_t>(static_cast<std::uint32_t>(stored) >> (8 * b));
    }
  }
  return audio;
}

}  // namespace vornel
