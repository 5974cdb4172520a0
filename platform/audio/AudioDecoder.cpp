#include "platform/audio/AudioDecoder.h"

#include <sndfile.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <memory>

#include "platform/engine/Text.h"

namespace hummbox::audio {

using engine::text::Format;

namespace {

constexpr int kMaxChannels = 8;
constexpr int kMaxFrequency = 384000;

struct SndfileCloser {
  void operator()(SNDFILE* f) const { sf_close(f); }
};

bool Fail(std::string* error, std::string message) {
  if (error) *error = std::move(message);
  return false;
}

bool MatchesType(int format, AudioType type) {
  const int major = format & SF_FORMAT_TYPEMASK;
  const int sub = format & SF_FORMAT_SUBMASK;
  switch (type) {
    case AudioType::MPEG:
      return major == SF_FORMAT_MPEG;
    case AudioType::WAV:
      return major == SF_FORMAT_WAV || major == SF_FORMAT_WAVEX || major == SF_FORMAT_RF64;
    case AudioType::OGGVORBIS:
      return major == SF_FORMAT_OGG && sub == SF_FORMAT_VORBIS;
  }
  return false;
}

// A WAV file's data chunk claims its size; libsndfile quietly plays what is there, so a file cut
// short in transfer would pass as a shorter sound. True when the claim exceeds the file.
bool WavDataCutShort(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  char head[12];
  if (!in.read(head, 12) || std::memcmp(head, "RIFF", 4) != 0 || std::memcmp(head + 8, "WAVE", 4) != 0) return false;
  std::error_code ec;
  const auto size = static_cast<std::uint64_t>(std::filesystem::file_size(file, ec));
  std::uint64_t at = 12;
  char chunk[8];
  while (at + 8 <= size && in.seekg(static_cast<std::streamoff>(at)) && in.read(chunk, 8)) {
    std::uint64_t length = static_cast<std::uint8_t>(chunk[4]) | static_cast<std::uint8_t>(chunk[5]) << 8 |
                           static_cast<std::uint8_t>(chunk[6]) << 16 |
                           static_cast<std::uint64_t>(static_cast<std::uint8_t>(chunk[7])) << 24;
    at += 8;
    if (std::memcmp(chunk, "data", 4) == 0) return length != 0xFFFFFFFFu && length > size - at;
    at += length + (length & 1);
  }
  return false;
}

}  // namespace

std::optional<AudioType> AudioDecoder::TypeFromPath(const std::filesystem::path& file) {
  std::string ext = file.extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  if (ext == ".mp3") return AudioType::MPEG;
  if (ext == ".wav") return AudioType::WAV;
  if (ext == ".ogg") return AudioType::OGGVORBIS;
  return std::nullopt;
}

const char* AudioDecoder::TypeName(AudioType type) {
  switch (type) {
    case AudioType::MPEG:
      return "MP3";
    case AudioType::WAV:
      return "WAV";
    case AudioType::OGGVORBIS:
      return "Ogg Vorbis";
  }
  return "?";
}

bool AudioDecoder::Decode(const std::filesystem::path& file, AudioType type, DecodedAudio& out, std::string* error) {
  const std::string shown = file.filename().string();
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) return Fail(error, "No such audio file: " + shown);
  if (std::filesystem::file_size(file, ec) == 0) return Fail(error, "The audio file is empty: " + shown);

  SF_INFO info{};
  std::unique_ptr<SNDFILE, SndfileCloser> f(sf_open(file.c_str(), SFM_READ, &info));
  if (!f) return Fail(error, Format("Not a readable audio file: {0} ({1})", shown, sf_strerror(nullptr)));
  if (!MatchesType(info.format, type)) return Fail(error, Format("{0} is not a {1} file.", shown, TypeName(type)));
  if (info.channels < 1 || info.channels > kMaxChannels || info.samplerate < 1 || info.samplerate > kMaxFrequency)
    return Fail(error,
                Format("{0} has an unsupported layout ({1} channels, {2} Hz).", shown, info.channels, info.samplerate));
  // An Ogg stream whose last page is missing has no known length.
  if (type == AudioType::OGGVORBIS && info.frames == SF_COUNT_MAX)
    return Fail(error, "The audio file is cut short: " + shown);
  if (type == AudioType::WAV && WavDataCutShort(file)) return Fail(error, "The audio file is cut short: " + shown);
  if (info.frames <= 0) return Fail(error, "The audio file holds no samples: " + shown);
  const std::int64_t maxFrames = AudioClip::kMaxSamples / info.channels;
  if (info.frames > maxFrames) return Fail(error, "The audio file is too long: " + shown);

  // The header's frame count is only a claim; read until the decoder runs dry.
  std::vector<float> samples;
  samples.reserve(static_cast<std::size_t>(std::min<sf_count_t>(info.frames, 1 << 22)) * info.channels);
  std::vector<float> chunk(static_cast<std::size_t>(4096) * info.channels);
  std::int64_t frames = 0;
  for (;;) {
    sf_count_t got = sf_readf_float(f.get(), chunk.data(), 4096);
    if (got <= 0) break;
    frames += got;
    if (frames > maxFrames) return Fail(error, "The audio file is too long: " + shown);
    samples.insert(samples.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(got) * info.channels);
  }
  if (sf_error(f.get()) != SF_ERR_NO_ERROR)
    return Fail(error, Format("The audio file does not decode: {0} ({1})", shown, sf_strerror(f.get())));
  if (frames == 0) return Fail(error, "The audio file holds no samples: " + shown);
  // An MP3's frame count is an estimate from its size (padding included), so only the exact
  // containers are held to their claim.
  if (type != AudioType::MPEG && frames < info.frames)
    return Fail(error, Format("The audio file is cut short: {0} ({1} of {2} frames)", shown, frames, info.frames));

  out.samples = std::move(samples);
  out.channels = info.channels;
  out.frequency = info.samplerate;
  return true;
}

AudioClip* AudioDecoder::Load(const std::filesystem::path& file, AudioType type, std::string* error) {
  DecodedAudio decoded;
  if (!Decode(file, type, decoded, error)) return nullptr;
  AudioClip* clip = AudioClip::Create(file.stem().string(), decoded.frames(), decoded.channels, decoded.frequency);
  if (!clip) {
    Fail(error, "The audio file does not fit in a clip: " + file.filename().string());
    return nullptr;
  }
  clip->SetData(decoded.samples, 0);
  return clip;
}

bool AudioDecoder::Mp3Supported() {
  int count = 0;
  sf_command(nullptr, SFC_GET_FORMAT_MAJOR_COUNT, &count, sizeof count);
  for (int i = 0; i < count; ++i) {
    SF_FORMAT_INFO fi{};
    fi.format = i;
    if (sf_command(nullptr, SFC_GET_FORMAT_MAJOR, &fi, sizeof fi) == 0 &&
        (fi.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_MPEG)
      return true;
  }
  return false;
}

}  // namespace hummbox::audio
