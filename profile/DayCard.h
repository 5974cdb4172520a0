// DayCard: the scene objects of one day on the daily reward screen — its day and reward lines,
// the mark shown once the day is claimed in the current cycle of seven, and the highlight of the
// day the next claim gives. Any of them may be left empty.
//
// Needs: platform/engine (GameObject, Handle), platform/ui (Label).
#pragma once

#include "platform/engine/GameObject.h"
#include "platform/engine/Object.h"
#include "platform/ui/Label.h"

namespace hummbox::profile {

struct DayCard {
  engine::Handle<ui::Label> DayText;
  engine::Handle<ui::Label> RewardText;
  engine::Handle<engine::GameObject> ClaimedMark;
  engine::Handle<engine::GameObject> CurrentDayHighlight;
};

}  // namespace hummbox::profile
