#include "match/ImitorGameState.h"

#include <array>

namespace hummbox::match {

std::string ToString(ImitorGameState state) {
  static constexpr std::array<std::string_view, 8> kNames = {"Lobby",  "RoundStart", "PlaySound",  "Recording",
                                                             "Voting", "RoundScore", "FinalScore", "HostMenu"};
  auto i = static_cast<std::int32_t>(state);
  if (i >= 0 && i < static_cast<std::int32_t>(kNames.size())) return std::string(kNames[i]);
  return std::to_string(i);
}

}  // namespace hummbox::match
