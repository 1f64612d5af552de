// The WAV files of the filter tool: a header written out by hand, round
// trips, the extensible format, and what a bad file is told.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/dspfilter/WavFile.h"

namespace {

using namespace vornel;

// Checks the WAV writer and reader against each other and against bytes written out by hand,
// mostly in memory and once through a real file. FormatWav turns audio into bytes, ParseWav turns
// bytes back or throws EWavError. Several tests take a good file and alter it at a fixed offset,
// which relies on the writer's 44-byte header: RIFF at 0, fmt at 12, data at 36, samples from 44.
std::vector<std::uint8_t> Bytes(std::initializer_list<int> list) {
  std::vector<std::uint8_t> out;
  for (int b : list) out.push_back(static_cast<std::uint8_t>(b));
  return out;
}

TEST(WavFile, HeaderOfTwoStereoFramesMatchesTheBytesOfTheFormat) {
  TWavAudio audio;
  audio.SampleRate = 44100;
  audio.Channels = 2;
  audio.BitsPerSample = 16;
  audio.Data = Bytes({1, 0, 2, 0, 3, 0, 4, 0});
  // Numbers are little-endian: 44100 is 0xAC44, stored 44 AC, and 44100 * 4 = 176400 is 0x2B110,
  // stored 10 B1 02 00.
  const std::vector<std::uint8_t> expected = Bytes({
      'R', 'I', 'F', 'F', 44, 0, 0, 0, 'W', 'A', 'V', 'E',                  // 36 + 8 data bytes
      'f', 'm', 't', ' ', 16, 0, 0, 0, 1, 0, 2, 0,                          // PCM, 2 channels
      0x44, 0xAC, 0, 0, 0x10, 0xB1, 2, 0, 4, 0, 16, 0,                      // 44100, 176400 B/s, 4, 16
      'd', 'a', 't', 'a', 8, 0, 0, 0, 1, 0, 2, 0, 3, 0, 4, 0,
  });
  EXPECT_EQ(FormatWav(audio), expected);
  const TWavAudio back = ParseWav(expected);
  EXPECT_EQ(back.SampleRate, 44100);
  EXPECT_EQ(back.Channels, 2);
  EXPECT_EQ(back.BitsPerSample, 16);
  EXPECT_EQ(back.Data, audio.Data);
  EXPECT_EQ(back.Frames(), 2);
}

TEST(WavFile, OddDataIsPaddedAndChunksBeforeDataAreSkipped) {
  TWavAudio mono8;
  mono8.Channels = 1;
  mono8.BitsPerSample = 8;
  mono8.Data = Bytes({128, 129, 127});
  std::vector<std::uint8_t> file = FormatWav(mono8);
  ASSERT_EQ(file.size(), 44u + 4u);  // one pad byte
  // The RIFF size includes the pad byte, yet parsing below must give back three data bytes, not
  // four.
  EXPECT_EQ(file[4], 36 + 3 + 1);
  // A LIST chunk of odd size between fmt and data, as editors write them.
  const std::vector<std::uint8_t> list = Bytes({'L', 'I', 'S', 'T', 3, 0, 0, 0, 'a', 'b', 'c', 0});
  // Offset 36 is where the data chunk starts. A reader that forgot the LIST chunk's own pad byte
  // would look for data one byte early.
  file.insert(file.begin() + 36, list.begin(), list.end());
  EXPECT_EQ(ParseWav(file).Data, mono8.Data);
}

TEST(WavFile, ExtensibleIntegerPcmIsRead) {
  // The RIFF size and the byte rate are left at zero, so the reader has to manage without them.
  // The tag 0xFFFE marks the extensible format.
  std::vector<std::uint8_t> file = Bytes({
      'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 40, 0, 0, 0,
      0xFE, 0xFF, 6, 0, 0x80, 0xBB, 0, 0, 0, 0, 0, 0, 18, 0, 24, 0,  // 6 channels, 48000, 24 bits
      22, 0, 24, 0, 0x3F, 0, 0, 0,                                    // extension: valid bits, mask
      1, 0, 0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71,  // the PCM sub-format
      'd', 'a', 't', 'a', 18, 0, 0, 0,
  });
  // One frame: 6 channels of 3 bytes.
  for (int i = 0; i < 18; ++i) file.push_back(static_cast<std::uint8_t>(i));
  const TWavAudio audio = ParseWav(file);
  EXPECT_EQ(audio.Channels, 6);
  EXPECT_EQ(audio.SampleRate, 48000);
  EXPECT_EQ(audio.BitsPerSample, 24);
  EXPECT_EQ(audio.Frames(), 1);
}

TEST(WavFile, BadFilesAreRefusedWithTheReason) {
  TWavAudio ok;
  ok.Data = Bytes({0, 0, 0, 0});
  const std::vector<std::uint8_t> good = FormatWav(ok);
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    const char* message;
  };
  std::vector<Case> cases;
  cases.push_back({"empty", {}, "not a RIFF WAVE file"});
  {
    auto b = good;
    // Offset 8 is the first letter of WAVE.
    b[8] = 'X';
    cases.push_back({"not wave", b, "not a RIFF WAVE file"});
  }
  {
    auto b = good;
    // Offset 20 is the low byte of the format tag, which is 1 for PCM.
    b[20] = 3;  // IEEE float
    cases.push_back({"float", b, "only integer PCM is supported (format 3)"});
  }
  {
    auto b = good;
    b[34] = 32;
    cases.push_back({"32 bits", b, "only 8, 16 and 24 bits per sample are supported, not 32"});
  }
  // The first 36 bytes end exactly after the fmt chunk, so the file is well formed but has no
  // samples.
  cases.push_back({"no data", std::vector<std::uint8_t>(good.begin(), good.begin() + 36), "no data chunk"});
  {
    auto b = good;
    // Offset 16 is the low byte of the fmt size: 200 bytes from offset 20 reach far beyond this
    // 48-byte file.
    b[16] = 200;  // fmt runs past the end
    cases.push_back({"truncated fmt", b, "truncated chunk"});
  }
  for (const Case& c : cases) {
    try {
      ParseWav(c.bytes);
      ADD_FAILURE() << c.name << " was accepted";
    } catch (const EWavError& e) {
      EXPECT_STREQ(e.what(), c.message) << c.name;
    }
  }
}

