// SkinCatalog: the designer data of the skins on offer — the four built-in skins in browser
// order, each with its display name, price in coins (the free one is given to every profile)
// and a character figure of its own (colours, hair and outfit).
//
//   scenes::FillSkinCatalog(skins, controller);
//
// Needs: profile (SkinDatabase), platform/anim (CharacterFigure, Animator).
#pragma once

#include <memory>

#include "platform/anim/Animator.h"
#include "profile/SkinDatabase.h"

namespace hummbox::scenes {

// Appends the catalog's records to `skins`; every figure plays `controller`.
void FillSkinCatalog(profile::SkinDatabase& skins, const std::shared_ptr<const anim::AnimatorController>& controller);

}  // namespace hummbox::scenes
