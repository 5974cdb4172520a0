/*
 * Writes real sound files into a temporary folder, decodes them and compares the result with what
 * was written or with the expected refusal. Decode fills plain samples and an error text, while
 * Load goes on to make a clip and so needs a device scope. Intact files are checked for layout and
 * tone. Damaged ones are made by cutting or patching the bytes of good files, and go through one
 * shared helper that tries both Decode and Load.
 */
#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>

#include "platform/audio/AudioDecoder.h"
#include "platform/engine/Device.h"
#include "tests/platform/audio/SoundFiles.h"

using namespace hummbox;
using namespace hummbox::audio;
using namespace hummbox::audio::fixtures;

namespace {

// The peak of |x| and the rate of sign changes tell whether a decoded sine is the one written.
struct Shape {
  float peak = 0;
  double hz = 0;
};
// A sine changes sign twice per cycle, so the frequency is half the crossings divided by the
// length in seconds: 440 crossings in 0.5 s give 440 Hz. This also works on lossy output, where
// samples cannot be compared one by one. It needs at least one frame.
Shape ShapeOf(const DecodedAudio& d, int channel) {
  Shape s;
  int crossings = 0;
  float prev = 0;
  for (int f = 0; f < d.frames(); ++f) {
    // Samples are interleaved: in stereo, frame 3 of channel 1 is at 3 * 2 + 1 = 7.
    float x = d.samples[static_cast<std::size_t>(f) * d.channels + channel];
    s.peak = std::max(s.peak, std::fabs(x));
    // The first frame has no predecessor, so it cannot count as a crossing. Zero counts as
    // positive, so a sample landing exactly on zero does not add a second crossing.
    if ((prev < 0) != (x < 0) && f > 0) ++crossings;
    prev = x;
  }
  s.hz = crossings / 2.0 / (static_cast<double>(d.frames()) / d.frequency);
  return s;
}

// Each file fails with its message, leaves no samples and makes no clip. The failures run one
// after another, so a stale text from the one before would show.
struct Refusal {
  const char* file;
  AudioType type;
  // Only a part of the error text: it is searched for, not compared whole, so a row may stop in
  // the middle of a sentence.
  const char* message;
};
// Both entry points are tried because Load could make a clip from a file that Decode rejects. Load
// is called without an error string here, as the caller may not want one.
void ExpectRefused(const TempFolder& dir, std::initializer_list<Refusal> cases) {
  for (const Refusal& c : cases) {
    SCOPED_TRACE(c.file);
    DecodedAudio d;
    std::string error;
    EXPECT_FALSE(AudioDecoder::Decode(dir / c.file, c.type, d, &error));
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
    EXPECT_TRUE(d.samples.empty());

    engine::Device device;
    engine::DeviceScope scope(device);
    EXPECT_EQ(AudioDecoder::Load(dir / c.file, c.type), nullptr);
  }
}

TEST(AudioDecoder, DecodesWavOggAndMp3IntoTheirOwnLayout) {
  TempFolder dir("decode");
  struct Case {
    const char* file;
    AudioType type;
    int channels;
    int rate;
  };
  for (Case c : {Case{"tone.wav", AudioType::WAV, 1, 22050}, Case{"tone.ogg", AudioType::OGGVORBIS, 2, 44100},
                 Case{"Dog.Bark.mp3", AudioType::MPEG, 1, 44100}}) {
    SCOPED_TRACE(c.file);
    const int frames = c.rate / 2;  // 0.5 s
    auto written = Sine(frames, c.channels, c.rate, 440, 0.5f);
    WriteSound(dir / c.file, c.type, written, c.channels, c.rate);

    DecodedAudio d;
    std::string error;
    ASSERT_TRUE(AudioDecoder::Decode(dir / c.file, c.type, d, &error)) << error;
    EXPECT_EQ(d.channels, c.channels);
    EXPECT_EQ(d.frequency, c.rate);
    if (c.type == AudioType::WAV) {
      ASSERT_EQ(d.samples.size(), written.size());
      // The sizes were asserted equal first, so the index is valid in both. The tolerance is one
      // step of a 16-bit sample.
      for (std::size_t i = 0; i < written.size(); ++i) ASSERT_NEAR(d.samples[i], written[i], 1.0 / 32768);
    } else {
      // Lossy codecs: the length may carry codec padding, the tone must survive.
      EXPECT_NEAR(d.frames(), frames, c.rate / 10);
      // Each channel is measured alone, so a lost or garbled second channel would show.
      for (int ch = 0; ch < c.channels; ++ch) {
        Shape s = ShapeOf(d, ch);
        EXPECT_NEAR(s.peak, 0.5f, 0.08f);
        EXPECT_NEAR(s.hz, 440, 25);
      }
    }

    engine::Device device;
    engine::DeviceScope scope(device);
    AudioClip* clip = AudioDecoder::Load(dir / c.file, c.type, &error);
    ASSERT_NE(clip, nullptr) << error;
    // Only the last extension goes: Dog.Bark.mp3 becomes Dog.Bark.
    EXPECT_EQ(clip->name(), std::filesystem::path(c.file).stem().string());
    EXPECT_EQ(clip->samples(), d.frames());
    EXPECT_EQ(clip->channels(), c.channels);
    EXPECT_EQ(clip->frequency(), c.rate);
    // Reads as many clip samples as were decoded, so it relies on the frame and channel counts
    // compared above.
    EXPECT_TRUE(std::equal(d.samples.begin(), d.samples.end(), clip->data().begin()));
  }
}

TEST(AudioDecoder, RefusesFilesThatAreNotWholeAudioOfTheAskedType) {
  TempFolder dir("badaudio");
  auto tone = Sine(8000, 1, 8000, 300);
  WriteSound(dir / "good.wav", AudioType::WAV, tone, 1, 8000);
  WriteSound(dir / "good.mp3", AudioType::MPEG, tone, 1, 8000);
  WriteSound(dir / "good.ogg", AudioType::OGGVORBIS, Sine(32000, 1, 8000, 300), 1, 8000);
  // A valid file that declares no samples. It differs from the header-only file below, whose
  // header promises data that is not there, and the two get different messages.
  WriteSound(dir / "silent.wav", AudioType::WAV, {}, 1, 8000);
  std::string ogg = ReadBytes(dir / "good.ogg");
  WriteBytes(dir / "cut.ogg", ogg.substr(0, ogg.size() * 2 / 3));
  std::string wav = ReadBytes(dir / "good.wav");
  WriteBytes(dir / "cut.wav", wav.substr(0, wav.size() / 2));
  // 44 bytes is the size of a plain PCM WAV header, so nothing of the sound itself is left.
  WriteBytes(dir / "header-only.wav", wav.substr(0, 44));
  WriteBytes(dir / "empty.wav", "");
  WriteBytes(dir / "text.mp3", "<html>404 Not Found</html>\n");
  WriteBytes(dir / "text.ogg", std::string(3000, 'x'));

  // The last two rows hold intact sounds asked for as another type: the content must match the
  // requested type, even if it could be decoded as something else.
  ExpectRefused(dir, {{"missing.wav", AudioType::WAV, "No such audio file: missing.wav"},
                      {"empty.wav", AudioType::WAV, "The audio file is empty: empty.wav"},
                      {"cut.wav", AudioType::WAV, "The audio file is cut short: cut.wav"},
                      {"cut.ogg", AudioType::OGGVORBIS, "The audio file is cut short: cut.ogg"},
                      {"header-only.wav", AudioType::WAV, "The audio file is cut short: header-only.wav"},
                      {"silent.wav", AudioType::WAV, "The audio file holds no samples: silent.wav"},
                      {"text.mp3", AudioType::MPEG, "Not a readable audio file: text.mp3"},
                      {"text.ogg", AudioType::OGGVORBIS, "Not a readable audio file: text.ogg"},
                      {"good.wav", AudioType::MPEG, "good.wav is not a MP3 file."},
                      {"good.mp3", AudioType::WAV, "good.mp3 is not a WAV file."}});
}

// A file is held to what its container declares: the decoder must not pass a damaged or cut file
// off as a shorter, longer or slower sound.
TEST(AudioDecoder, RefusesFilesThatBreakWhatTheirContainerDeclares) {
  TempFolder dir("claims");
  const int rate = 44100;
  WriteSound(dir / "long.mp3", AudioType::MPEG, Sine(rate * 14 / 10, 1, rate, 300), 1, rate);
  // RF64 is the WAV variant with 64-bit sizes, so its length is declared in a different place than
  // in a plain WAV and needs its own cut test.
  WriteSound(dir / "long.rf64", AudioType::WAV, Sine(rate / 2, 2, rate, 300), 2, rate,
             SF_FORMAT_RF64 | SF_FORMAT_PCM_16);
  WriteSound(dir / "long.ogg", AudioType::OGGVORBIS, Sine(rate * 2, 1, rate, 300), 1, rate);
  WriteSound(dir / "long.wav", AudioType::WAV, Sine(8000, 1, 8000, 300), 1, 8000);
  const std::string mp3 = ReadBytes(dir / "long.mp3"), rf64 = ReadBytes(dir / "long.rf64"),
                    ogg = ReadBytes(dir / "long.ogg"), wav = ReadBytes(dir / "long.wav");
  WriteBytes(dir / "cut.mp3", mp3.substr(0, mp3.size() / 10));
  WriteBytes(dir / "cut-rf64.wav", rf64.substr(0, rf64.size() / 2));
  std::string flipped = ogg;
  // Flips one bit about a fifth of the way in. The file keeps its length, so the page checksum is
  // what gives the damage away.
  flipped[flipped.size() * 18 / 100] ^= 0x10;
  WriteBytes(dir / "flipped.ogg", flipped);
  // Every Ogg page starts with this marker, so the last match is where the final page begins.
  // Cutting there leaves only whole pages with good checksums; what is missing is the page that
  // marks the end of the stream.
  const std::size_t lastPage = ogg.rfind("OggS");
  WriteBytes(dir / "no-last-page.ogg", ogg.substr(0, lastPage));
  std::string slow = wav;  // sample rate and byte rate at 24 and 28, little-endian
  // Sets 1 Hz and 2 bytes per second, which agree for 16-bit mono, so the rate itself must be
  // refused. The explicit length of 8 is needed because the text contains zero bytes and would
  // otherwise end at the first.
  slow.replace(24, 8, std::string("\x01\0\0\0\x02\0\0\0", 8));
  WriteBytes(dir / "one-hertz.wav", slow);
  std::string odd = wav;
  // Changes the low byte of a little-endian field.
  odd[34] = 7;  // bits per sample
  WriteBytes(dir / "seven-bit.wav", odd);
  WriteBytes(dir / "text.mp3", "<html>404 Not Found</html>\n");

  ExpectRefused(dir, {{"cut.mp3", AudioType::MPEG, "The audio file is cut short: cut.mp3"},
                      {"cut-rf64.wav", AudioType::WAV, "The audio file is cut short: cut-rf64.wav"},
                      {"flipped.ogg", AudioType::OGGVORBIS, "The audio file is damaged (a page fails its checksum)"},
                      {"no-last-page.ogg", AudioType::OGGVORBIS, "The audio file is cut short: no-last-page.ogg"},
                      {"one-hertz.wav", AudioType::WAV, "one-hertz.wav has an unsupported layout (1 channels, 1 Hz)."},
                      {"seven-bit.wav", AudioType::WAV, "The audio file is damaged (it declares 7-bit samples"},
                      {"text.mp3", AudioType::MPEG, "Not a readable audio file: text.mp3 (no MP3 audio found in it)"}});
  // The uncut sources must still decode; otherwise the refusals above could come from a check that
  // rejects such files altogether.
  for (const char* whole : {"long.mp3", "long.rf64", "long.ogg"}) {
    DecodedAudio d;
    std::string error;
    // The type is chosen by name here, and the RF64 file is asked for as WAV.
    auto type = std::string(whole) == "long.mp3"   ? AudioType::MPEG
                : std::string(whole) == "long.ogg" ? AudioType::OGGVORBIS
                                                   : AudioType::WAV;
    EXPECT_TRUE(AudioDecoder::Decode(dir / whole, type, d, &error)) << whole << ": " << error;
  }
}

TEST(AudioDecoder, TypeComesFromTheExtensionInAnyCaseAndMp3IsBuiltIn) {
  EXPECT_EQ(AudioDecoder::TypeFromPath("a/B.MP3"), AudioType::MPEG);
  EXPECT_EQ(AudioDecoder::TypeFromPath("x.Wav"), AudioType::WAV);
  EXPECT_EQ(AudioDecoder::TypeFromPath("x.ogg"), AudioType::OGGVORBIS);
  EXPECT_EQ(AudioDecoder::TypeFromPath("bell.OGA"), AudioType::OGGVORBIS);  // as sound themes name Ogg audio
  // The last one has no dot, so it is a bare file name and not an extension.
  for (const char* bad : {"x.flac", "x", "x.", "mp3"}) EXPECT_EQ(AudioDecoder::TypeFromPath(bad), std::nullopt) << bad;
  EXPECT_TRUE(AudioDecoder::Mp3Supported());
}

}  // namespace
