/*
 * Turns a sound file into float samples, and from there into a clip, refusing files found to be
 * damaged, cut short, of the wrong type or too long. Decode reads the file into memory.
 * DecodeBytes takes the container's claim first, decodes everything through libsndfile and then
 * compares what came out with what was declared. Load puts the result in a new clip. Failures pass
 * through one helper that stores the message, and `out` is written only after the last check.
 */
#include "platform/audio/AudioDecoder.h"

#include <sndfile.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>

#include "platform/audio/AudioContainer.h"
#include "platform/engine/EnumNames.h"
#include "platform/engine/Text.h"

namespace hummbox::audio {

using engine::text::Format;

namespace {

constexpr int kMaxChannels = 8;
// Below this no sound file is recorded; a smaller rate is a damaged header that would stretch a
// short sound to hours.
constexpr int kMinFrequency = 4000;
constexpr int kMaxFrequency = 384000;
// A file larger than the longest clip could be in 32-bit float samples is refused unread.
constexpr std::uint64_t kMaxFileBytes = static_cast<std::uint64_t>(AudioClip::kMaxSamples) * 4 + (1 << 20);

struct SndfileCloser {
  void operator()(SNDFILE* f) const { sf_close(f); }
};

// Always false, so a caller can record the reason and return in one statement; a null `error`
// drops the text.
bool Fail(std::string* error, std::string message) {
  if (error) *error = std::move(message);
  return false;
}

// Ogg can carry other codecs, so there the codec is compared as well as the container; for WAV and
// MP3 the container type decides.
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

// libsndfile reads from the bytes in memory through its virtual I/O.
struct MemoryFile {
  // A view: the caller's bytes must outlive the decoding.
  std::span<const std::uint8_t> bytes;
  sf_count_t at = 0;

  static sf_count_t Length(void* self) { return static_cast<sf_count_t>(static_cast<MemoryFile*>(self)->bytes.size()); }
  static sf_count_t Seek(sf_count_t offset, int whence, void* self) {
    auto* m = static_cast<MemoryFile*>(self);
    const sf_count_t base = whence == SEEK_CUR ? m->at : whence == SEEK_END ? Length(self) : 0;
    const sf_count_t to = base + offset;
    // A refused seek leaves the position as it was, so `at` stays between 0 and the length.
    if (to < 0 || to > Length(self)) return -1;
    return m->at = to;
  }
  static sf_count_t Read(void* out, sf_count_t count, void* self) {
    auto* m = static_cast<MemoryFile*>(self);
    // At byte 90 of 100, a request for 20 gives 10; at the end it gives 0.
    const sf_count_t n = std::clamp<sf_count_t>(Length(self) - m->at, 0, std::max<sf_count_t>(count, 0));
    if (n > 0) std::memcpy(out, m->bytes.data() + m->at, static_cast<std::size_t>(n));
    m->at += n;
    return n;
  }
  static sf_count_t Write(const void*, sf_count_t, void*) { return 0; }
  static sf_count_t Tell(void* self) { return static_cast<MemoryFile*>(self)->at; }
};

}  // namespace

std::optional<AudioType> AudioDecoder::TypeFromPath(const std::filesystem::path& file) {
  std::string ext = file.extension().string();
  // Goes through unsigned char, since tolower is undefined for negative values other than EOF.
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  if (ext == ".mp3") return AudioType::MPEG;
  if (ext == ".wav") return AudioType::WAV;
  if (ext == ".ogg" || ext == ".oga") return AudioType::OGGVORBIS;
  return std::nullopt;
}

const char* AudioDecoder::TypeName(AudioType type) {
  static constexpr std::string_view kNames[] = {"MP3", "WAV", "Ogg Vorbis"};  // literals: zero-ended
  return engine::EnumName(kNames, type, "?").data();
}

bool AudioDecoder::Decode(const std::filesystem::path& file, AudioType type, DecodedAudio& out, std::string* error) {
  const std::string shown = file.filename().string();
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) return Fail(error, "No such audio file: " + shown);
  const auto size = std::filesystem::file_size(file, ec);
  if (ec) return Fail(error, Format("The audio file cannot be read: {0} ({1})", shown, ec.message()));
  if (size == 0) return Fail(error, "The audio file is empty: " + shown);
  if (size > kMaxFileBytes) return Fail(error, "The audio file is too long: " + shown);
  std::ifstream in(file, std::ios::binary);
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
  if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size())))
    return Fail(error, "The audio file cannot be read: " + shown);
  return DecodeBytes(bytes, type, shown, out, error);
}

