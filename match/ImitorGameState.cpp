#include "match/ImitorGameState.h"

#include <array>

#include "match/EnumNames.h"

namespace hummbox::match {

std::string ToString(ImitorGameState state) {
  static constexpr std::array<std::string_view, 8> kNames = {"Lobby",  "RoundStart", "PlaySound",  "Recording",
                                                             "Voting", "RoundScore", "FinalScore", "HostMenu"};
  return NameOf(kNames, state);
}

}  // namespace hummbox::match
