// The take transfer between devices: the sender's refusals and the host's chunk checks, in the
// order they run, each with what it logs and whether anything is relayed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/GameParty.h"

namespace hummbox::match::test {
namespace {

using testing::GameParty;

// Device 0 is the host and device 1 the sender. Player indexes start at 0 but the log counts from
// 1, so index 1 appears as "Player 2" in the expected lines.
class TakeTransfer : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(party.StartWithPlayers()); }

  // A silent clip on device i.
  audio::AudioClip* Clip(std::size_t i, int frames, int channels) {
    // Created within device i's own context, since each simulated device stands for a separate
    // program; the test destroys it the same way.
    return party.On(i, [&] { return audio::AudioClip::Create("take", frames, channels, 44100); });
  }

  GameParty party{2};
};

// Two limits apply, and the byte limit is checked first. A mono frame is 2 bytes and a chunk holds
// 24000, so 128 chunks carry 3,072,000 bytes; two bytes more need a 129th. The byte limit of
// 3,145,728 lies above that, which is why a take can pass it and still be refused for its chunk
// count.
TEST_F(TakeTransfer, SenderRefusesTakesThatCannotTravel) {
  struct Case {
    const char* what;
    int frames, channels;
    const char* error;  // nullptr: sent
  };
  const Case cases[] = {
      {"3,072,000 bytes: 128 chunks", 1'536'000, 1, nullptr},
      {"3,072,002 bytes: within the byte limit, 129 chunks", 1'536'001, 1,
       "[ImitorVotingManager] Invalid recording chunk count: 129"},
      {"3,145,728 bytes: 132 chunks", 1'572'864, 1, "[ImitorVotingManager] Invalid recording chunk count: 132"},
      {"3,145,730 bytes: too large", 1'572'865, 1, "[ImitorVotingManager] Recording is too large: 3145730 bytes."},
      {"30 s stereo: 5,292,000 bytes", 30 * 44100, 2, "[ImitorVotingManager] Recording is too large: 5292000 bytes."},
  };
  for (const Case& c : cases) {
    // Starts from an empty log, so a line found below belongs to this case.
    party.dev(1).log().Clear();
    audio::AudioClip* take = Clip(1, c.frames, c.channels);
    bool sent = party.On(1, [&] { return party.voting(1)->UploadLocalRecording(1, take); });
    EXPECT_EQ(sent, c.error == nullptr) << c.what;
    if (c.error) {
      EXPECT_TRUE(party.dev(1).log().Contains(c.error)) << c.what;
    }
    // Stored locally either way, so the device can still play its own take.
    EXPECT_EQ(party.On(1, [&] { return party.voting(1)->GetPlayerRecording(1); }), take) << c.what;
    // Gives the chunks time to reach the host. Its completion line is the proof that a sent take
    // arrived whole, and its absence that a refused one sent nothing usable.
    party.party().StepFrames(3);
    bool complete = party.dev(0).log().ContainsPrefix("[ImitorVotingManager] Player 2 upload complete.");
    EXPECT_EQ(complete, c.error == nullptr) << c.what;
    // The same player uploads again in the next case, so the host has to forget this take first.
    // The host's log is cleared after the frames, so nothing late is left in it.
    party.On(0, [&] { party.voting(0)->ResetRecordingUploads(); });
    party.party().StepFrames(2);
    party.dev(0).log().Clear();
    party.On(1, [&] { audio::AudioClip::Destroy(take); });
  }
}