bool AudioDecoder::DecodeBytes(std::span<const std::uint8_t> bytes, AudioType type, const std::string& shown,
                               DecodedAudio& out, std::string* error) {
  if (bytes.empty()) return Fail(error, "The audio file is empty: " + shown);
  const ContainerClaim claim = AudioContainer::Read(bytes, type);
  if (!claim.fault.empty()) return Fail(error, Format("The audio file is {0}: {1}", claim.fault, shown));

  // Declared before `f`, so it is destroyed after it: the handle keeps a pointer to `memory` until
  // sf_close.
  MemoryFile memory{bytes};
  SF_VIRTUAL_IO io{&MemoryFile::Length, &MemoryFile::Seek, &MemoryFile::Read, &MemoryFile::Write, &MemoryFile::Tell};
  SF_INFO info{};
  std::unique_ptr<SNDFILE, SndfileCloser> f(sf_open_virtual(&io, SFM_READ, &info, &memory));
  // libsndfile's text for a failed open is process-wide and may belong to an earlier file.
  if (!f)
    return Fail(error, Format("Not a readable audio file: {0} (no {1} audio found in it)", shown, TypeName(type)));
  if (!MatchesType(info.format, type)) return Fail(error, Format("{0} is not a {1} file.", shown, TypeName(type)));
  if (info.channels < 1 || info.channels > kMaxChannels || info.samplerate < kMinFrequency ||
      info.samplerate > kMaxFrequency)
    return Fail(error,
                Format("{0} has an unsupported layout ({1} channels, {2} Hz).", shown, info.channels, info.samplerate));
  // An Ogg stream whose last page is missing has no known length.
  if (type == AudioType::OGGVORBIS && info.frames == SF_COUNT_MAX)
    return Fail(error, "The audio file is cut short: " + shown);
  if (info.frames <= 0) return Fail(error, "The audio file holds no samples: " + shown);
  // For stereo that is 115200000 / 2 = 57600000 frames.
  const std::int64_t maxFrames = AudioClip::kMaxSamples / info.channels;
  if (info.frames > maxFrames) return Fail(error, "The audio file is too long: " + shown);

  // The header's frame count is only a claim; read until the decoder runs dry.
  std::vector<float> samples;
  // Reserves for at most 4194304 frames, so an exaggerated header cannot claim a huge block up
  // front; longer sounds grow the vector as they are read.
  samples.reserve(static_cast<std::size_t>(std::min<sf_count_t>(info.frames, 1 << 22)) * info.channels);
  std::vector<float> chunk(static_cast<std::size_t>(4096) * info.channels);
  std::int64_t frames = 0;
  for (;;) {
    // The result counts frames, not samples, hence the multiplication by the channels in the
    // insert.
    sf_count_t got = sf_readf_float(f.get(), chunk.data(), 4096);
    if (got <= 0) break;
    frames += got;
    // Checked again here, as a header that declares too little would get past the earlier test.
    if (frames > maxFrames) return Fail(error, "The audio file is too long: " + shown);
    samples.insert(samples.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(got) * info.channels);
  }
  // A read of 0 can mean the end or a failure; the error state tells them apart.
  if (sf_error(f.get()) != SF_ERR_NO_ERROR)
    return Fail(error, Format("The audio file does not decode: {0} ({1})", shown, sf_strerror(f.get())));
  if (frames == 0) return Fail(error, "The audio file holds no samples: " + shown);
  // Held to what the container declares: a WAV's data size, an Ogg's last position, an MP3's
  // frame table. An MP3 without one has only an estimate from its size, which proves nothing.
  std::int64_t declared = claim.frames >= 0 ? claim.frames : type == AudioType::MPEG ? -1 : info.frames;
  // Takes the larger of the two counts, since the claim can be the lower one: where a WAV's block
  // packs several frames, dividing by blockAlign counts blocks.
  if (type != AudioType::MPEG) declared = std::max<std::int64_t>(declared, info.frames);
  // An MP3 table of 100 frames of 1152 declares 115200; with a slack of 3456, 111744 decoded
  // frames are still enough and 111743 are not. With -1 the test is skipped.
  if (declared >= 0 && frames + claim.slack < declared)
    return Fail(error, Format("The audio file is cut short: {0} ({1} of {2} frames)", shown, frames, declared));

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
  // Create left the clip silent; it was made with the decoded frame and channel counts, so the
  // samples fill it from frame 0.
  clip->SetData(decoded.samples, 0);
  return clip;
}

bool AudioDecoder::Mp3Supported() {
  int count = 0;
  // These queries are about the library itself, so they take no file handle.
  sf_command(nullptr, SFC_GET_FORMAT_MAJOR_COUNT, &count, sizeof count);
  for (int i = 0; i < count; ++i) {
    SF_FORMAT_INFO fi{};
    // `format` goes in as an index and comes back as the format's code.
    fi.format = i;
    if (sf_command(nullptr, SFC_GET_FORMAT_MAJOR, &fi, sizeof fi) == 0 &&
        (fi.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_MPEG)
      return true;
  }
  return false;
}

}  // namespace hummbox::audio
