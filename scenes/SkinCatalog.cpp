/*
 * Turns a fixed table of looks into skin records, building a character prefab for each. Records
 * are appended in table order, so reordering the table reorders the catalog. What the database
 * already holds is not checked: filling the same one twice would list each skin twice.
 */
#include "scenes/SkinCatalog.h"

#include <cstdint>

#include "platform/anim/CharacterFigure.h"

namespace hummbox::scenes {

namespace {

struct Look {
  const char* id;  // one of the built-in ids every build accepts
  const char* displayName;
  std::int32_t price;
  anim::FigureStyle style;
};

// Ids and display names are independent: "Pabu" is shown as "Man 1", so a lookup has to go by id.
constexpr Look kLooks[] = {
    {"Pabu",
     "Man 1",
     0,
     {.body = {0.95f, 0.55f, 0.25f, 1},
      .head = {1.0f, 0.85f, 0.65f, 1},
      .hair = anim::Hair::Short,
      .hairColor = {0.35f, 0.22f, 0.12f, 1},
      .outfit = anim::Outfit::Belt,
      .outfitColor = {0.45f, 0.25f, 0.1f, 1}}},
    {"Man2",
     "Man 2",
     100,
     {.body = {0.25f, 0.55f, 0.95f, 1},
      .head = {0.85f, 0.65f, 0.5f, 1},
      .hair = anim::Hair::Cap,
      .hairColor = {0.85f, 0.2f, 0.2f, 1},
      .outfit = anim::Outfit::Tie,
      .outfitColor = {0.95f, 0.85f, 0.2f, 1}}},
    {"WoPabu",
     "Woman 1",
     100,
     {.body = {0.9f, 0.35f, 0.6f, 1},
      .head = {1.0f, 0.85f, 0.7f, 1},
      .hair = anim::Hair::Long,
      .hairColor = {0.95f, 0.75f, 0.3f, 1},
      .outfit = anim::Outfit::Skirt,
      .outfitColor = {0.55f, 0.2f, 0.55f, 1}}},
    {"Woman2",
     "Woman 2",
     200,
     {.body = {0.4f, 0.8f, 0.45f, 1},
      .head = {0.7f, 0.5f, 0.35f, 1},
      .hair = anim::Hair::Bun,
      .hairColor = {0.15f, 0.1f, 0.08f, 1},
      .outfit = anim::Outfit::Skirt,
      .outfitColor = {0.2f, 0.45f, 0.3f, 1}}},
};

}  // namespace

void FillSkinCatalog(profile::SkinDatabase& skins, const std::shared_ptr<const anim::AnimatorController>& controller) {
  for (const Look& look : kLooks) {
    auto skin = std::make_shared<profile::SkinDefinition>();
    skin->skinId = look.id;
    skin->displayName = look.displayName;
    // The id names the prefab as well, and the figures share the one controller passed in.
    skin->characterPrefab =
        std::make_shared<const engine::Prefab>(anim::MakeCharacterPrefab(look.id, look.style, controller));
    // Derived from the price so that the two cannot disagree: Pabu at 0 is unlocked, Man2 at 100
    // is not. Giving Pabu a price would leave no skin unlocked by default.
    skin->unlockedByDefault = look.price == 0;
    skin->price = look.price;
    skins.skins.push_back(std::move(skin));
  }
}

}  // namespace hummbox::scenes
