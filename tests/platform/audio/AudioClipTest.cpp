/*
 * Checks the sample storage behind audio clips: reading and writing by frame offset, refusing bad
 * shapes, and lifetime through handles. Clips are created while a device scope is open and belong
 * to that device, which frees those not destroyed by hand. Offsets count frames while buffers
 * count single floats, so the channel count links the two in the range checks.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/engine/Device.h"

using namespace hummbox;
using namespace hummbox::audio;

namespace {

TEST(AudioClip, SamplesRoundTripFromAFrameOffsetAndBadRangesFailWithoutTouchingAnything) {
  engine::Device device;
  engine::DeviceScope scope(device);
  AudioClip* clip = AudioClip::Create("take", 4, 2, 8000);
  ASSERT_NE(clip, nullptr);
  EXPECT_EQ(clip->samples(), 4);
  EXPECT_FLOAT_EQ(clip->length(), 4.0f / 8000);

  // Four floats are two stereo frames; written at frame 1 they fill floats 2 to 5 of the clip's 8.
  std::vector<float> in{1, 2, 3, 4};
  ASSERT_TRUE(clip->SetData(in, 1));  // frames 1 and 2
  // Filled with -9 so that the zeros checked below must have come from the clip.
  std::vector<float> all(8, -9);
  ASSERT_TRUE(clip->GetData(all, 0));
  EXPECT_EQ(all, (std::vector<float>{0, 0, 1, 2, 3, 4, 0, 0}));
  std::vector<float> tail(2);
  ASSERT_TRUE(clip->GetData(tail, 3));
  EXPECT_EQ(tail, (std::vector<float>{0, 0}));
  EXPECT_TRUE(clip->GetData(std::span<float>(), 4));  // nothing, right at the end

  struct Case {
    std::size_t count;
    int offset;
  };
  // The clip has 4 frames, or 8 floats. The rows try a negative offset, one frame at the end, an
  // offset past the end, one float too many, and two frames where only frame 3 is left.
  for (Case c : {Case{2, -1}, Case{2, 4}, Case{1, 5}, Case{9, 0}, Case{4, 3}}) {
    SCOPED_TRACE(testing::Message() << c.count << " samples at frame " << c.offset);
    std::vector<float> buf(c.count, 7);
    EXPECT_FALSE(clip->GetData(buf, c.offset));
    EXPECT_EQ(buf, std::vector<float>(c.count, 7.0f));
    EXPECT_FALSE(clip->SetData(buf, c.offset));
  }
  // The refused writes carried sevens; none may show up here, not even the part that would have
  // fitted.
  ASSERT_TRUE(clip->GetData(all, 0));
  EXPECT_EQ(all, (std::vector<float>{0, 0, 1, 2, 3, 4, 0, 0}));
}

TEST(AudioClip, CreateRefusesImpossibleShapesWithAnError) {
  engine::Device device;
  engine::DeviceScope scope(device);
  struct Case {
    int frames, channels, frequency;
  };
  // The last row asks for 2,000,000,000 * 2 samples, more than a 32-bit int can count.
  for (Case c :
       {Case{0, 1, 44100}, Case{10, 0, 44100}, Case{10, 1, 0}, Case{-5, 1, 44100}, Case{2'000'000'000, 2, 44100}}) {
    SCOPED_TRACE(testing::Message() << c.frames << "x" << c.channels << "@" << c.frequency);
    // Cleared for each row, so the message found must come from this row's refusal.
    device.log().Clear();
    EXPECT_EQ(AudioClip::Create("bad", c.frames, c.channels, c.frequency), nullptr);
    EXPECT_TRUE(device.log().ContainsPrefix("[AudioClip] Cannot create clip \"bad\""));
  }
}

TEST(AudioClip, DestroyMakesHandlesReadGoneAndTheDeviceFreesWhatIsLeft) {
  engine::Device device;
  engine::DeviceScope scope(device);
  AudioClip* kept = AudioClip::Create("kept", 100, 1, 8000);
  AudioClip* gone = AudioClip::Create("gone", 100, 1, 8000);
  // Handles are taken while both clips are alive, so one can be seen to change when its clip is
  // destroyed.
  engine::Handle<AudioClip> keptHandle(kept), goneHandle(gone);
  AudioClip::Destroy(gone);
  AudioClip::Destroy(nullptr);
  EXPECT_TRUE(goneHandle.IsGone());
  EXPECT_EQ(goneHandle.Get(), nullptr);
  EXPECT_EQ(keptHandle.Get(), kept);  // `kept` is freed with the device (the leak checker watches)
}

// A freed take's samples serve the next take of about its size, which still starts silent.
TEST(AudioClip, ANewClipStartsSilentWhateverTheFreedOnesHeld) {
  engine::Device device;
  engine::DeviceScope scope(device);
  // Each clip is destroyed before the next is made. The sizes shrink, grow back and finally exceed
  // the earlier ones, covering both a fitting and a too small leftover buffer.
  for (int frames : {4000, 3000, 4000, 1000, 9000}) {
    AudioClip* clip = AudioClip::Create("take", frames, 2, 8000);
    ASSERT_EQ(clip->data().size(), static_cast<std::size_t>(frames) * 2);
    EXPECT_TRUE(std::all_of(clip->data().begin(), clip->data().end(), [](float v) { return v == 0; })) << frames;
    // Leaves non-zero samples behind, which a reused buffer would show if it were not cleared.
    std::fill(clip->mutableData().begin(), clip->mutableData().end(), 0.5f);
    AudioClip::Destroy(clip);
  }
}

}  // namespace