TEST(WavFile, DataCutShortKeepsTheWholeFrames) {
  TWavAudio audio;
  audio.Data = Bytes({1, 0, 2, 0, 3, 0, 4, 0});
  std::vector<std::uint8_t> file = FormatWav(audio);
  // The data header still promises 8 bytes but 5 remain: one 4-byte frame is kept and the odd byte
  // dropped.
  file.resize(file.size() - 3);  // one and a quarter frames are left
  EXPECT_EQ(ParseWav(file).Data, Bytes({1, 0, 2, 0}));
}

TEST(WavFile, SweepStaysWithinHalfScaleAndStartsAtZero) {
  const TWavAudio sweep = MakeSweep(44100, 2, 24, 0.5, 20.0, 20000.0);
  ASSERT_EQ(sweep.Frames(), 22050);
  double peak = 0;
  for (std::int64_t i = 0; i < sweep.Frames(); ++i) {
    const std::uint8_t* p = sweep.Data.data() + 6 * i;
    // Only the top byte is signed and carries the sign; the lower two are added as they are. FF FF
    // FF gives -65536 + 65280 + 255 = -1.
    const std::int32_t l = static_cast<std::int8_t>(p[2]) * 65536 + p[1] * 256 + p[0];
    const std::int32_t r = static_cast<std::int8_t>(p[5]) * 65536 + p[4] * 256 + p[3];
    ASSERT_EQ(l, r);
    peak = std::max(peak, std::fabs(double(l)));
    if (i == 0) {
      EXPECT_EQ(l, 0);
    }
  }
  // 8388607 is the largest 24-bit sample, and the extra 0.5 leaves room for rounding.
  EXPECT_LE(peak, 0.5 * 8388607 + 0.5);
  // The lower bound shows the sweep really comes close to half scale; silence would pass the upper
  // one.
  EXPECT_GT(peak, 0.49 * 8388607);
}

TEST(WavFile, FilesRoundTripAndMissingOnesNameThemselves) {
  const std::string path = ::testing::TempDir() + "vornel_wav_roundtrip.wav";
  const TWavAudio sweep = MakeSweep(22050, 1, 16, 0.1, 100.0, 1000.0);
  WriteWavFile(path, sweep);
  const TWavAudio back = ReadWavFile(path);
  EXPECT_EQ(back.Data, sweep.Data);
  EXPECT_EQ(back.SampleRate, 22050);
  // Removed so that the same path can serve as the missing file below.
  std::remove(path.c_str());
  try {
    ReadWavFile(path);
    ADD_FAILURE() << "a missing file was read";
  } catch (const EWavError& e) {
    EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
  }
}

}  // namespace
