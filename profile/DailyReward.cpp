/*
 * Words a reward by the parts it grants; coins are tested first, so an empty row reads "0
 * tickets".
 */
#include "profile/DailyReward.h"

#include "platform/engine/Text.h"

namespace hummbox::profile {

std::string DailyReward::Description() const {
  namespace text = engine::text;
  if (Coins <= 0) return text::Format("{0} tickets", Tickets);
  if (Tickets > 0) return text::Format("{0} coins + {1} tickets", Coins, Tickets);
  return text::Format("{0} coins", Coins);
}

}  // namespace hummbox::profile