// Calls the server RPC directly, past the sender's own checks, so the host alone has to refuse.
// Most bad chunks are dropped silently; only an oversized chunk, another player's index and
// changed metadata are expected to warn.
TEST_F(TakeTransfer, HostChecksEachChunkInOrder) {
  using Bytes = net::Bytes;
  // Two frames of one channel at 2 bytes each make the 4 bytes, matching the frame count in the
  // valid chunk.
  const Bytes good = std::vector<std::uint8_t>(4, 0);  // two mono frames
  struct Chunk {
    std::int32_t player, channels, frequency, frames, index, total;
    Bytes data;
  };
  const Chunk valid{1, 1, 44100, 2, 0, 1, good};
  struct Case {
    const char* what;
    std::vector<Chunk> chunks;  // sent by client 1 in order
    const char* warning;        // nullptr: silent
    bool rebuilt;               // the take reached every device
  };
  // Changes a copy of the valid chunk, so what a case alters is the only reason for its refusal
  // and nothing carries over to the next.
  auto with = [&](auto change) {
    Chunk c = valid;
    change(c);
    return c;
  };
  // In the last case 4 frames are 8 bytes, sent as two chunks of 4. Chunk 0 comes twice before
  // chunk 1; if the repeat were counted, the take would seem complete with its second half still
  // empty.
  const Case cases[] = {
      {"a whole one-chunk take", {valid}, nullptr, true},
      {"no data", {with([](Chunk& c) { c.data.reset(); })}, nullptr, false},
      {"empty data", {with([](Chunk& c) { c.data = std::vector<std::uint8_t>{}; })}, nullptr, false},
      {"a chunk above 24000 bytes", {with([](Chunk& c) { c.data = std::vector<std::uint8_t>(24001); })},
       "[ImitorVotingManager] Recording chunk rejected because it exceeds the maximum chunk size.", false},
      {"no frames", {with([](Chunk& c) { c.frames = 0; })}, nullptr, false},
      {"48000 Hz and 3 channels", {with([](Chunk& c) { c.frequency = 48000, c.channels = 3; })}, nullptr, false},
      {"7999 Hz", {with([](Chunk& c) { c.frequency = 7999; })}, nullptr, false},
      {"96001 Hz", {with([](Chunk& c) { c.frequency = 96001; })}, nullptr, false},
      {"index past the total", {with([](Chunk& c) { c.index = 1; })}, nullptr, false},
      {"negative index", {with([](Chunk& c) { c.index = -1; })}, nullptr, false},
      {"129 chunks", {with([](Chunk& c) { c.total = 129; })}, nullptr, false},
      {"another player's index", {with([](Chunk& c) { c.player = 0; })},
       "[ImitorVotingManager] Client 1 tried to upload Player 1's audio.", false},
      {"a later chunk with another frame count",
       {with([](Chunk& c) { c.frames = 4, c.total = 2; }), with([](Chunk& c) { c.frames = 5, c.total = 2, c.index = 1; })},
       "[ImitorVotingManager] Invalid upload metadata from client 1.", false},
      {"a repeated chunk is dropped, the take completes once",
       {with([](Chunk& c) { c.frames = 4, c.total = 2; }), with([](Chunk& c) { c.frames = 4, c.total = 2; }),
        with([](Chunk& c) { c.frames = 4, c.total = 2, c.index = 1; })},
       nullptr, true},
  };
  for (const Case& c : cases) {
    for (const Chunk& k : c.chunks)
      party.On(1, [&] {
        party.voting(1)->UploadRecordingChunkServerRpc(k.player, k.channels, k.frequency, k.frames, k.index, k.total,
                                                       k.data);
      });
    party.party().StepFrames(4);
    // The complete list of the host's warnings is compared, so an extra or repeated line fails the
    // case as much as a missing one.
    std::vector<std::string> warnings = party.dev(0).log().Lines(engine::LogLevel::Warning);
    if (c.warning)
      EXPECT_EQ(warnings, std::vector<std::string>{c.warning}) << c.what;
    else
      EXPECT_TRUE(warnings.empty()) << c.what << ": " << (warnings.empty() ? "" : warnings[0]);
    // A finished take is relayed to everyone, so the line is expected on the host and on the
    // sender too. A refused one must show up on neither.
    for (std::size_t i = 0; i < party.size(); ++i)
      EXPECT_EQ(party.dev(i).log().ContainsPrefix("[ImitorVotingManager] Received Player 2 recording."), c.rebuilt)
          << c.what << " on device " << i;
    // A case may leave a half-finished upload behind, and the next one uses the same player with
    // other metadata. The logs are cleared last, after the frames that let the reset settle.
    party.On(0, [&] { party.voting(0)->ResetRecordingUploads(); });
    party.party().StepFrames(2);
    for (std::size_t i = 0; i < party.size(); ++i) party.dev(i).log().Clear();
  }
}

// A client that keeps sending chunks the host refuses gets a few lines a second in the host's
// log and a count of the rest, never a line for every chunk.
TEST_F(TakeTransfer, RefusalsOfOneSenderAreLoggedAtABoundedRate) {
  // Client 1 sends for player index 0, which is refused with a warning each time, so the log shows
  // how many warnings were let through.
  const std::string refusal = "[ImitorVotingManager] Client 1 tried to upload Player 1's audio.";
  auto sendRefused = [&](int count) {
    party.On(1, [&] {
      for (int i = 0; i < count; ++i)
        party.voting(1)->UploadRecordingChunkServerRpc(0, 1, 44100, 2, 0, 1, std::vector<std::uint8_t>(4, 0));
    });
    party.party().StepFrames(3);
  };
  sendRefused(200);
  // Of the 200 refusals 5 are logged and 195 are only counted. That count has to turn up once the
  // next second has begun.
  EXPECT_EQ(party.dev(0).log().Count(refusal), 5u);
  party.party().StepFrames(90);  // the next second
  sendRefused(1);
  EXPECT_EQ(party.dev(0).log().Count(refusal), 6u);
  EXPECT_TRUE(party.dev(0).log().Contains("195 more warnings about client 1 were not logged."));
}

}  // namespace
}  // namespace hummbox::match::test
