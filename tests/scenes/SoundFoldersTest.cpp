// The sounds the game ships, against the match the "Game" scene plays: the sound pack the
// backend serves (assets/soundpack, by its manifest) and the built-in fall-back (assets/sounds)
// each hold, in every category, a sound for every round and three to spare, so a match never
// runs out and two in a row seldom repeat. Every sound decodes and is heard; the pack's last 1 to
// 3 seconds each.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <nlohmann/json.hpp>

#include "match/ImitorGameManager.h"
#include "platform/audio/AudioDecoder.h"
#include "platform/engine/FileUtil.h"
#include "scenes/GameScene.h"
#include "services/SoundCategory.h"

namespace hummbox::scenes {
namespace {
namespace fs = std::filesystem;

using Folder = std::map<std::string, std::vector<fs::path>>;  // category -> its files

std::int32_t SceneRounds() {
  engine::Device device;
  engine::DeviceScope scope(device);
  BuildGameScene(device);
  return device.FindObjectOfType<match::ImitorGameManager>(true)->totalRounds;
}

Folder Pack(const fs::path& root) {
  Folder out;
  auto manifest = nlohmann::json::parse(engine::ReadWholeFile(root / "manifest.json").value_or("{}"));
  for (const auto& entry : manifest.value("sounds", nlohmann::json::array()))
    out[entry.at("category").get<std::string>()].push_back(root / entry.at("file").get<std::string>());
  return out;
}

Folder BuiltIn(const fs::path& root) {
  Folder out;
  for (const auto& category : fs::directory_iterator(root))
    for (const auto& file : fs::directory_iterator(category.path()))
      if (file.path().extension() == ".ogg") out[category.path().filename().string()].push_back(file.path());
  return out;
}

TEST(SoundFolders, EveryCategoryHasASoundForEveryRoundAndThreeToSpare) {
  const std::int32_t rounds = SceneRounds();
  ASSERT_GE(rounds, 1);
  const fs::path assets = engine::AssetsFolder();
  for (const auto& [name, folder] : {std::pair{"assets/soundpack", Pack(assets / "soundpack")},
                                     std::pair{"assets/sounds", BuiltIn(assets / "sounds")}}) {
    const bool pack = std::string(name) == "assets/soundpack";
    EXPECT_THAT(folder, ::testing::SizeIs(::testing::Ge(4u))) << name;
    for (const auto& [category, files] : folder) {
      EXPECT_TRUE(services::ParseSoundCategory(category).has_value()) << name << ": " << category;
      EXPECT_GE(files.size(), static_cast<std::size_t>(rounds + 3)) << name << ": " << category;
      for (const fs::path& file : files) {
        audio::DecodedAudio decoded;
        std::string error;
        ASSERT_TRUE(audio::AudioDecoder::Decode(file, audio::AudioType::OGGVORBIS, decoded, &error))
            << file << ": " << error;
        const double seconds = static_cast<double>(decoded.frames()) / decoded.frequency;
        if (pack) {
          EXPECT_GE(seconds, 1.0) << file;
          EXPECT_LE(seconds, 3.0) << file;
        }
        float peak = 0;
        for (float s : decoded.samples) peak = std::max(peak, std::abs(s));
        EXPECT_GT(peak, 0.1f) << file << " is silent";
      }
    }
  }
}

}  // namespace
}  // namespace hummbox::scenes
