// The sound library: the list in force, lookups at the edges, and random picks among set clips.
#include <gtest/gtest.h>

#include "platform/engine/Device.h"
#include "services/ImitorSoundCategory.h"

namespace hummbox::services {
namespace {

// Builds small sound libraries from named clips and checks which list answers a lookup and what
// comes back when nothing fits. A library starts with the list given to its constructor, and
// SetRuntimeCategories puts another in its place; lookups and random picks then read the list in
// force. Unset clips keep their positions, so an index always refers to the full list.
class SoundLibraryTest : public ::testing::Test {
 protected:
  engine::Device device;
  engine::DeviceScope scope{device};

  audio::AudioClip* Clip(const char* name) { return audio::AudioClip::Create(name, 100, 1, 1000); }
  // A null in the braces becomes an unset entry and isn't skipped, so the indexes used in the
  // tests match the order written.
  std::shared_ptr<SoundClipList> Clips(std::initializer_list<audio::AudioClip*> clips) {
    auto list = std::make_shared<SoundClipList>();
    for (auto* c : clips) list->emplace_back(c);
    return list;
  }
};

TEST_F(SoundLibraryTest, RuntimeListReplacesBuiltInEvenWhenEmptyAndNeverFallsBack) {
  ImitorSoundCategory library({{SoundCategory::animals, Clips({Clip("moo"), Clip("woof")})}});
  EXPECT_EQ(library.CategoryCount(), 1);
  EXPECT_EQ(library.GetSound(0, 1)->name(), "woof");

  // A null list is refused before anything changes, so the count of 1 below still comes from the
  // built-in list.
  EXPECT_THROW(library.SetRuntimeCategories(nullptr), engine::ArgumentException);
  EXPECT_EQ(library.CategoryCount(), 1);

  // An empty list counts as a real replacement, unlike null: the built-in animals can no longer be
  // reached by index or by category.
  library.SetRuntimeCategories(std::make_shared<SoundCategoryList>());
  EXPECT_EQ(library.CategoryCount(), 0);
  EXPECT_EQ(library.GetSound(0, 0), nullptr);
  EXPECT_FALSE(library.GetCategoryData(SoundCategory::animals).HasSounds());

  auto runtime = std::make_shared<SoundCategoryList>(SoundCategoryList{{SoundCategory::memes, Clips({Clip("bruh")})}});
  library.SetRuntimeCategories(runtime);
  EXPECT_EQ(&library.Categories(), runtime.get());  // kept, not copied
  EXPECT_EQ(library.GetCategoryData(0).Category(), SoundCategory::memes);
  EXPECT_EQ(library.GetCategoryData(1).Category(), SoundCategory::none);  // no fall-back to the built-in list
}

TEST_F(SoundLibraryTest, LookupsAtTheEdgesAnswerNoneOrTheEmptyRecord) {
  audio::AudioClip* a = Clip("a");
  audio::AudioClip* gone = Clip("gone");
  // The records cover a mix of set and unset clips, a list with only unset ones, a repeated
  // category and a missing list.
  ImitorSoundCategory library({
      {SoundCategory::horror, Clips({nullptr, a, gone})},
      {SoundCategory::sports, Clips({nullptr, nullptr})},
      {SoundCategory::horror, Clips({Clip("second")})},
      {SoundCategory::beatbox, nullptr},
  });
  // Destroyed after the library was built, so the library still holds an entry for it.
  audio::AudioClip::Destroy(gone);

  const auto horror = library.GetCategoryData(0);
  // The count includes unset and destroyed entries; use HasSounds to learn whether anything can be
  // played.
  EXPECT_EQ(horror.SoundCount(), 3);
  EXPECT_EQ(horror.GetSound(0), nullptr);   // unset entry
  EXPECT_EQ(horror.GetSound(1), a);
  EXPECT_EQ(horror.GetSound(2), nullptr);   // destroyed clip reads as unset
  EXPECT_EQ(horror.GetSound(3), nullptr);   // just past the end
  EXPECT_EQ(horror.GetSound(-1), nullptr);
  EXPECT_EQ(library.GetCategoryData(1).SoundCount(), 2);
  EXPECT_FALSE(library.GetCategoryData(1).HasSounds());  // only unset entries
  EXPECT_EQ(library.GetCategoryData(3).SoundCount(), 0);
  EXPECT_FALSE(library.GetCategoryData(3).HasSounds());
  // Valid indexes are 0 to 3 here, so -1 and 4 are the nearest ones outside.
  EXPECT_EQ(library.GetCategoryData(-1).Category(), SoundCategory::none);
  EXPECT_EQ(library.GetCategoryData(4).Category(), SoundCategory::none);
  EXPECT_EQ(library.GetSound(SoundCategory::horror, 1), a);  // the first record of a category
  EXPECT_EQ(library.GetSound(SoundCategory::memes, 0), nullptr);
  EXPECT_EQ(library.GetSound(9, 0), nullptr);
}

TEST_F(SoundLibraryTest, RandomPicksOnlySetClipsOfCategoriesWithSounds) {
  audio::AudioClip* only = Clip("only");
  ImitorSoundCategory library({
      {SoundCategory::animals, Clips({nullptr, nullptr})},
      {SoundCategory::horror, Clips({nullptr, only, nullptr})},
  });
  // Repeated because a single random pick could hit the right clip by luck.
  for (int i = 0; i < 20; ++i) {
    std::int32_t category = 0, sound = 0;
    audio::AudioClip* clip = nullptr;
    ASSERT_TRUE(library.TryGetRandomSound(category, sound, clip));
    EXPECT_EQ(category, 1);
    // The index is the place in the full list: the only set clip is at 1, although it is the first
    // one that can be picked.
    EXPECT_EQ(sound, 1);
    EXPECT_EQ(clip, only);
    ASSERT_TRUE(library.TryGetRandomSound(SoundCategory::horror, sound, clip));
    EXPECT_EQ(sound, 1);
  }

  ImitorSoundCategory silent({{SoundCategory::animals, Clips({nullptr})}});
  // The starting values differ from the failure values, so the checks prove that a failed pick
  // overwrites all three outputs.
  std::int32_t category = 5, sound = 5;
  audio::AudioClip* clip = only;
  EXPECT_FALSE(silent.TryGetRandomSound(category, sound, clip));
  EXPECT_EQ(category, -1);
  EXPECT_EQ(sound, -1);
  EXPECT_EQ(clip, nullptr);
  // Set again because the call before left -1, which would hide a missing reset.
  sound = 5;
  EXPECT_FALSE(silent.TryGetRandomSound(SoundCategory::animals, sound, clip));
  EXPECT_EQ(sound, -1);
}

}  // namespace
}  // namespace hummbox::services
