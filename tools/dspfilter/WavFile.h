// Reading and writing RIFF WAVE files of integer PCM (8, 16 or 24 bits, any
// number of channels), the formats the player hands its DSP plug-ins.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace vornel {

class EWavError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct TWavAudio {
  std::int32_t SampleRate = 44100;
  std::int32_t Channels = 2;
  std::int32_t BitsPerSample = 16;
  // Interleaved frames as the file stores them: little-endian, 8-bit
  // unsigned, 16- and 24-bit two's complement.
  std::vector<std::uint8_t> Data;

  std::int32_t BytesPerFrame() const noexcept { return Channels * (BitsPerSample / 8); }
  std::int64_t Frames() const noexcept { return BytesPerFrame() ? std::int64_t(Data.size()) / BytesPerFrame() : 0; }
};

// Parses a whole file image; raises EWavError with what is wrong (not RIFF,
// no fmt or data chunk, a format other than integer PCM, unsupported bits,
// truncated chunks).
TWavAudio ParseWav(const std::vector<std::uint8_t>& bytes);
// The file image of the audio: a 44-byte header and the data.
std::vector<std::uint8_t> FormatWav(const TWavAudio& audio);

TWavAudio ReadWavFile(const std::string& path);
void WriteWavFile(const std::string& path, const TWavAudio& audio);

// A logarithmic sine sweep from f0 to f1 Hz over the given seconds, at 0.5 of
// full scale, the same on every channel.
TWavAudio MakeSweep(std::int32_t sampleRate, std::int32_t channels, std::int32_t bitsPerSample, double seconds,
                    double f0, double f1);

}  // namespace vornel
